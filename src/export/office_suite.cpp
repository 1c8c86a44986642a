#include "export/office_suite.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "export/export_context.h"
#include "export/postscript_text.h"
#include "export/text_lines.h"
#include "export/warm_office.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace vpub {

namespace {

constexpr int kVersionTimeOutMs = 30000;
const QLatin1String kTemplatePrefix(".office-profile-");

// The profile settings every print needs. Print-to-file writes PDF unless both print options
// say otherwise; a workbook prints only its selected sheet unless told to print them all (as
// printing a whole workbook does; hidden sheets stay out); and a profile that does not record
// the installed version re-runs the graphics self-test on every start.
QByteArray seedSettings(const QString& version) {
    const QByteArray majorMinor = version.section(QLatin1Char('.'), 0, 1).toUtf8();
    auto item = [](const char* path, const char* prop, const QByteArray& value) {
        return QByteArray("<item oor:path=\"") + path + "\"><prop oor:name=\"" + prop +
               "\" oor:op=\"fuse\"><value>" + value + "</value></prop></item>\n";
    };
    return QByteArray(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
               "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n") +
           item("/org.openoffice.Office.Common/Print/Option/Printer", "PDFAsStandardPrintJobFormat",
                "false") +
           item("/org.openoffice.Office.Common/Print/Option/File", "PDFAsStandardPrintJobFormat",
                "false") +
           item("/org.openoffice.Office.Calc/Print/Other", "AllSheets", "true") +
           item("/org.openoffice.Setup/Product", "ooSetupLastVersion", majorMinor) +
           "</oor:items>\n";
}

bool writeSeed(const QString& profile, const QString& version) {
    if (!QDir().mkpath(profile + QLatin1String("/user"))) return false;
    QFile file(profile + QLatin1String("/user/registrymodifications.xcu"));
    return file.open(QIODevice::WriteOnly) && file.write(seedSettings(version)) >= 0;
}

bool copyFolder(const QString& from, const QString& to) {
    std::error_code error;
    std::filesystem::copy(QFile::encodeName(from).toStdString(),
                          QFile::encodeName(to).toStdString(),
                          std::filesystem::copy_options::recursive, error);
    return !error;
}

QString reportedError(const ProcessOutcome& out) {
    for (const QString& line : fnTextLines(out.stdOut + out.stdErr))
        if (line.contains(QLatin1String("Error"))) return line.trimmed();
    return {};
}

bool startsWith(const QString& path, const QByteArray& magic) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(magic.size()) == magic;
}

QString timedOutText(const ExportTools& tools, const QString& input) {
    return QStringLiteral("The office suite did not finish printing %1 within %2 seconds")
        .arg(input)
        .arg(tools.officeTimeoutMs / 1000.0);
}

// What one office job is to write.
struct OfficeJob {
    QString input;
    QString printer;                  // PostScript only: the printer to print on
    std::optional<OfficeKind> asPdf;  // set: the suite's PDF export for this kind of document
};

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

