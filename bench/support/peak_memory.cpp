/*
 * Measures a program's peak memory and run time by starting this same executable again as a
 * go-between, which forks, runs the program and prints the peak for the first process to parse.
 */
#include "support/peak_memory.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>
#include <cstring>

namespace vpub::bench {

int runAsPeakGoBetween(int argc, char** argv) {
    if (argc < 3 || std::strcmp(argv[1], "--peak-of") != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[2], argv + 2);
        // _exit ends the forked child without flushing stdio buffers copied from the parent.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    std::printf("%ld\n", usage.ru_maxrss);
    // A program ended by a signal has no exit status, so it counts as 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

PeakRun runMeasuringPeak(const QString& program, const QStringList& arguments) {
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(QCoreApplication::applicationFilePath(),
                  QStringList{QStringLiteral("--peak-of"), program} + arguments);
    process.waitForFinished(-1);
    PeakRun run;
    run.seconds = clock.nsecsElapsed() / 1e9;
    run.peakKb = process.readAllStandardOutput().trimmed().toLong();
    run.exitCode = process.exitCode();
    return run;
}

}  // namespace vpub::bench
