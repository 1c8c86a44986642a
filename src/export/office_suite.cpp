#include "export/office_suite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>

#include "export/export_context.h"
#include "export/office_profile.h"
#include "export/office_run.h"
#include "export/postscript_text.h"
#include "export/warm_office.h"
#include "platform/paths.h"

namespace vpub {

namespace {

// The same job through the call's kept instance. std::nullopt when it has none that works:
// the document is then written by a process of its own. `pages` gets the pages the suite said
// it exported (-1: it did not say).
std::optional<QString> warmPrint(ExportCall& call, const OfficeJob& job, const QString& outFolder,
                                 QString& printed, int& pages) {
    if (!call.warmOffice || !QDir().mkpath(outFolder)) return std::nullopt;
    const QString source = QFileInfo(toNativePath(job.input)).absoluteFilePath();
    // The suite names the written file after the document, as a run from the command line.
    const QString target = outFolder + QLatin1Char('/') + QFileInfo(source).completeBaseName() +
                           (job.asPdf ? QLatin1String(".pdf") : QLatin1String(".ps"));
    const int timeOutMs = call.tools().officeTimeoutMs;
    const auto out =
        job.asPdf
            ? call.warmOffice->exportPdf(source, target, timeOutMs, call.services.pump)
            : call.warmOffice->print(source, target, job.printer, timeOutMs, call.services.pump);
    if (!out) return std::nullopt;
    pages = out->pages;
    if (out->timedOut) return officeTimedOutText(call.tools(), job.input);
    if (out->stopped) return QLatin1String("Printing ") + job.input + QLatin1String(" was stopped");
    return checkOfficeOutput(job, outFolder, out->failure, printed);
}

// Writes the job's file to `target` through the kept instance or a process of its own; "" on
// success, else why not (nothing is left at `target` then).
QString runOfficeJob(ExportCall& call, const OfficeJob& job, const QString& target) {
    QString why;
    const QString version = fnOfficeVersion(call, why);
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
    std::optional<QString> failure = warmPrint(call, job, outFolder, printed, pages);
    if (!failure) {
        const QString profile = folder.filePath(QStringLiteral("profile"));
        if (!fillOfficeProfile(call, version, work, profile))
            return QLatin1String("Unable to prepare the office profile in ") + folder.path();
        failure = runOfficeOnce(call, profile, job, outFolder, printed);
    }
    if (!failure->isEmpty()) return *failure;
    // The suite's fonts name their glyphs by number only: without their characters the PDF
    // made from the PostScript would have no searchable text. A font that cannot be given them
    // stays as printed. The suite's own PDF carries its text already.
    if (!job.asPdf) fnRestoreFontText(printed);
    QFile::remove(native);
    call.officePdfPages->remove(native);
    if (std::rename(QFile::encodeName(printed).constData(),
                    QFile::encodeName(native).constData()) != 0)
        return QLatin1String("Unable to write ") + target;
    if (job.asPdf && pages > 0) call.officePdfPages->insert(native, pages);
    return {};
}

}  // namespace

QString fnOfficePrintToPostScript(ExportCall& call, const QString& input, const QString& postScript,
                                  const QString& printer) {
    return runOfficeJob(call, OfficeJob{input, printer, std::nullopt}, postScript);
}

QString fnOfficeExportToPdf(ExportCall& call, const QString& input, const QString& pdf,
                            OfficeKind kind) {
    return runOfficeJob(call, OfficeJob{input, {}, kind}, pdf);
}

}  // namespace vpub
