#pragma once

#include <QString>
#include <QStringList>

namespace vpub::bench {

// A child's peak memory as the kernel counts it starts from the memory of the process it was
// forked from. So a benchmark runs itself afresh as a small go-between ("--peak-of"), which
// forks and starts the program and prints the peak that wait4 reports for it.

// The go-between's part: when the benchmark was started as "--peak-of PROGRAM ARGS...", runs
// PROGRAM, prints its peak and gives its exit status; else -1.
int runAsPeakGoBetween(int argc, char** argv);

struct PeakRun {
    long peakKb = 0;
    int exitCode = -1;
    double seconds = 0;
};

// Runs the program through the go-between and waits for it.
PeakRun runMeasuringPeak(const QString& program, const QStringList& arguments);

}  // namespace vpub::bench
