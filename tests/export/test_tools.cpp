#include "test_tools.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace vpub::test {

QString writeScript(const TempDir& dir, const QString& name, const QByteArray& body) {
    const QString path = dir.write(name, QByteArray("#!/bin/sh\n") + body + '\n');
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser);
    return path;
}

QString writeFakeConverter(const TempDir& dir, const QByteArray& body) {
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
    const qsizetype close = stat.lastIndexOf(')');
    return close > 0 && stat.size() > close + 2 && stat[close + 2] != 'Z';
}

QByteArray postScriptPages(int pages) {
    QByteArray ps = "%!PS-Adobe-3.0\n%%Pages: " + QByteArray::number(pages) +
                    "\n%%EndComments\n/Helvetica findfont 24 scalefont setfont\n";
    for (int p = 1; p <= pages; ++p)
        ps += "%%Page: " + QByteArray::number(p) + " " + QByteArray::number(p) +
              "\n72 700 moveto (Test page " + QByteArray::number(p) + ") show showpage\n";
    return ps + "%%EOF\n";
}

namespace {

QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

PdfInfo pdfInfo(const QString& path) {
    PdfInfo info;
    const QString out = run(QStringLiteral("pdfinfo"), {path});
    const auto pages =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(out);
    if (pages.hasMatch()) info.pages = pages.captured(1).toInt();
    const auto version = QRegularExpression(QStringLiteral("^PDF version:\\s+(\\S+)"),
                                            QRegularExpression::MultilineOption)
                             .match(out);
    if (version.hasMatch()) info.version = version.captured(1);
    info.text = run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    return info;
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

}  // namespace vpub::test
