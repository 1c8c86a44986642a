/*
 * Renders the figures of one batch run as metrics text and replaces the metrics file with it in a
 * single step. The text is built completely in memory before it is written. Each metric is a HELP
 * and a TYPE line followed by its samples, so a family call has to come directly before the
 * samples of the same name.
 */
#include "reporting/run_metrics.h"

#include <QFile>
#include <QSaveFile>

namespace vpub {

namespace {

void family(QString& out, const char* name, const char* type, const char* help) {
    out += QStringLiteral("# HELP %1 %2\n# TYPE %1 %3\n")
               .arg(QLatin1String(name), QLatin1String(help), QLatin1String(type));
}

void sample(QString& out, const char* name, const QString& value, const QString& labels = {}) {
    out += QLatin1String(name) + labels + QLatin1Char(' ') + value + QLatin1Char('\n');
}

// Label values may not hold a backslash, a double quote or a line end unescaped.
QString labelValue(const QString& text) {
    QString v = text;
    // Backslashes go first: the later replacements add backslashes of their own, which would
    // otherwise be doubled. A quote must end up with one backslash before it, not two.
    v.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    v.replace(QLatin1Char('"'), QLatin1String("\\\""));
    v.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return v;
}

// 1500 milliseconds become "1.500"; the fixed format keeps large epoch values out of exponent
// notation.
QString seconds(qint64 milliseconds) {
    return QString::number(static_cast<double>(milliseconds) / 1000.0, 'f', 3);
}

}  // namespace

QString fnMetricsText(const RunMetrics& m) {
    QString out;
    family(out, "vpublisher_run_end_time_seconds", "gauge",
           "When the last batch run ended, in seconds since the Unix epoch.");
    sample(out, "vpublisher_run_end_time_seconds", seconds(m.ended.toMSecsSinceEpoch()));
    family(out, "vpublisher_run_duration_seconds", "gauge", "How long the last batch run took.");
    // The duration is wall-clock time, so a clock set back during the run would make it negative;
    // it is then given as 0.
    sample(out, "vpublisher_run_duration_seconds",
           seconds(qMax<qint64>(0, m.started.msecsTo(m.ended))));
    family(out, "vpublisher_run_requests", "gauge",
           "Publish requests the last batch run handled, by outcome.");
    // One sample for each outcome, told apart by its label; an empty list leaves the two header
    // lines alone.
    for (const auto& [outcome, count] : m.requestsByOutcome)
        sample(out, "vpublisher_run_requests", QString::number(count),
               QLatin1String("{outcome=\"") + labelValue(outcome) + QLatin1String("\"}"));
    family(out, "vpublisher_run_documents_exported", "gauge",
           "Documents the last batch run exported into the file store.");
    sample(out, "vpublisher_run_documents_exported", QString::number(m.documentsExported));
    family(out, "vpublisher_run_exit_status", "gauge",
           "Exit status of the last batch run (0 all succeeded, 1 some failed, 2 start-up "
           "ended it, 130/143 stopped by a signal).");
    sample(out, "vpublisher_run_exit_status", QString::number(m.exitStatus));
    return out;
}

QString fnWriteMetricsFile(const QString& path, const RunMetrics& metrics) {
    QSaveFile file(path);
    // Never written in place: without the rename a collector could read a half-written file.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return QLatin1String("cannot write the metrics file ") + path + QLatin1String(": ") +
               file.errorString();
    // A failed write is not tested here: QSaveFile remembers it and commit() then fails.
    file.write(fnMetricsText(metrics).toUtf8());
    // Set before the commit, so that the permissions are on the new file before it takes the final
    // name.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (!file.commit())
        return QLatin1String("cannot write the metrics file ") + path + QLatin1String(": ") +
               file.errorString();
    return {};
}

}  // namespace vpub
