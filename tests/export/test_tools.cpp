/*
 * Helpers for the export tests: shell scripts that stand in for programs, checks for running
 * processes, and facts read from a finished PDF. The process checks read /proc and so need Linux.
 * A converter script writes its process number to a file, and processRunning takes the path of
 * that file to see whether the process has ended.
 */
#include "test_tools.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include "support/programs.h"

namespace vpub::test {

QString writeScript(const TempDir& dir, const QString& name, const QByteArray& body) {
    const QString path = dir.write(name, QByteArray("#!/bin/sh\n") + body + '\n');
    // Adds the execute bits to the existing permissions, without which the script could not be
    // started.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser);
    return path;
}

QString writeFakeConverter(const TempDir& dir, const QByteArray& body) {
    // The prologue runs before body, which can use $out, $pid and $report. The output path is
    // taken up to "][IMAGEX=", so a bracket inside the path does not cut it short.
    return writeScript(dir, QStringLiteral("bin/zuzavizar"), QByteArray(R"(here=$(dirname "$0")
values="$*"
printf '%s' "$values" > "$here/received.txt"
echo $$ > "$here/converter.pid"
out=$(printf '%s' "$values" | sed -n 's/.*\[FILEOUT=\(.*\)\]\[IMAGEX=.*/\1/p')
pid=$(printf '%s' "$values" | sed -n 's/.*\[PID=\([^]]*\)\]\[ROTATION=.*/\1/p')
report="$here/PxCvrtErr$pid.txt"
)") + body);
}

bool processRunning(const QString& pidFile) {
    const QString pid = QString::fromLatin1(TempDir::read(pidFile)).trimmed();
    if (pid.isEmpty()) return false;
    const auto running = [&] {
        const QByteArray stat = TempDir::read(QStringLiteral("/proc/%1/stat").arg(pid));
        // The program name stands in parentheses and may itself contain them, so the last one
        // counts. In "123 (sh) S" it is at 7 and the state at 9. A zombie, state Z, has ended and
        // counts as not running.
        const qsizetype close = stat.lastIndexOf(')');
        return close > 0 && stat.size() > close + 2 && stat[close + 2] != 'Z';
    };
    // A process that was just stopped gets two seconds to disappear.
    QDeadlineTimer grace(2000);
    while (running()) {
        if (grace.hasExpired()) return true;
        QThread::msleep(20);
    }
    return false;
}

PdfInfo pdfInfo(const QString& path) {
    PdfInfo info;
    const QString out = programOutput(QStringLiteral("pdfinfo"), {path});
    const auto pages =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(out);
    // A value that is not found leaves the field at its default.
    if (pages.hasMatch()) info.pages = pages.captured(1).toInt();
    const auto version = QRegularExpression(QStringLiteral("^PDF version:\\s+(\\S+)"),
                                            QRegularExpression::MultilineOption)
                             .match(out);
    if (version.hasMatch()) info.version = version.captured(1);
    const auto size = QRegularExpression(QStringLiteral("^Page size:\\s+(.*)$"),
                                         QRegularExpression::MultilineOption)
                          .match(out);
    if (size.hasMatch()) info.pageSize = size.captured(1).trimmed();
    info.text = programOutput(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    return info;
}

bool processWithArgument(const QString& text) {
    const QByteArray needle = text.toUtf8();
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        // Only the numbered folders of /proc are processes.
        if (!pid.front().isDigit()) continue;
        QByteArray cmdline =
            TempDir::read(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
        // Zero bytes separate the arguments; as blanks they let a text match across two of them.
        if (cmdline.replace('\0', ' ').contains(needle)) return true;
    }
    return false;
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

}  // namespace vpub::test
