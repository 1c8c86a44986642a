#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace vpub::converter {

// What one job came to.
struct JobResult {
    bool converted = false;
    QString reason;              // why not: the error report's second line
    QString reportPath;          // the error report of the job's id
    bool reportWritten = false;  // false when the report could not be written
    QStringList notes;  // what the publisher should show though the job converted, one line each

    // The program's exit status: 0 converted, 1 failed.
    int exitStatus() const { return converted ? 0 : 1; }
};

// Runs the job that the bracketed text describes ("[FILEIN=...][FILEOUT=...]...") at the time
// `now`: removes the report an earlier job of the same id left in `reportFolder`, converts, and
// after a failure writes the report there. Each unknown key is ignored and named to `note` in
// one line.
JobResult runJob(const QString& text, const QString& reportFolder, const QDateTime& now,
                 const std::function<void(const QString&)>& note = {});

}  // namespace vpub::converter
