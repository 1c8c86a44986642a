#include "export/office_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include "export/export_context.h"
#include "export/text_lines.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace vpub {

namespace {

constexpr int kVersionTimeOutMs = 30000;

QString reportedError(const ProcessOutcome& out) {
    for (const QString& line : fnTextLines(out.stdOut + out.stdErr))
        if (line.contains(QLatin1String("Error"))) return line.trimmed();
    return {};
}

bool startsWith(const QString& path, const QByteArray& magic) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(magic.size()) == magic;
}

// The suite's PDF export filter for a kind of document, and the options it is run with: every
// font embedded, links and heading bookmarks kept, no notes and no notes pages, hidden slides
// and empty pages left out. The kept instance's helper uses the same.
QString pdfFilterArgument(OfficeKind kind) {
    const char* filter = kind == OfficeKind::Word    ? "writer_pdf_Export"
                         : kind == OfficeKind::Excel ? "calc_pdf_Export"
                                                     : "impress_pdf_Export";
    const std::pair<const char*, bool> options[] = {{"EmbedStandardFonts", true},
                                                    {"ExportBookmarks", true},
                                                    {"ExportLinksRelativeFsys", false},
                                                    {"ExportNotes", false},
                                                    {"ExportNotesPages", false},
                                                    {"ExportOnlyNotesPages", false},
                                                    {"ExportHiddenSlides", false},
                                                    {"IsSkipEmptyPages", true},
                                                    {"UseTaggedPDF", false}};
    QStringList data;
    for (const auto& [name, value] : options)
        data << QStringLiteral("\"%1\":{\"type\":\"boolean\",\"value\":\"%2\"}")
                    .arg(QLatin1String(name),
                         value ? QStringLiteral("true") : QStringLiteral("false"));
    return QStringLiteral("pdf:%1:{%2}").arg(QLatin1String(filter), data.join(QLatin1Char(',')));
}

}  // namespace

QString officeTimedOutText(const ExportTools& tools, const QString& input) {
    return QStringLiteral("The office suite did not finish printing %1 within %2 seconds")
        .arg(input)
        .arg(tools.officeTimeoutMs / 1000.0);
}

QString checkOfficeOutput(const OfficeJob& job, const QString& outFolder, const QString& error,
                          QString& printed) {
    const QString& input = job.input;
    const QStringList files = QDir(outFolder).entryList(QDir::Files);
    if (files.isEmpty()) {
        if (!error.isEmpty())
            return (job.asPdf ? QLatin1String("The office suite could not open or export ")
                              : QLatin1String("The office suite could not open or print ")) +
                   input + QLatin1String(": ") + error;
        return QLatin1String("The office suite wrote no output for ") + input;
    }
    printed = outFolder + QLatin1Char('/') + files.first();
    if (job.asPdf && !startsWith(printed, "%PDF-"))
        return QLatin1String("The office suite did not export PDF for ") + input;
    if (!job.asPdf && !startsWith(printed, "%!PS-Adobe"))
        return QLatin1String("The office suite did not print PostScript for ") + input;
    return {};
}

QString runOfficeOnce(ExportCall& call, const QString& profile, const OfficeJob& job,
                      const QString& outFolder, QString& printed) {
    const ExportTools& tools = call.tools();
    const QString& input = job.input;
    QDir().mkpath(outFolder);
    ProcessRequest request;
    request.program = toNativePath(tools.officeProgram);
    request.arguments = {QLatin1String("-env:UserInstallation=") +
                             QUrl::fromLocalFile(profile).toString(QUrl::FullyEncoded),
                         QStringLiteral("--headless"),
                         QStringLiteral("--invisible"),
                         QStringLiteral("--nologo"),
                         QStringLiteral("--norestore"),
                         QStringLiteral("--nodefault")};
    if (job.asPdf) {
        request.arguments << QStringLiteral("--convert-to") << pdfFilterArgument(*job.asPdf);
    } else {
        request.arguments << QStringLiteral("--print-to-file");
        if (!job.printer.trimmed().isEmpty())
            request.arguments << QStringLiteral("--printer-name") << job.printer;
    }
    request.arguments << QStringLiteral("--outdir") << outFolder
                      << QFileInfo(toNativePath(input)).absoluteFilePath();
    request.timeoutMs = tools.officeTimeoutMs;
    request.ownProcessGroup = true;
    const ProcessOutcome out = runAndWait(request, call.services.pump);
    if (!out.started)
        return QLatin1String("Unable to start the office suite ") + tools.officeProgram +
               QLatin1String(": ") + out.errorText;
    if (out.timedOut) return officeTimedOutText(tools, input);
    if (out.stopped) return QLatin1String("Printing ") + input + QLatin1String(" was stopped");
    return checkOfficeOutput(job, outFolder, reportedError(out), printed);
}

QString fnOfficeVersion(ExportCall& call, QString& why) {
    const QString program = call.tools().officeProgram;
    const auto known = call.officeVersions->constFind(program);
    if (known != call.officeVersions->constEnd()) return known.value();
    ProcessRequest request;
    request.program = toNativePath(program);
    request.arguments = {QStringLiteral("--version")};
    request.timeoutMs = kVersionTimeOutMs;
    request.ownProcessGroup = true;
    const ProcessOutcome out = runAndWait(request, call.services.pump);
    if (!out.started) {
        why = QLatin1String("Unable to start the office suite ") + program + QLatin1String(": ") +
              out.errorText;
        return {};
    }
    static const QRegularExpression number(QStringLiteral(R"(\b(\d+\.\d+(\.\d+)*)\b)"));
    const auto match = number.match(QString::fromLocal8Bit(out.stdOut));
    if (!out.ok() || !match.hasMatch()) {
        why = QLatin1String("The office suite ") + program +
              QLatin1String(" did not report its version (") + fnProcessFailure(out) +
              QLatin1Char(')');
        return {};
    }
    call.officeVersions->insert(program, match.captured(1));
    return match.captured(1);
}

}  // namespace vpub
