#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace bench {

struct Finished {
    double seconds = 0;
    int status = -1;   // exit status; -1 when it did not start, crashed or timed out
    long peakKiB = 0;  // the program's peak resident memory
};

// Runs a program (no shell, found on PATH when it has no folder) to its end, its standard
// output and error into `outputFile` (discarded when empty).
Finished runTimed(const QString& program, const QStringList& arguments,
                  const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                  const QString& outputFile = {});

bool writeFile(const QString& path, const QByteArray& bytes);

// The office suite's version, "major.minor" ("" when it cannot be run).
QString officeVersion();
// A profile for the office suite's own runs, with the version recorded so that no run pays for
// the first start's self-test; returned as the URL the suite expects.
QString seededOfficeProfile(const QString& folder, const QString& version);
// One headless office-suite call on that profile.
Finished officeCall(const QString& profileUrl, const QStringList& arguments);

}  // namespace bench
