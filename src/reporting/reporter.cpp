/*
 * Sends progress lines to up to three outputs (a control, the verbose list, standard output) and
 * appends error lines to a log file in the central folder. While a held report is set, both kinds
 * of line go there first and touch no output. Failures to deliver a line are silent, so reporting
 * cannot stop the work that reports.
 */
#include "reporting/reporter.h"

#include <QDateTime>
#include <QFile>
#include <cstdio>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/system_env.h"
#include "reporting/held_report.h"

namespace vpub {

Reporter::Reporter(const SystemEnv* system) : system_(system) {}

void Reporter::setVerboseSinkFactory(std::function<VerboseSink*()> factory) {
    verboseFactory_ = std::move(factory);
}

// HH is the 24-hour clock, mm minutes and MM months: five past two in the afternoon on 3 February
// 2024 gives "14:05:00-03-02-24".
QString progressTimeStamp(const QDateTime& when) {
    return when.toString(QStringLiteral("HH:mm:ss-dd-MM-yy"));
}

void Reporter::subDisplayProgress(const QString& message, ProgressTarget* target,
                                  const QString& targetKind, bool isError) {
    if (held_) return held_->addLine(message, target, targetKind, isError);
    const QString kind = targetKind.toUpper();
    const int colour = isError ? kColourRed : kColourBlack;
    // The kind decides how the target is used, in any letter case; a target of another kind is
    // left alone. The outputs below do not depend on this one.
    if (blnInteractive && target) {
        if (kind == QLatin1String("TEXT CONTROL") || kind == QLatin1String("TEXT") ||
            kind == QLatin1String("LABEL CONTROL") || kind == QLatin1String("LABEL"))
            target->setText(message, colour);
        else if (kind == QLatin1String("LIST") || kind == QLatin1String("COMBO"))
            target->appendItem(message, colour);
    }
    if (blnVerbose && verboseFactory_) {
        // The factory is asked for each line and may return null, which skips the list.
        if (VerboseSink* sink = verboseFactory_())
            sink->insertTopRow(progressTimeStamp(localNow(system_)), message, isError);
    }
    if (echoToStdout) {
        std::fprintf(stdout, "%s\n", message.toLocal8Bit().constData());
        std::fflush(stdout);
    }
}

QString errorLogLine(const QString& time, const QString& computer, const QString& procedure,
                     const QString& detail, const std::optional<ErrorInfo>& error) {
    // Without an error the last two fields read '0','Not an error', so the line still has six
    // fields.
    const QString number = error ? QString::number(error->number) : QStringLiteral("0");
    const QString text = error ? error->description : QStringLiteral("Not an error");
    const QString sep = QStringLiteral("','");
    return QLatin1Char('\'') + time + sep + computer + sep + procedure + sep + detail + sep +
           number + sep + text + QLatin1Char('\'');
}

// The name ends at its first NUL character, if it has one, and is then cut to 1024 characters.
QString Reporter::fnComputerName() const {
    const QString name = system_ ? system_->computerName() : SystemEnv().computerName();
    const qsizetype nul = name.indexOf(QChar(0));
    return (nul >= 0 ? name.left(nul) : name).left(1024);
}

void Reporter::subWriteErrorLog(const QString& procedure, const std::optional<ErrorInfo>& error,
                                const QString& detail) {
    if (held_) return held_->addErrorLog(procedure, error, detail);
    const QString time = localNow(system_).toString(QStringLiteral("dd/MM/yy HH:mm:ss"));
    const QString line = errorLogLine(time, fnComputerName(), procedure, detail, error);
    const QString trimmed = centralPath_.trimmed();
    // With no central folder, or just "C:", the line is dropped.
    if (trimmed.isEmpty() || trimmed.toUpper() == QLatin1String("C:")) return;
    const QString path = toNativePath(joinPath(centralPath_, QStringLiteral("ErrorLog.txt")));
    QFile file(path);
    // An accessible log is added to; otherwise a new one is started.
    const QIODevice::OpenMode mode =
        fnFileAccessible(path) ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate;
    if (!file.open(mode)) return;  // the line is lost; the caller is never told
    file.write((line + QLatin1String("\r\n")).toUtf8());
}

}  // namespace vpub
