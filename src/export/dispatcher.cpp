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
QString storePath(const PublisherSettings& settings, const Source& source, const QString& extension,
                  QString& errorText) {
    if (settings.FILE_STORE_PATH.trimmed().isEmpty()) {
        errorText = QStringLiteral("No folder for exported files (FILE_STORE_PATH) is set");
        return {};
    }
    const QString name = fnStoreFileName(source.stem, extension);
    if (name.isEmpty()) {
        errorText = QLatin1String("No file name can be made for ") + source.path;
        return {};
    }
    return joinPath(toNativePath(settings.FILE_STORE_PATH), name);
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
    const QString kind = source.extension.toUpper();
    const bool word = kind == QLatin1String(".DOC") || kind == QLatin1String(".RTF");
    if (!word && kind != QLatin1String(".XLS")) return;  // no Office route: nothing is exported
    const QString pdf = storePath(settings, source, QStringLiteral(".PDF"), errorText);
    if (pdf.isEmpty() || !storeMayTake(context, pdf, errorText)) return;
    QString why;
    if (word)
        ok = routes.printWord(context, source.path, postScript, settings, progress, &why);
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
        outputPath = storePath(settings, source, exportExt, errorText);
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
    } else if (context.services.messages) {
        context.services.messages->show(QString(), QStringLiteral("Export Style Not Supported"),
                                        MsgIcon::Critical, MsgButtons::Ok);
    }
}

void showOutcome(ExportContext& context, const QString& outputPath, bool ok,
                 ProgressTarget* progress, QString& errorText) {
    Reporter* reporter = context.services.reporter;
    if (!reporter || !reporter->blnInteractive) return;
    if (ok) {
        reporter->subDisplayProgress(outputPath + QLatin1String(" exported successfully"), progress,
                                     QStringLiteral("LABEL"), false);
    } else {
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
    if (!fnFileAccessible(inputPath, context.services.pump)) {
        errorText = QStringLiteral("Input File Does not Exist");
    } else if (::faccessat(AT_FDCWD, QFile::encodeName(toNativePath(inputPath)).constData(), R_OK,
                           AT_EACCESS) != 0) {
        // The source is read as it is: its mode is never changed to make it readable.
        errorText = QLatin1String("Input file cannot be read: ") + inputPath + QLatin1String(" (") +
                    QString::fromLocal8Bit(std::strerror(errno)) + QLatin1Char(')');
    } else {
        Source source{inputPath, {}, {}, {}, {}};
        subSplitPath(inputPath, source.folder, source.fileName, source.stem, source.extension);
        exportByFileType(context, source, workFolder, fileTypes, outputPath, settings, ok,
                         jobPrefix, progress, errorText);
    }
    showOutcome(context, outputPath, ok, progress, errorText);
}

void fnRemoveLeftoverStoreFiles(const PublisherSettings& settings) {
    const QString store = settings.FILE_STORE_PATH.trimmed();
    if (store.isEmpty() || !QFileInfo(toNativePath(store)).isDir()) return;
    for (const char* tag : {"zuzavizar", "vpub"})
        removeOrphanedPartialFiles(toNativePath(store), QLatin1String(tag));
}

}  // namespace vpub
