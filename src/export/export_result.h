#pragma once

#include <QString>
#include <QStringList>

namespace vpub {

// What an export step came to, the shape every step of the export returns: the file it made
// (or was to make), whether that file counts, and why not.
struct ExportResult {
    QString outputPath;  // "" when no step named a file
    bool ok = false;
    QString reason;  // "" on success, and on a failure no step gave a description for
    // What the progress output should say though the step succeeded (a scanned page published
    // without its text layer, and why), one line each.
    QStringList notes = {};
};

}  // namespace vpub
