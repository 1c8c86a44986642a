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

// Whether a process whose id is written in the file still runs (a zombie does not count).
bool processRunning(const QString& pidFile);

}  // namespace vpub::test
