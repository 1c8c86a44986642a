/*
 * Writes the shell scripts that take the place of external programs in the tests, and looks in
 * /proc to tell whether a recorded process is alive.
 */
#include "fake_tools.h"

#include <QFile>

namespace vpub::test {

QString writeScript(const TempDir& dir, const QString& name, const QByteArray& body) {
    const QString path = dir.write(name, QByteArray("#!/bin/sh\n") + body + '\n');
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser);
    return path;
}

QString writeFakeConverter(const TempDir& dir, const QByteArray& body) {
    // The sed patterns depend on the order of the values: FILEOUT must be followed by IMAGEX, and
    // PID by ROTATION, or $out and $pid stay empty.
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
    const QByteArray stat = TempDir::read(QStringLiteral("/proc/%1/stat").arg(pid));
    // The process name stands in parentheses and may itself contain ")", so the state letter is
    // found two characters after the last one.
    const qsizetype close = stat.lastIndexOf(')');
    return close > 0 && stat.size() > close + 2 && stat[close + 2] != 'Z';
}

}  // namespace vpub::test
