#pragma once

#include <QString>
#include <QStringList>

namespace vpub::bench {

struct ChildResult {
    int exitCode = -1;
    QString output;          // standard output
    long peakRssKb = 0;      // the child's own peak resident memory (getrusage of the child)
    double wallSeconds = 0;  // start to end, process start included
    long long pid = 0;
};

// Runs a program to its end and collects what it printed and its peak memory.
ChildResult runChild(const QString& program, const QStringList& arguments);

// "key=value" from a line the child printed; throws std::runtime_error when it is missing.
double childFigure(const ChildResult& result, const char* key);

}  // namespace vpub::bench
