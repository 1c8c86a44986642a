#include "export/dispatcher.h"

#include <sys/stat.h>
#include <QFile>
#include <QFileInfo>

#include "config/file_types.h"
#include "export/export_context.h"
#include "export/path_text.h"
#include "export/routes.h"
#include "platform/files.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/system_env.h"
#include "reporting/reporter.h"

namespace vpub {

namespace {

// Makes the input file readable for the export and puts its mode back afterwards.
class PermissionGuard {
public:
    explicit PermissionGuard(const QString& path) : path_(QFile::encodeName(toNativePath(path))) {
        struct stat st {};
        if (::stat(path_.constData(), &st) != 0) return;
        saved_ = st.st_mode & 07777;
        changed_ = !(saved_ & S_IRUSR) && ::chmod(path_.constData(), saved_ | S_IRUSR) == 0;
    }
    ~PermissionGuard() {
        if (changed_) ::chmod(path_.constData(), saved_);
    }
    PermissionGuard(const PermissionGuard&) = delete;
    PermissionGuard& operator=(const PermissionGuard&) = delete;

private:
    QByteArray path_;
    mode_t saved_ = 0;
    bool changed_ = false;
};

// The parts of the input path the routes need.
struct Source {
    QString path, folder, fileName, stem, extension;
};

// The exported file's path in the store folder; not ok (with the reason) when there is no
// store folder or the document's name leaves no usable file name.
ExportResult storePath(const PublisherSettings& settings, const Source& source,
                       const QString& extension) {
    if (settings.FILE_STORE_PATH.trimmed().isEmpty())
        return {{}, false, QStringLiteral("No folder for exported files (FILE_STORE_PATH) is set")};
    const QString name = fnStoreFileName(source.stem, extension);
    if (name.isEmpty())
        return {{}, false, QLatin1String("No file name can be made for ") + source.path};
    return {joinPath(toNativePath(settings.FILE_STORE_PATH), name), true, {}};
}

ExportResult exportThroughDistiller(ExportContext& context, const Source& source,
                                    const QString& workFolder, const QString& outputPath,
                                    const PublisherSettings& settings, ProgressTarget* progress) {
    ExportRoutes& routes = fnRoutes(context);
    const QString postScript =
        joinPath(toNativePath(workFolder), source.stem + QLatin1String(".ps"));
    if (QFileInfo::exists(postScript)) QFile::remove(postScript);
    const QString kind = source.extension.toUpper();
    const bool word = kind == QLatin1String(".DOC") || kind == QLatin1String(".RTF");
    if (!word && kind != QLatin1String(".XLS")) return {outputPath, false, {}};  // no Office route
    const ExportResult pdf = storePath(settings, source, QStringLiteral(".PDF"));
    if (!pdf.ok) return {outputPath, false, pdf.reason};
    const ExportResult printed =
        word ? routes.printWord(context, source.path, postScript, settings, progress)
             : routes.printExcel(context, source.path, postScript, settings);
    if (!printed.ok) return {outputPath, false, printed.reason};
    return routes.createPdf(context, settings, postScript, pdf.outputPath);
}

// Creates the folder that is to receive `path`; "" when it is there, else the reason.
QString makeFolderFor(ExportContext& context, const QString& path) {
    const QString folder = QFileInfo(toNativePath(path)).absolutePath();
    if (!QFileInfo(folder).isDir() && context.services.messages)
        subCreatePath(toNativePath(path), *context.services.messages);
    if (QFileInfo(folder).isDir()) return {};
    return QLatin1String("Unable to create the folder ") + folder;
}

ExportResult exportThroughConverter(ExportContext& context, const Source& source,
                                    const QString& exportExt, const QString& outputPath,
                                    const PublisherSettings& settings, const QString& jobPrefix) {
    ExportRoutes& routes = fnRoutes(context);
    const std::int32_t rotation = routes.viewRotation(context, source.path);
    ExportResult result{outputPath, false, {}};
    if (result.outputPath.isEmpty()) {
        result = storePath(settings, source, exportExt);
        if (!result.ok) return result;
        result.ok = false;
    }
    result.reason = makeFolderFor(context, result.outputPath);
    if (!result.reason.isEmpty()) return result;
    if (fnFileAccessible(source.path, context.services.pump))
        result.reason = routes
                            .runConverter(context, source.path, result.outputPath,
                                          QStringLiteral("Auto"), settings, jobPrefix, rotation)
                            .reason;
    else
        result.reason = localNow(context.services.system).toString(QStringLiteral("ddMMyy")) +
                        QLatin1Char('-') + source.path + QLatin1String(" Input file deosnt exist");
    result.ok =
        fnFileAccessible(result.outputPath, context.services.pump) && result.reason.isEmpty();
    return result;
}

ExportResult exportByFileType(ExportContext& context, const Source& source,
                              const QString& workFolder, const FileTypeList& fileTypes,
                              const QString& outputPath, const PublisherSettings& settings,
                              const QString& jobPrefix, ProgressTarget* progress) {
    const int row = fnFindFileType(source.extension, fileTypes);
    const FileTypeRule rule = row > 0 ? fileTypes[row - 1] : FileTypeRule{};
    const QString utility = rule.ExportUtility.toUpper();
    if (utility == QLatin1String("DISTILLER"))
        return exportThroughDistiller(context, source, workFolder, outputPath, settings, progress);
    if (utility == QLatin1String("ZUZAVIZAR"))
        return exportThroughConverter(context, source, rule.ExportExt, outputPath, settings,
                                      jobPrefix);
    if (context.services.messages)
        context.services.messages->show(QString(), QStringLiteral("Export Style Not Supported"),
                                        MsgIcon::Critical, MsgButtons::Ok);
    return {outputPath, false, {}};
}

void showOutcome(ExportContext& context, ExportResult& result, ProgressTarget* progress) {
    Reporter* reporter = context.services.reporter;
    if (!reporter || !reporter->blnInteractive) return;
    if (result.ok) {
        reporter->subDisplayProgress(result.outputPath + QLatin1String(" exported successfully"),
                                     progress, QStringLiteral("LABEL"), false);
    } else {
        result.reason = QStringLiteral("Export Failed");
        reporter->subDisplayProgress(result.outputPath + QLatin1String(" export failed"), progress,
                                     QStringLiteral("LABEL"), true);
    }
}

}  // namespace

ExportResult fnExportDocument(ExportContext& context, const QString& inputPath,
                              const QString& workFolder, const FileTypeList& fileTypes,
                              const QString& outputPath, const PublisherSettings& settings,
                              const QString& jobPrefix, ProgressTarget* progress) {
    ExportResult result{outputPath, false, {}};
    if (!fnFileAccessible(inputPath, context.services.pump)) {
        result.reason = QStringLiteral("Input File Does not Exist");
    } else {
        const PermissionGuard permissions(inputPath);
        Source source{inputPath, {}, {}, {}, {}};
        subSplitPath(inputPath, source.folder, source.fileName, source.stem, source.extension);
        result = exportByFileType(context, source, workFolder, fileTypes, outputPath, settings,
                                  jobPrefix, progress);
    }
    showOutcome(context, result, progress);
    return result;
}

}  // namespace vpub
