#include "test_tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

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

QByteArray rtfPages(int pages) {
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24\n";
    for (int p = 1; p <= pages; ++p)
        rtf +=
            (p > 1 ? "\\page " : "") + QByteArray("Test page ") + QByteArray::number(p) + "\\par\n";
    return rtf + "}\n";
}

QByteArray flatWorkbook() {
    auto sheet = [](const char* name, const char* text, const char* style = "") {
        return QByteArray("<table:table table:name=\"") + name + "\"" + style +
               "><table:table-row><table:table-cell><text:p>" + text +
               "</text:p></table:table-cell></table:table-row></table:table>\n";
    };
    return QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:config="urn:oasis:names:tc:opendocument:xmlns:config:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:settings><config:config-item-set config:name="ooo:view-settings">
<config:config-item-map-indexed config:name="Views"><config:config-item-map-entry>
<config:config-item config:name="ActiveTable" config:type="string">Pumps</config:config-item>
</config:config-item-map-entry></config:config-item-map-indexed>
</config:config-item-set></office:settings>
<office:automatic-styles><style:style style:name="hidden" style:family="table">
<style:table-properties table:display="false"/></style:style></office:automatic-styles>
<office:body><office:spreadsheet>
)") + sheet("Valves", "Sheet one valve") +
           sheet("Pumps", "Sheet two pump") +
           sheet("Hidden", "Secret figures", " table:style-name=\"hidden\"") +
           sheet("Gaskets", "Sheet three gasket") +
           "</office:spreadsheet></office:body></office:document>\n";
}

QByteArray flatSpreadsheet() {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet><table:table table:name="Parts">
<table:table-row><table:table-cell><text:p>Item</text:p></table:table-cell>
<table:table-cell><text:p>Cost</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell><text:p>Valve</text:p></table:table-cell>
<table:table-cell><text:p>12</text:p></table:table-cell></table:table-row>
</table:table></office:spreadsheet></office:body></office:document>
)";
}

namespace {

// A profile that records the installed version, so that the conversion skips the graphics
// self-test of a first start.
QString seededProfile(const QString& folder) {
    const QString version =
        QRegularExpression(QStringLiteral("(\\d+\\.\\d+)"))
            .match(run(QStringLiteral("soffice"), {QStringLiteral("--version")}))
            .captured(1);
    QDir().mkpath(folder + QStringLiteral("/user"));
    QFile xcu(folder + QStringLiteral("/user/registrymodifications.xcu"));
    if (xcu.open(QIODevice::WriteOnly))
        xcu.write(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<oor:items "
            "xmlns:oor=\"http://openoffice.org/2001/registry\" "
            "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n<item "
            "oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
            "oor:op=\"fuse\"><value>" +
            version.toUtf8() + "</value></prop></item>\n</oor:items>\n");
    return QUrl::fromLocalFile(folder).toString();
}

}  // namespace

QString convertWithOffice(const QString& source, const QString& format, const QString& outFolder) {
    // One profile for every conversion of the test: after the first it starts warm.
    static QTemporaryDir profileFolder;
    static const QString profile = seededProfile(profileFolder.path());
    QProcess p;
    p.start(
        QStringLiteral("soffice"),
        {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
         QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), outFolder, source});
    p.waitForFinished(120000);
    const QString made = outFolder + QLatin1Char('/') + QFileInfo(source).completeBaseName() +
                         QLatin1Char('.') + format.section(QLatin1Char(':'), 0, 0);
    return QFileInfo::exists(made) ? made : QString();
}

bool processWithArgument(const QString& text) {
    const QByteArray needle = text.toUtf8();
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (!pid.front().isDigit()) continue;
        QByteArray cmdline =
            TempDir::read(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
        if (cmdline.replace('\0', ' ').contains(needle)) return true;
    }
    return false;
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

}  // namespace vpub::test
