#include "export/distiller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>

#include "config/path_maps.h"
#include "config/records.h"
#include "export/document_check.h"
#include "export/export_context.h"
#include "export/exported_pdf_check.h"
#include "export/path_text.h"
#include "export/pdfwrite_names.h"
#include "export/text_lines.h"
#include "export/warm_distiller.h"
#include "platform/case_lookup.h"
#include "platform/event_pump.h"
#include "platform/files.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "reporting/reporter.h"

namespace vpub {

namespace {

QString locateProgram(const QString& program) {
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(program);
}

}  // namespace

QString fnJobOptionsPath(const QString& centralPath, const QString& distillerFile) {
    const QString setting = distillerFile.trimmed();
    if (setting.isEmpty() || setting.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0)
        return {};
    const QString suffix = QStringLiteral(".joboptions");
    // A full path is used as it stands when it names an existing file (with or without the
    // extension); anything else, such as a path of another machine, names a file in INIFILES.
    const QString native = toNativePath(setting);
    if (QDir::isAbsolutePath(native)) {
        for (const QString& candidate : {native + suffix, native})
            if (QFileInfo(candidate).isFile()) return candidate;
    }
    const QString name = setting.mid(lastSeparator(setting) + 1) + suffix;
    return joinPath(joinPath(toNativePath(centralPath), QStringLiteral("INIFILES")), name);
}

clsPDF::clsPDF(ExportCall& call) : call_(call) {
    program_ = locateProgram(toNativePath(call.tools().ghostscriptProgram));
    if (program_.isEmpty())
        creationError_ = QLatin1String("The distiller program ") + call.tools().ghostscriptProgram +
                         QLatin1String(" was not found");
}

clsPDF::~clsPDF() {
    if (call_.services.pump) call_.services.pump->processEvents();
}

void clsPDF::OPdf_OnJobDone(const QString&, const QString&) {
    Complete = true;
}
void clsPDF::Opdf_OnJobFail(const QString&, const QString&) {
    Complete = true;
}
void clsPDF::OPdf_OnJobStart(const QString&, const QString&) {
    Complete = false;
}
void clsPDF::OPdf_OnLogMessage(const QString& message) {
    log_.append(message);
}

QStringList clsPDF::arguments(const QString& postScript, const QString& partial,
                              const QString& jobOptions) const {
    QStringList args = {QStringLiteral("-q"),
                        QStringLiteral("-dNOPAUSE"),
                        QStringLiteral("-dBATCH"),
                        QStringLiteral("-dSAFER"),
                        QStringLiteral("-sDEVICE=pdfwrite"),
                        QLatin1String("-sOutputFile=") + fnLiteralOutputName(partial)};
    // Absolute paths: a name that began with "-" or "@" would be read as an option.
    if (!jobOptions.isEmpty()) args << QFileInfo(toNativePath(jobOptions)).absoluteFilePath();
    args << QFileInfo(toNativePath(postScript)).absoluteFilePath();
    return args;
}

// The job through the call's kept distiller when it takes it, else by a process of its own.
ProcessOutcome clsPDF::distil(const QString& postScript, const QString& pdf, const QString& partial,
                              const QString& jobOptions) {
    if (call_.warmDistiller) {
        WarmDistiller::Job job;
        job.program = program_;
        job.postScript = QFileInfo(toNativePath(postScript)).absoluteFilePath();
        if (!jobOptions.isEmpty())
            job.jobOptions = QFileInfo(toNativePath(jobOptions)).absoluteFilePath();
        job.output = partial;
        const auto out =
            call_.warmDistiller->run(job, call_.tools().distillerTimeoutMs, call_.services.pump,
                                     [&] { OPdf_OnJobStart(postScript, pdf); });
        if (out) return *out;
    }
    ProcessRequest request;
    request.program = program_;
    request.arguments = arguments(postScript, partial, jobOptions);
    request.timeoutMs = call_.tools().distillerTimeoutMs;
    request.ownProcessGroup = true;
    request.onStarted = [&](qint64) { OPdf_OnJobStart(postScript, pdf); };
    return runAndWait(request, call_.services.pump);
}

void clsPDF::FileToPDF(const QString& postScript, const QString& pdf, const QString& jobOptions) {
    timedOut_ = false;
    failure_.clear();
    log_.clear();
    const QString partial = distillerPartialName(toNativePath(pdf));
    const ProcessOutcome out = distil(postScript, pdf, partial, jobOptions);
    for (const QString& line : fnTextLines(out.stdOut + out.stdErr))
        if (!line.trimmed().isEmpty()) OPdf_OnLogMessage(line.trimmed());
    if (out.timedOut) {  // the job never ended: no end event, Complete stays false
        timedOut_ = true;
        failure_ = QStringLiteral("PDF Export timed out");
        QFile::remove(partial);
        return;
    }
    if (out.stopped) {  // the program is being stopped: the job goes, its partial PDF too
        failure_ = QStringLiteral("PDF Export stopped");
        QFile::remove(partial);
        return;
    }
    if (!out.started) {
        failure_ = QLatin1String("Unable to start the distiller ") + program_ +
                   QLatin1String(": ") + out.errorText;
        return;
    }
    failure_ = finishJob(out, postScript, partial, pdf);
    if (failure_.isEmpty()) {
        OPdf_OnJobDone(postScript, pdf);
    } else {
        QFile::remove(partial);
        Opdf_OnJobFail(postScript, pdf);
    }
}

// Gives the partial PDF of a successful job its final name; "" then, else why the job failed.
QString clsPDF::finishJob(const ProcessOutcome& out, const QString& source, const QString& partial,
                          const QString& pdf) const {
    if (!out.ok()) return QLatin1String("PDF Export failed: ") + logFailure();
    if (QFileInfo(partial).size() == 0)
        return QStringLiteral("PDF Export failed: the distiller wrote no PDF");
    // Read back before it takes its name: a damaged PDF never reaches the store.
    const QString unreadable = fnCheckExportedPdf(partial, fnSourcePageCount(source));
    if (!unreadable.isEmpty()) return unreadable;
    // The data reaches the disk before the name: a PDF that replaces an older one must never
    // become an empty file after a power cut.
    if (!fnSyncFileData(partial).isEmpty() ||
        std::rename(QFile::encodeName(partial).constData(),
                    QFile::encodeName(toNativePath(pdf)).constData()) != 0)
        return QLatin1String("PDF Export failed: unable to write ") + pdf;
    return {};
}

QString clsPDF::logFailure() const {
    for (const QString& line : log_)
        if (line.contains(QLatin1String("Error"))) return line;
    return log_.isEmpty() ? QStringLiteral("the distiller reported an error") : log_.last();
}

namespace {

void removeFile(const QString& path) {
    if (QFileInfo::exists(toNativePath(path))) QFile::remove(toNativePath(path));
}

QString defaultPdfPath(const ExportCall& call, const PublisherSettings& settings,
                       const QString& postScriptPath) {
    QString folder, fileName, stem, extension;
    subSplitPath(postScriptPath, folder, fileName, stem, extension);
    const LocalPath store = fnLocalPath(settings.FILE_STORE_PATH, call.pathMaps());
    return joinPath(store.path, stem + QLatin1String(".pdf"));
}

// An existing file at `path` or at the name there that differs only in letter case; "" when
// there is none (`problem` names both when there are two).
QString existingIgnoringCase(const QString& path, QString& problem) {
    const CaseLookup found = fnFindIgnoringCase(path);
    if (!found.ambiguous.isEmpty())
        problem = QLatin1String("More than one file matches ") + path +
                  QLatin1String(" when letter case is ignored: ") + found.ambiguous;
    return found.ambiguous.isEmpty() && QFileInfo(found.path).isFile() ? found.path : QString();
}

// The job-options file DISTILLER_FILE names on this machine. A Windows path is looked for where
// VpubPaths.Ini puts it; when it is not there, its name in INIFILES serves, as for any path of
// another machine. A Windows path that no row maps and whose name INIFILES lacks is a problem
// that names the unmapped prefix.
QString jobOptionsFor(const ExportCall& call, const QString& setting, QString& problem) {
    const QString inIniFiles = fnJobOptionsPath(call.centralPath(), setting);
    if (inIniFiles.isEmpty()) return {};
    const QString trimmed = setting.trimmed();
    if (fnIsWindowsPath(trimmed)) {
        const QString mapped = fnMapWindowsPath(trimmed, call.pathMaps());
        if (!mapped.isEmpty()) {
            for (const QString& candidate : {mapped + QLatin1String(".joboptions"), mapped}) {
                const QString found = existingIgnoringCase(candidate, problem);
                if (!found.isEmpty() || !problem.isEmpty()) return found;
            }
        }
        const QString found = existingIgnoringCase(inIniFiles, problem);
        if (found.isEmpty() && problem.isEmpty() && mapped.isEmpty())
            problem = fnLocalPath(trimmed, call.pathMaps()).problem;
        return found.isEmpty() ? inIniFiles : found;
    }
    const QString found = existingIgnoringCase(inIniFiles, problem);
    return found.isEmpty() ? inIniFiles : found;
}

// Everything before the job itself; "" when the job can run, else why it cannot.
QString prepareJob(ExportCall& call, const QString& postScriptPath, const QString& pdfPath) {
    if (call.services.messages) subCreatePath(pdfPath, *call.services.messages);
    const QString folder = QFileInfo(toNativePath(pdfPath)).absolutePath();
    if (!QFileInfo(folder).isDir()) return QLatin1String("Unable to create the folder ") + folder;
    if (QFileInfo::exists(toNativePath(pdfPath)) && !QFile::remove(toNativePath(pdfPath)))
        return QLatin1String("Unable to replace ") + pdfPath;
    return fnCheckDistillerInput(postScriptPath);
}

// Stores the suite's PDF as it is, under the final name only once it is all there; "" when
// done, else why not. It must have `pages` pages unless that is below 0.
QString storeAsIs(const QString& input, const QString& pdfPath, int pages) {
    const QString target = toNativePath(pdfPath);
    const QString partial = distillerPartialName(target);
    const QString source = toNativePath(input);
    const bool moved = std::rename(QFile::encodeName(source).constData(),
                                   QFile::encodeName(partial).constData()) == 0;
    // Another file system: copied, then removed with the other files of the job.
    if (!moved && !QFile::copy(source, partial)) {
        QFile::remove(partial);
        return QLatin1String("PDF Export failed: unable to write ") + pdfPath;
    }
    // Read back as the distiller's PDF is: a damaged file never reaches the store.
    if (const QString unreadable = fnCheckExportedPdf(partial, pages); !unreadable.isEmpty()) {
        QFile::remove(partial);
        return unreadable;
    }
    // The suite writes its file for its owner alone; the store file gets the mode every store
    // file gets. The data reaches the disk before the name (see finishJob).
    if (!fnGiveNewFileMode(partial).isEmpty() || !fnSyncFileData(partial).isEmpty() ||
        std::rename(QFile::encodeName(partial).constData(),
                    QFile::encodeName(target).constData()) != 0) {
        QFile::remove(partial);
        return QLatin1String("PDF Export failed: unable to write ") + pdfPath;
    }
    return {};
}

}  // namespace

ExportResult fnCreatePDF(ExportCall& call, const PublisherSettings& settings,
                         const QString& postScriptPath, const QString& pdfPath) {
    ExportResult result{pdfPath, false, {}};
    // The pages the suite said it drew into its own PDF. A suite run for this document alone
    // says nothing of them, and nothing else can honestly say how many pages the suite's
    // layout of the document has: its PDF is then stored without a count to meet.
    const QString native = toNativePath(postScriptPath);
    const int suitePages =
        call.officePdfPages->contains(native) ? call.officePdfPages->take(native) : -1;
    clsPDF pdf(call);
    pdf.ShowSpooler = true;
    QString problem;
    const QString jobOptions = jobOptionsFor(call, settings.DISTILLER_FILE, problem);
    // The suite's own PDF needs the distiller only to apply job options.
    const bool asIs = jobOptions.isEmpty() && fnIsPdfFile(postScriptPath);
    if (problem.isEmpty() && !asIs) problem = pdf.creationError();
    if (problem.isEmpty() && !jobOptions.isEmpty() && !fnFileAccessible(jobOptions))
        problem = QLatin1String("The distiller settings file was not found: ") + jobOptions;
    if (problem.isEmpty() && result.outputPath.isEmpty() &&
        settings.FILE_STORE_PATH.trimmed().isEmpty())
        problem = QStringLiteral("No folder for exported files (FILE_STORE_PATH) is set");
    if (!problem.isEmpty()) {
        if (call.services.messages)
            call.services.messages->show(
                QString(), QLatin1String("Error occurred while processing file.") + problem);
        result.reason = problem;
        removeFile(postScriptPath);
        return result;
    }
    if (result.outputPath.isEmpty())
        result.outputPath = defaultPdfPath(call, settings, postScriptPath);
    pdf.Complete = false;
    QString cannotRun = prepareJob(call, postScriptPath, result.outputPath);
    if (cannotRun.isEmpty() && asIs)
        cannotRun = storeAsIs(postScriptPath, result.outputPath, suitePages);
    else if (cannotRun.isEmpty())
        pdf.FileToPDF(postScriptPath, result.outputPath, jobOptions);
    if (call.warmDistiller && call.services.reporter) {
        const QString notice = call.warmDistiller->takeFallbackNotice();
        if (!notice.isEmpty())
            call.services.reporter->subDisplayProgress(notice, nullptr, QStringLiteral("LABEL"),
                                                       false);
    }
    result.reason = cannotRun.isEmpty() ? pdf.failure() : cannotRun;
    result.ok = result.reason.isEmpty() && fnFileAccessible(result.outputPath, call.services.pump);
    removeFile(postScriptPath);
    return result;
}

}  // namespace vpub
