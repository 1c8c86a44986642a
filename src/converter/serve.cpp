/*
 * Answers jobs line by line until the input ends. A greeting goes out first; then a job line is
 * run through runJob and its notes and answer are written before the next line is read, so answers
 * come in the order of the jobs. A failed job does not end the loop.
 */
#include "converter/serve.h"

#include "converter/run_job.h"

namespace vpub::converter {

namespace {

// A line break inside a reason would look like a further answer to the caller, so both kinds
// become spaces: "a\nb" gives "a b".
QByteArray oneLine(const QString& reason) {
    QString text = reason;
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.trimmed().toUtf8();
}

}  // namespace

QByteArray serveAnswer(bool converted, const QString& reason) {
    if (converted) return QByteArrayLiteral("ok");
    return QByteArrayLiteral("failed ") + oneLine(reason);
}

QByteArray noteLine(const QString& note) {
    return QByteArrayLiteral("note ") + oneLine(note);
}

void serveJobs(const std::function<std::optional<QByteArray>()>& readLine,
               const std::function<void(const QByteArray&)>& writeLine, const QString& reportFolder,
               const std::function<QDateTime()>& now,
               const std::function<void(const QString&)>& note) {
    writeLine(QByteArray(kServeGreeting));
    while (const std::optional<QByteArray> line = readLine()) {
        QByteArray text = *line;
        if (text.endsWith('\r')) text.chop(1);
        // A blank line gets no answer at all, so a caller must not wait for one.
        if (text.trimmed().isEmpty()) continue;
        const JobResult result = runJob(QString::fromUtf8(text), reportFolder, now(), note);
        if (!result.converted && !result.reportWritten && note)
            note(QStringLiteral("cannot write the error report ") + result.reportPath);
        for (const QString& text : result.notes) writeLine(noteLine(text));
        writeLine(serveAnswer(result.converted, result.reason));
    }
}

}  // namespace vpub::converter