// What the suite left in `outFolder` after the job: "" and the written file, or why it does not
// count. `error` is what the suite said went wrong, if anything.
QString checkPrinted(const OfficeJob& job, const QString& outFolder, const QString& error,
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

// One headless run writing the job into `outFolder`; "" and the written file, or why not.
QString runPrint(ExportContext& context, const QString& profile, const OfficeJob& job,
                 const QString& outFolder, QString& printed) {
    const ExportTools& tools = context.tools;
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
    const ProcessOutcome out = runAndWait(request, context.services.pump);
    if (!out.started)
        return QLatin1String("Unable to start the office suite ") + tools.officeProgram +
               QLatin1String(": ") + out.errorText;
    if (out.timedOut) return timedOutText(tools, input);
    if (out.stopped) return QLatin1String("Printing ") + input + QLatin1String(" was stopped");
    return checkPrinted(job, outFolder, reportedError(out), printed);
}

// The same job through the context's kept instance. std::nullopt when it has none that works:
// the document is then written by a process of its own. `pages` gets the pages the suite said
// it exported (-1: it did not say).
std::optional<QString> warmPrint(ExportContext& context, const OfficeJob& job,
                                 const QString& outFolder, QString& printed, int& pages) {
    if (!context.warmOffice || !QDir().mkpath(outFolder)) return std::nullopt;
    const QString source = QFileInfo(toNativePath(job.input)).absoluteFilePath();
    // The suite names the written file after the document, as a run from the command line.
    const QString target = outFolder + QLatin1Char('/') + QFileInfo(source).completeBaseName() +
                           (job.asPdf ? QLatin1String(".pdf") : QLatin1String(".ps"));
    const int timeOutMs = context.tools.officeTimeoutMs;
    const auto out =
        job.asPdf ? context.warmOffice->exportPdf(source, target, timeOutMs, context.services.pump)
                  : context.warmOffice->print(source, target, job.printer, timeOutMs,
                                              context.services.pump);
    if (!out) return std::nullopt;
    pages = out->pages;
    if (out->timedOut) return timedOutText(context.tools, job.input);
    if (out->stopped) return QLatin1String("Printing ") + job.input + QLatin1String(" was stopped");
    return checkPrinted(job, outFolder, out->failure, printed);
}

void removeOtherTemplates(const QString& work, const QString& keep) {
    QDir dir(work);
    const QStringList found =
        dir.entryList({kTemplatePrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden);
    for (const QString& name : found)
        if (name != keep && !name.startsWith(kTemplatePrefix + QLatin1String("new-")))
            QDir(dir.filePath(name)).removeRecursively();
}

// The profile every job starts from, made once per work folder, version and settings: seeded,
// then warmed up by printing a line of text, so that a job's own copy starts in about half the
// time of a freshly seeded profile. Its name carries a digest of the settings, so that a
// template made with other settings is replaced, not used. "" when none could be made.
QString profileTemplate(ExportContext& context, const QString& work, const QString& version) {
    const QString name = kTemplatePrefix + version + QLatin1Char('-') +
                         QString::fromLatin1(QCryptographicHash::hash(seedSettings(version),
                                                                      QCryptographicHash::Sha256)
                                                 .toHex()
                                                 .left(12));
    const QString final = work + QLatin1Char('/') + name;
    if (QFileInfo(final + QLatin1String("/user/registrymodifications.xcu")).isFile()) return final;
    QTemporaryDir building(work + QLatin1Char('/') + kTemplatePrefix + QLatin1String("new-XXXXXX"));
    if (!building.isValid()) return {};
    const QString profile = building.filePath(QStringLiteral("profile"));
    const QString text = building.filePath(QStringLiteral("warm-up.txt"));
    QFile warmUp(text);
    if (!writeSeed(profile, version) || !warmUp.open(QIODevice::WriteOnly)) return {};
    warmUp.write("Warm-up\n");
    warmUp.close();
    QString printed;
    if (!runPrint(context, profile, OfficeJob{text, {}, std::nullopt},
                  building.filePath(QStringLiteral("out")), printed)
             .isEmpty())
        return {};
    removeOtherTemplates(work, name);
    if (std::rename(QFile::encodeName(profile).constData(), QFile::encodeName(final).constData()) !=
        0)
        return QFileInfo(final).isDir() ? final : QString();
    return final;
}

}  // namespace

QString fnOfficeVersion(ExportContext& context, QString& why) {
    const QString program = context.tools.officeProgram;
    const auto known = context.officeVersions.constFind(program);
    if (known != context.officeVersions.constEnd()) return known.value();
    ProcessRequest request;
    request.program = toNativePath(program);
    request.arguments = {QStringLiteral("--version")};
    request.timeoutMs = kVersionTimeOutMs;
    request.ownProcessGroup = true;
    const ProcessOutcome out = runAndWait(request, context.services.pump);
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
    context.officeVersions.insert(program, match.captured(1));
    return match.captured(1);
}

QString fnMakeOfficeProfile(ExportContext& context, const QString& profile) {
    QString why;
    const QString version = fnOfficeVersion(context, why);
    if (version.isEmpty()) return why;
    const QString base = profileTemplate(context, QFileInfo(profile).absolutePath(), version);
    if (!(base.isEmpty() ? writeSeed(profile, version) : copyFolder(base, profile)))
        return QLatin1String("Unable to prepare the office profile in ") + profile;
    return {};
}

namespace {

// Writes the job's file to `target` through the kept instance or a process of its own; "" on
// success, else why not (nothing is left at `target` then).
QString runOfficeJob(ExportContext& context, const OfficeJob& job, const QString& target) {
    QString why;
    const QString version = fnOfficeVersion(context, why);
    if (version.isEmpty()) return why;
    const QString native = toNativePath(target);
    const QString work = QFileInfo(native).absolutePath();
    if (!QDir().mkpath(work)) return QLatin1String("Unable to create the folder ") + work;
    QTemporaryDir folder(work + QLatin1String("/.office-job-XXXXXX"));
    if (!folder.isValid())
        return QLatin1String("Unable to make a folder in ") + work + QLatin1String(": ") +
               folder.errorString();
    const QString outFolder = folder.filePath(QStringLiteral("out"));
    QString printed;
    int pages = -1;
    std::optional<QString> failure = warmPrint(context, job, outFolder, printed, pages);
    if (!failure) {
        const QString base = profileTemplate(context, work, version);
        const QString profile = folder.filePath(QStringLiteral("profile"));
        if (!(base.isEmpty() ? writeSeed(profile, version) : copyFolder(base, profile)))
            return QLatin1String("Unable to prepare the office profile in ") + folder.path();
        failure = runPrint(context, profile, job, outFolder, printed);
    }
    if (!failure->isEmpty()) return *failure;
    // The suite's fonts name their glyphs by number only: without their characters the PDF
    // made from the PostScript would have no searchable text. A font that cannot be given them
    // stays as printed. The suite's own PDF carries its text already.
    if (!job.asPdf) fnRestoreFontText(printed);
    QFile::remove(native);
    context.officePdfPages.remove(native);
    if (std::rename(QFile::encodeName(printed).constData(),
                    QFile::encodeName(native).constData()) != 0)
        return QLatin1String("Unable to write ") + target;
    if (job.asPdf && pages > 0) context.officePdfPages.insert(native, pages);
    return {};
}

}  // namespace

QString fnOfficePrintToPostScript(ExportContext& context, const QString& input,
                                  const QString& postScript, const QString& printer) {
    return runOfficeJob(context, OfficeJob{input, printer, std::nullopt}, postScript);
}

QString fnOfficeExportToPdf(ExportContext& context, const QString& input, const QString& pdf,
                            OfficeKind kind) {
    return runOfficeJob(context, OfficeJob{input, {}, kind}, pdf);
}

}  // namespace vpub
