#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace vpub {

struct AppState;

// One check of `vpublisher --check`: what was checked, and when it failed, why and what to
// change.
struct CheckResult {
    QString what;
    QString problem;  // "" when the check passed
    bool ok() const { return problem.isEmpty(); }
    // "ok  what" or "FAILED  what: problem".
    QString line() const;
};

// The checks after start-up has read the workstation, the data set and the configuration:
// the publish database, the request table, the converter, the recogniser's language packs (a
// failure when the text layer is on and one of its languages is missing), the office suite,
// Ghostscript, the
// file store, the temporary folders, the folder of the converter's error reports and the
// metrics file's folder (when one is named). Each result goes to `print` as it comes.
// Reads only: no request, row or file of the site is changed.
bool fnRunChecks(AppState& state, const QString& metricsFile,
                 const std::function<void(const CheckResult&)>& print);

// Why no file can be made in `folder` (tried with a temporary file, removed again), or "".
QString fnFolderNotWritable(const QString& folder);

}  // namespace vpub
