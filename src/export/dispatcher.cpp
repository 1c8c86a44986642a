#include "export/dispatcher.h"

#include <fcntl.h>
#include <unistd.h>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "config/file_types.h"
#include "config/path_maps.h"
#include "export/export_context.h"
#include "export/path_text.h"
#include "export/routes.h"
#include "platform/files.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "reporting/reporter.h"

namespace vpub {

namespace {

// The parts of the input path the routes need.
struct Source {
    QString path, folder, fileName, stem, extension;
};

// A path for the exported file in the store folder, or "" (and `errorText` set) when there is
// no store folder or the document's name leaves no usable file name.
QString storePath(const PublisherSettings& settings, const PathMapList& pathMaps,
                  const Source& source, const QString& extension, QString& errorText) {
    if (settings.FILE_STORE_PATH.trimmed().isEmpty()) {
        errorText = QStringLiteral("No folder for exported files (FILE_STORE_PATH) is set");
        return {};
    }
    const LocalPath store = fnLocalPath(settings.FILE_STORE_PATH, pathMaps);
    if (!store.ok()) {
        errorText = store.problem;
        return {};
    }
    const QString name = fnStoreFileName(source.stem, extension);
    if (name.isEmpty()) {
        errorText = QLatin1String("No file name can be made for ") + source.path;
        return {};
    }
    return joinPath(store.path, name);
}

// False (and `errorText` set) when the store file must not be written.
bool storeMayTake(ExportContext& context, const QString& path, QString& errorText) {
    const QString refusal = context.storeGuard ? context.storeGuard(path) : QString();
    if (refusal.isEmpty()) return true;
    errorText = refusal;
    return false;
}

void exportThroughDistiller(ExportContext& context, const Source& source, const QString& workFolder,
                            QString& outputPath, const PublisherSettings& settings, bool& ok,
                            ProgressTarget* progress, QString& errorText) {
    ExportRoutes& routes = fnRoutes(context);
    const QString postScript =
        joinPath(toNativePath(workFolder), source.stem + QLatin1String(".ps"));
    if (QFileInfo::exists(postScript)) QFile::remove(postScript);
    const std::optional<OfficeKind> kind = fnOfficeKind(source.extension);
    if (!kind) {
        errorText = QLatin1String("The Office route (DISTILLER) cannot export ") +
                    (source.extension.isEmpty() ? QStringLiteral("files without an extension")
                                                : source.extension + QLatin1String(" files")) +
                    QLatin1String(": it prints ") + fnOfficeExtensions().join(QLatin1Char(' '));
        return;
    }
    const QString pdf =
        storePath(settings, context.pathMaps, source, QStringLiteral(".PDF"), errorText);
    if (pdf.isEmpty() || !storeMayTake(context, pdf, errorText)) return;
    QString why;
    if (*kind == OfficeKind::Word)
        ok = routes.printWord(context, source.path, postScript, settings, progress, &why);
    else if (*kind == OfficeKind::Presentation)
        ok = routes.printPresentation(context, source.path, postScript, settings, progress, &why);
    else
        routes.printExcel(context, source.path, postScript, settings, ok, &why);
    if (!ok) {
        if (!why.isEmpty()) errorText = why;
        return;
    }
    outputPath = pdf;
    routes.createPdf(context, settings, postScript, outputPath, ok, errorText);
}

// Creates the folder that is to receive `path`; false (and `errorText` set) when it cannot.
bool makeFolderFor(ExportContext& context, const QString& path, QString& errorText) {
    const QString folder = QFileInfo(toNativePath(path)).absolutePath();
    if (!QFileInfo(folder).isDir() && context.services.messages)
        subCreatePath(toNativePath(path), *context.services.messages);
    if (QFileInfo(folder).isDir()) return true;
    errorText = QLatin1String("Unable to create the folder ") + folder;
    return false;
}

void exportThroughConverter(ExportContext& context, const Source& source, const QString& exportExt,
                            QString& outputPath, const PublisherSettings& settings, bool& ok,
                            const QString& jobPrefix, QString& errorText) {
    ExportRoutes& routes = fnRoutes(context);
    const std::int32_t rotation = routes.viewRotation(context, source.path);
    if (outputPath.isEmpty()) {
        outputPath = storePath(settings, context.pathMaps, source, exportExt, errorText);
        if (outputPath.isEmpty()) return;
    }
    if (!storeMayTake(context, outputPath, errorText)) return;
    if (!makeFolderFor(context, outputPath, errorText)) return;
    if (fnFileAccessible(source.path, context.services.pump))
        routes.runConverter(context, source.path, outputPath, QStringLiteral("Auto"), settings,
                            errorText, jobPrefix, rotation);
    else
        errorText = QDate::currentDate().toString(QStringLiteral("ddMMyy")) + QLatin1Char('-') +
                    source.path + QLatin1String(" Input file deosnt exist");
    ok = fnFileAccessible(outputPath, context.services.pump) && errorText.isEmpty();
}

// Why a document has no route: its row names another utility, or it has no row.
QString unsupportedReason(const FileTypeRule* rule, const QString& extension) {
    const QString text = QStringLiteral("Export Style Not Supported: ");
    if (rule)
        return text + QLatin1String("the export utility ") + rule->ExportUtility +
               QLatin1String(" of ") + rule->FileExt;
    return text + QLatin1String("VpubExt.Ini has no row for ") +
           (extension.isEmpty() ? QStringLiteral("files without an extension") : extension);
}

void exportByFileType(ExportContext& context, const Source& source, const QString& workFolder,
                      const FileTypeList& fileTypes, QString& outputPath,
                      const PublisherSettings& settings, bool& ok, const QString& jobPrefix,
                      ProgressTarget* progress, QString& errorText) {
    const int row = fnFindFileType(source.extension, fileTypes);
    const FileTypeRule rule = row > 0 ? fileTypes[row - 1] : FileTypeRule{};
    const QString utility = rule.ExportUtility.toUpper();
    if (utility == QLatin1String("DISTILLER")) {
        exportThroughDistiller(context, source, workFolder, outputPath, settings, ok, progress,
                               errorText);
    } else if (utility == QLatin1String("ZUZAVIZAR")) {
        exportThroughConverter(context, source, rule.ExportExt, outputPath, settings, ok, jobPrefix,
                               errorText);
    } else {
        if (context.services.messages)
            context.services.messages->show(QString(), QStringLiteral("Export Style Not Supported"),
                                            MsgIcon::Critical, MsgButtons::Ok);
        // The progress output says why too: the message alone never reaches a run's log.
        errorText = unsupportedReason(row > 0 ? &rule : nullptr, source.extension);
    }
}

void showOutcome(ExportContext& context, const QString& outputPath, bool ok,
                 ProgressTarget* progress, const QString& passedIn, QString& errorText) {
    Reporter* reporter = context.services.reporter;
    if (!reporter || !reporter->blnInteractive) return;
    if (ok) {
        reporter->subDisplayProgress(outputPath + QLatin1String(" exported successfully"), progress,
                                     QStringLiteral("LABEL"), false);
    } else {
        // The reason a step gave is shown before it gives way to "Export Failed".
        if (!errorText.isEmpty() && errorText != passedIn)
            reporter->subDisplayProgress(errorText, progress, QStringLiteral("LABEL"), true);
        errorText = QStringLiteral("Export Failed");
        reporter->subDisplayProgress(outputPath + QLatin1String(" export failed"), progress,
                                     QStringLiteral("LABEL"), true);
    }
}

}  // namespace

void fnExportDocument(ExportContext& context, const QString& inputPath, const QString& workFolder,
                      const FileTypeList& fileTypes, QString& outputPath,
                      const PublisherSettings& settings, bool& ok, const QString& jobPrefix,
                      ProgressTarget* progress, QString& errorText) {
    ok = false;
    const QString passedIn = errorText;
    // A path stored on Windows is opened where VpubPaths.Ini puts it, letter case ignored.
    const LocalPath local = fnLocalPath(inputPath, context.pathMaps);
    if (!local.ok()) {
        errorText = local.problem;
    } else if (!fnFileAccessible(local.path, context.services.pump)) {
        errorText = QStringLiteral("Input File Does not Exist");
    } else if (::faccessat(AT_FDCWD, QFile::encodeName(toNativePath(local.path)).constData(), R_OK,
                           AT_EACCESS) != 0) {
        // The source is read as it is: its mode is never changed to make it readable.
        errorText = QLatin1String("Input file cannot be read: ") + local.path +
                    QLatin1String(" (") + QString::fromLocal8Bit(std::strerror(errno)) +
                    QLatin1Char(')');
    } else {
        Source source{local.path, {}, {}, {}, {}};
        subSplitPath(local.path, source.folder, source.fileName, source.stem, source.extension);
        exportByFileType(context, source, workFolder, fileTypes, outputPath, settings, ok,
                         jobPrefix, progress, errorText);
    }
    showOutcome(context, outputPath, ok, progress, passedIn, errorText);
}

void fnRemoveLeftoverStoreFiles(const PublisherSettings& settings, const PathMapList& pathMaps) {
    if (settings.FILE_STORE_PATH.trimmed().isEmpty()) return;
    const LocalPath store = fnLocalPath(settings.FILE_STORE_PATH, pathMaps);
    if (!store.ok() || !QFileInfo(store.path).isDir()) return;
    for (const char* tag : {"zuzavizar", "vpub"})
        removeOrphanedPartialFiles(store.path, QLatin1String(tag));
}

}  // namespace vpub
