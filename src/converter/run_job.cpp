/*
 * Runs one bracketed job text from start to finish and turns what happens into a JobResult. The
 * values are split, the report of an earlier run is removed, unknown keys are named to the caller,
 * and the job is built and converted. A ConversionError or other standard exception on the way
 * ends in one helper, which writes the error report and returns the failure.
 */
#include "converter/run_job.h"

#include <QFile>
#include <QRegularExpression>

#include "converter/conversion_error.h"
#include "converter/convert.h"
#include "converter/error_report.h"
#include "converter/job.h"

namespace vpub::converter {

namespace {

// The id as far as it can be found in text that does not parse.
QString looseProcessId(const QString& text) {
    static const QRegularExpression pid(QStringLiteral(R"(\[PID=([^\]]*)\])"),
                                        QRegularExpression::CaseInsensitiveOption);
    // No match gives an empty id. "[PID=12][FILEIN=a" gives "12", though its last bracket is never
    // closed.
    return pid.match(text).captured(1);
}

struct Context {
    QString processId, fileIn, fileOut;
};

JobResult failed(const QString& reason, const Context& context, const QString& reportFolder,
                 const QDateTime& now) {
    JobResult result;
    result.reason = reason;
    result.reportPath = errorReportPath(reportFolder, context.processId);
    result.reportWritten =
        writeErrorReport(result.reportPath, reason, context.fileIn, context.fileOut, now);
    return result;
}

}  // namespace

JobResult runJob(const QString& text, const QString& reportFolder, const QDateTime& now,
                 const std::function<void(const QString&)>& note) {
    // Filled before the split, which may throw: the report can then still carry the job's id, with
    // both file names empty.
    Context context{looseProcessId(text), {}, {}};
    try {
        const QMap<QString, QString> values = splitBracketedValues(text);
        context = {values.value(QStringLiteral("PID")), values.value(QStringLiteral("FILEIN")),
                   values.value(QStringLiteral("FILEOUT"))};
        JobResult result;
        result.reportPath = errorReportPath(reportFolder, context.processId);
        // Removed before the steps that can fail on the values, so that an old report is not taken
        // for this run's.
        QFile::remove(result.reportPath);
        for (const QString& key : unknownKeys(values))
            if (note) note(QStringLiteral("ignoring unknown value [%1=]").arg(key));
        Job job = jobFromValues(values);
        job.created = now;
        result.notes = convert(job).notes;
        result.converted = true;
        return result;
    } catch (const ConversionError& e) {
        return failed(e.reason(), context, reportFolder, now);
    } catch (const std::exception& e) {
        return failed(QStringLiteral("Conversion failed: %1").arg(QString::fromLocal8Bit(e.what())),
                      context, reportFolder, now);
    }
}

}  // namespace vpub::converter
