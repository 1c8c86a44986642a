#pragma once

#include <QByteArray>
#include <QString>

#include "support/temp_dir.h"

namespace vpub::test {

// Writes an executable shell script to the folder and returns its path.
QString writeScript(const TempDir& dir, const QString& name, const QByteArray& body);

// A stand-in for the converter: it saves the bracketed values it got in "received.txt" beside
// itself, knows $out (the FILEOUT value) and $report (its error report, named after the PID),
// then runs `body`.
QString writeFakeConverter(const TempDir& dir, const QByteArray& body);

// Whether a process whose id is written in the file still runs (a zombie does not count) two
// seconds on: a process killed a moment ago may not have ended yet.
bool processRunning(const QString& pidFile);

// What pdfinfo reports about a PDF: its page count (-1 when it cannot read the file), its
// PDF version ("1.4") and the size of its first page ("595 x 842 pts (A4)").
struct PdfInfo {
    int pages = -1;
    QString version;
    QString pageSize;
    QString text;  // pdftotext's reading of the pages
};
PdfInfo pdfInfo(const QString& path);

// Whether any running process has `text` on its command line.
bool processWithArgument(const QString& text);

// The names of the files in a folder, hidden ones included.
QStringList filesIn(const QString& folder);

}  // namespace vpub::test
