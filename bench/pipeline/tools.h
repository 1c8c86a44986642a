#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace bench {

struct Finished {
    double seconds = 0;
    int status = -1;        // exit status; -1 when it did not start, crashed or timed out
    double cpuSeconds = 0;  // processor time of the program and the children it waited for
};

// Runs a program (no shell, found on PATH when it has no folder) to its end, its standard
// output and error into `outputFile` (discarded when empty).
Finished runTimed(const QString& program, const QStringList& arguments,
                  const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                  const QString& outputFile = {});

// The program's peak resident memory in KiB (-1 when it could not be measured), measured by a
// helper process: a process made by fork or posix_spawn starts with its parent's high-water
// mark, so the benchmark, which may hold a large backlog, cannot start the program itself. The
// helper is this benchmark run as `--peak-of RESULT PROGRAM ARGUMENTS...` (see peakOf).
Finished runMeasured(const QString& program, const QStringList& arguments, long& peakKiB,
                     const QProcessEnvironment& environment, const QString& outputFile);
// The helper's side: runs PROGRAM with ARGUMENTS and writes "<peak KiB>" to RESULT; exits with
// the program's status.
int peakOf(int argc, char** argv);

bool writeFile(const QString& path, const QByteArray& bytes);

// The office suite's version, "major.minor" ("" when it cannot be run).
QString officeVersion();
// A profile for the office suite's own runs, with the version recorded so that no run pays for
// the first start's self-test; returned as the URL the suite expects.
QString seededOfficeProfile(const QString& folder, const QString& version);
// One headless office-suite call on that profile.
Finished officeCall(const QString& profileUrl, const QStringList& arguments);

}  // namespace bench
