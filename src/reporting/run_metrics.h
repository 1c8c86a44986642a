#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

namespace vpub {

// What a batch run tells a monitoring system: when it ended, how long it took, its requests by
// outcome, the documents it exported and its exit status.
struct RunMetrics {
    QDateTime started;
    QDateTime ended;
    QList<QPair<QString, long long>> requestsByOutcome;  // outcome label, count
    long long documentsExported = 0;
    int exitStatus = 0;
};

// The metrics in the Prometheus text format that node_exporter's textfile collector reads.
QString fnMetricsText(const RunMetrics& metrics);

// Writes the metrics to `path` under a temporary name in the same folder and renames it over
// the old file, so that a collector never reads half a file. The file may be read by everyone
// (the collector runs as its own user; it holds counts only). "" on success, else why not.
QString fnWriteMetricsFile(const QString& path, const RunMetrics& metrics);

}  // namespace vpub
