/*
 * Exports one document by the route that its file type names. The input path is mapped to a local
 * one, checked and split, and the row for its extension then picks either the Office route, which
 * prints and makes a PDF, or the external converter. Both routes ask the call's store guard before
 * they write and let its staging hook choose the name written under. The steps themselves come
 * from the ExportRoutes of the call. Failures travel back as the reason in an ExportResult, which
 * fnExportDocument also shows and fnExportDocumentUnshown leaves to its caller.
 */
#include "export/dispatcher.h"

#include <fcntl.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "config/file_types.h"
#include "config/path_maps.h"
#include "export/export_context.h"
#include "export/office_print.h"
#include "export/path_text.h"
#include "export/routes.h"
#include "platform/files.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/system_env.h"
#include "reporting/reporter.h"

namespace vpub {

namespace {

// The parts of the input path the routes need.
struct Source {
    // path is the local path after mapping; subSplitPath fills the other four from it. The order
    // matters, as the struct is initialised by position.
    QString path, folder, fileName, stem, extension;
};

// The exported file's path in the store folder; not ok (with the reason) when there is no
// store folder, it is a path no row of VpubPaths.Ini maps, or the document's name leaves no
// usable file name.
ExportResult storePath(const PublisherSettings& settings, const PathMapList& pathMaps,
                       const Source& source, const QString& extension) {
    // A setting of nothing but blanks counts as not set.
    if (settings.FILE_STORE_PATH.trimmed().isEmpty())
        return {{}, false, QStringLiteral("No folder for exported files (FILE_STORE_PATH) is set")};
    const LocalPath store = fnLocalPath(settings.FILE_STORE_PATH, pathMaps);
    if (!store.ok()) return {{}, false, store.problem};
    const QString name = fnStoreFileName(source.stem, extension);
    if (name.isEmpty())
        return {{}, false, QLatin1String("No file name can be made for ") + source.path};
    // ok means here that a path could be made. Nothing has been written yet, so a caller must not
    // pass this result on as a finished export.
    return {joinPath(store.path, name), true, {}};
}

// "" when the store file may be written, else why not.
QString storeRefusal(ExportCall& call, const QString& path) {
    // The guard is optional; without one every path is accepted.
    return call.storeGuard ? call.storeGuard(path) : QString();
}

// The name a file bound for `storePath` is written under.
QString writtenName(ExportCall& call, const QString& storePath) {
    // Without a staging hook the file is written straight to its place in the store. The guard is
    // asked about the store path, never about the staged name.
    return call.stageStoreFile ? call.stageStoreFile(storePath) : storePath;
}

// Prints the document through its Office program into the work folder and has createPdf turn that
// into the PDF. The PDF is bound for the store folder even when outputPath is given: outputPath
// serves here only to label a failure.
ExportResult exportThroughDistiller(ExportCall& call, const Source& source,
                                    const QString& workFolder, const QString& outputPath,
                                    const PublisherSettings& settings, ProgressTarget* progress) {
    ExportRoutes& routes = fnRoutes(call);
    // The suite's own PDF, or the printed PostScript, that the distiller takes.
    const QString postScript =
        joinPath(toNativePath(workFolder),
                 source.stem +
                     (fnOfficeExportsPdf(settings) ? QLatin1String(".pdf") : QLatin1String(".ps")));
    // A file of the same stem left from an earlier run could otherwise pass for this run's print.
    if (QFileInfo::exists(postScript)) QFile::remove(postScript);
    // The file-type table may send an extension here that no Office program prints; the reason
    // then lists those that can be printed.
    const std::optional<OfficeKind> kind = fnOfficeKind(source.extension);
    if (!kind)
        return {outputPath, false,
                QLatin1String("The Office route (DISTILLER) cannot export ") +
                    (source.extension.isEmpty() ? QStringLiteral("files without an extension")
                                                : source.extension + QLatin1String(" files")) +
                    QLatin1String(": it prints ") + fnOfficeExtensions().join(QLatin1Char(' '))};
    // The target and the guard are settled before Office is started, so a document that may not be
    // stored costs no printing.
    const ExportResult pdf = storePath(settings, call.pathMaps(), source, QStringLiteral(".PDF"));
    if (!pdf.ok) return {outputPath, false, pdf.reason};
    const QString refusal = storeRefusal(call, pdf.outputPath);
    if (!refusal.isEmpty()) return {outputPath, false, refusal};
    ExportResult printed;
    if (*kind == OfficeKind::Word)
        printed = routes.printWord(call, source.path, postScript, settings, progress);
    else if (*kind == OfficeKind::Presentation)
        printed = routes.printPresentation(call, source.path, postScript, settings, progress);
    else
        printed = routes.printExcel(call, source.path, postScript, settings);
    // The print step's reason is passed on, but under the caller's outputPath.
    if (!printed.ok) return {outputPath, false, printed.reason};
    return routes.createPdf(call, settings, postScript, writtenName(call, pdf.outputPath));
}

// Creates the folder that is to receive `path`; "" when it is there, else the reason.
QString makeFolderFor(ExportCall& call, const QString& path) {
    // Works from the absolute path of the file's parent, so a relative path is judged against the
    // current folder.
    const QString folder = QFileInfo(toNativePath(path)).absolutePath();
    // subCreatePath is given the path of the file, not of the folder. It needs the message
    // service; without one a missing folder is not created and is reported below.
    if (!QFileInfo(folder).isDir() && call.services.messages)
        subCreatePath(toNativePath(path), *call.services.messages);
    // The folder is looked at again instead of relying on the call above, so success means that it
    // is really there.
    if (QFileInfo(folder).isDir()) return {};
    return QLatin1String("Unable to create the folder ") + folder;
}

// Converts the source to outputPath, or to a name in the store folder when outputPath is empty.
// The guard, the folder check and the staged name apply in both cases.
ExportResult exportThroughConverter(ExportCall& call, const Source& source,
                                    const QString& exportExt, const QString& outputPath,
                                    const PublisherSettings& settings, const QString& jobPrefix,
                                    ProgressTarget* progress) {
    ExportRoutes& routes = fnRoutes(call);
    // Looked up by the path of the source, before the output name is known.
    const std::int32_t rotation = routes.viewRotation(call, source.path);
    ExportResult result{outputPath, false, {}};
    if (result.outputPath.isEmpty()) {
        result = storePath(settings, call.pathMaps(), source, exportExt);
        if (!result.ok) return result;
        // storePath set ok for having made a path. It is taken back because the early return below
        // would otherwise report a refused document as exported.
        result.ok = false;
    }
    // An empty reason means "go on" from here: the folder is made only if the guard had no
    // objection, and either text ends the export.
    result.reason = storeRefusal(call, result.outputPath);
    if (result.reason.isEmpty()) result.reason = makeFolderFor(call, result.outputPath);
    if (!result.reason.isEmpty()) return result;
    // From here the result names the file that is really written, which may be a staged one. The
    // folder was made for the store path before this change.
    result.outputPath = writtenName(call, result.outputPath);
    // The source was checked before the route was chosen, but it may have gone since, for instance
    // from a network folder.
    if (fnFileAccessible(source.path, call.services.pump)) {
        const ExportResult converted =
            routes.runConverter(call, source.path, result.outputPath, QStringLiteral("Auto"),
                                settings, jobPrefix, rotation);
        // Only the reason and the notes are taken over; the converter's own ok is not, as ok is
        // worked out below.
        result.reason = converted.reason;
        // A page published without its text layer says why, as its own progress line.
        if (call.services.reporter)
            for (const QString& note : converted.notes)
                call.services.reporter->subDisplayProgress(note, progress, QStringLiteral("LABEL"),
                                                           false);
        result.notes = converted.notes;
    } else
        result.reason = localNow(call.services.system).toString(QStringLiteral("ddMMyy")) +
                        QLatin1Char('-') + source.path + QLatin1String(" Input file deosnt exist");
    // Both tests are needed: a file from an earlier export may be there although this run failed,
    // and a run without a complaint may have left no file.
    result.ok = fnFileAccessible(result.outputPath, call.services.pump) && result.reason.isEmpty();
    return result;
}

// Why a document has no route: its row names another utility, or it has no row.
QString unsupportedReason(const FileTypeRule* rule, const QString& extension) {
    // With a row for ".XYZ" that names the utility "FOO" the text ends in "the export utility FOO
    // of .XYZ".
    const QString text = QStringLiteral("Export Style Not Supported: ");
    if (rule)
        return text + QLatin1String("the export utility ") + rule->ExportUtility +
               QLatin1String(" of ") + rule->FileExt;
    // No row was found, so the extension itself is named, or its absence.
    return text + QLatin1String("VpubExt.Ini has no row for ") +
           (extension.isEmpty() ? QStringLiteral("files without an extension") : extension);
}

// Looks up the extension's row and hands the document to the route named there. The work folder
// matters to the Office route alone, the job prefix and the row's ExportExt to the converter
// alone.
ExportResult exportByFileType(ExportCall& call, const Source& source, const QString& workFolder,
                              const FileTypeList& fileTypes, const QString& outputPath,
                              const PublisherSettings& settings, const QString& jobPrefix,
                              ProgressTarget* progress) {
    // Rows count from 1, and 0 or less means that none was found: row 3 is fileTypes[2].
    const int row = fnFindFileType(source.extension, fileTypes);
    const FileTypeRule rule = row > 0 ? fileTypes[row - 1] : FileTypeRule{};
    // Upper case on this side makes the utility's letter case in the table irrelevant.
    const QString utility = rule.ExportUtility.toUpper();
    if (utility == QLatin1String("DISTILLER"))
        return exportThroughDistiller(call, source, workFolder, outputPath, settings, progress);
    if (utility == QLatin1String("ZUZAVIZAR"))
        return exportThroughConverter(call, source, rule.ExportExt, outputPath, settings, jobPrefix,
                                      progress);
    // Shown only when there is a message service; the returned reason does not depend on it.
    if (call.services.messages)
        call.services.messages->show(QString(), QStringLiteral("Export Style Not Supported"),
                                     MsgIcon::Critical, MsgButtons::Ok);
    // The progress output says why too: the message alone never reaches a run's log.
    return {outputPath, false, unsupportedReason(row > 0 ? &rule : nullptr, source.extension)};
}

}  // namespace

// Tells the route from the name alone, without touching the file. It repeats the lookup and
// comparison of exportByFileType, so a change to one has to be made in the other.
bool fnExportsThroughOffice(const QString& inputPath, const FileTypeList& fileTypes) {
    QString folder, fileName, stem, extension;
    subSplitPath(inputPath, folder, fileName, stem, extension);
    const int row = fnFindFileType(extension, fileTypes);
    return row > 0 && fileTypes[row - 1].ExportUtility.toUpper() == QLatin1String("DISTILLER");
}

// Shows how an export ended and, on failure, changes the result as well: the detailed reason is
// replaced by "Export Failed".
void fnShowExportOutcome(ExportCall& call, ExportResult& result, ProgressTarget* progress) {
    Reporter* reporter = call.services.reporter;
    // Without an interactive reporter nothing is shown and the result keeps its detailed reason.
    if (!reporter || !reporter->blnInteractive) return;
    if (result.ok) {
        reporter->subDisplayProgress(result.outputPath + QLatin1String(" exported successfully"),
                                     progress, QStringLiteral("LABEL"), false);
    } else {
        // The reason a step gave is shown before it gives way to "Export Failed".
        if (!result.reason.isEmpty())
            reporter->subDisplayProgress(result.reason, progress, QStringLiteral("LABEL"), true);
        // Must come after the reason has been displayed, since the detail is lost here.
        result.reason = QStringLiteral("Export Failed");
        reporter->subDisplayProgress(result.outputPath + QLatin1String(" export failed"), progress,
                                     QStringLiteral("LABEL"), true);
    }
}

// Checks the input in order, mapping first, then existence, then read permission for the effective
// user, and only then picks a route. Each check has its own reason, and the first that fails ends
// the export. Nothing is shown about the outcome, so the caller still has the detailed reason.
ExportResult fnExportDocumentUnshown(ExportCall& call, const QString& inputPath,
                                     const QString& workFolder, const FileTypeList& fileTypes,
                                     const QString& outputPath, const PublisherSettings& settings,
                                     const QString& jobPrefix, ProgressTarget* progress) {
    // Starts as a failure, so each check below has to set just its reason.
    ExportResult result{outputPath, false, {}};
    // A path stored on Windows is opened where VpubPaths.Ini puts it, letter case ignored.
    const LocalPath local = fnLocalPath(inputPath, call.pathMaps());
    if (!local.ok()) {
        result.reason = local.problem;
    } else if (!fnFileAccessible(local.path, call.services.pump)) {
        result.reason = QStringLiteral("Input File Does not Exist");
    } else if (::faccessat(AT_FDCWD, QFile::encodeName(toNativePath(local.path)).constData(), R_OK,
                           AT_EACCESS) != 0) {
        // The source is read as it is: its mode is never changed to make it readable.
        result.reason = QLatin1String("Input file cannot be read: ") + local.path +
                        QLatin1String(" (") + QString::fromLocal8Bit(std::strerror(errno)) +
                        QLatin1Char(')');
    } else {
        // The mapped path is used from here on, not inputPath; the empty parts are filled by the
        // next call.
        Source source{local.path, {}, {}, {}, {}};
        subSplitPath(local.path, source.folder, source.fileName, source.stem, source.extension);
        result = exportByFileType(call, source, workFolder, fileTypes, outputPath, settings,
                                  jobPrefix, progress);
    }
    return result;
}

// The same export with its outcome shown. After a failure under an interactive reporter the
// returned reason is the general one; a caller that needs the detail uses fnExportDocumentUnshown.
ExportResult fnExportDocument(ExportCall& call, const QString& inputPath, const QString& workFolder,
                              const FileTypeList& fileTypes, const QString& outputPath,
                              const PublisherSettings& settings, const QString& jobPrefix,
                              ProgressTarget* progress) {
    ExportResult result = fnExportDocumentUnshown(call, inputPath, workFolder, fileTypes,
                                                  outputPath, settings, jobPrefix, progress);
    fnShowExportOutcome(call, result, progress);
    return result;
}

// Clears partial files that interrupted runs left in the store folder. A store that is not set,
// not mapped or not there is passed over silently, as there is nothing to clear.
void fnRemoveLeftoverStoreFiles(const PublisherSettings& settings, const PathMapList& pathMaps) {
    if (settings.FILE_STORE_PATH.trimmed().isEmpty()) return;
    const LocalPath store = fnLocalPath(settings.FILE_STORE_PATH, pathMaps);
    if (!store.ok() || !QFileInfo(store.path).isDir()) return;
    // "zuzavizar" is the tag that fnExport also clears after a converter was stopped or crashed;
    // here it catches what was left when the publisher itself ended too early to do so.
    for (const char* tag : {"zuzavizar", "vpub"})
        removeOrphanedPartialFiles(store.path, QLatin1String(tag));
}

}  // namespace vpub
