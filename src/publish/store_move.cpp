#include "publish/store_move.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "database/db_error.h"
#include "export/dispatcher.h"
#include "export/export_context.h"
#include "platform/files.h"
#include "platform/stop_signal.h"
#include "publish/conversion_pipeline.h"
#include "publish/publish_output.h"
#include "publish/publish_run.h"
#include "reporting/reporter.h"

namespace vpub {

StoreMove::StoreMove(const RunContext& context, Connection& publish, ProgressTarget* target)
    : context_(context), publish_(publish), target_(target) {}

// The file may enter the store only when it replaces no file of another document (store files
// are named after the source file, so two documents' files may meet).
QString StoreMove::owner(const PublishRequest& r, const QString& storePath) {
    try {
        return fnStoreFileOwner(publish_, context_.config->settings, r.record, storePath);
    } catch (const DbError& e) {
        return QLatin1String("the owner of store file ") + storePath +
               QLatin1String(" cannot be checked: ") + e.description();
    }
}

QString StoreMove::durable(const QString& path) {
    QString why = fnSyncFileData(path);
    if (why.isEmpty()) why = fnSyncFolderOf(path);
    return why.isEmpty() ? QString()
                         : QLatin1String("The exported file cannot be written to the disk: ") +
                               path + QLatin1String(": ") + why;
}

ExportResult StoreMove::move(PublishRequest& r, ConversionJob& j) {
    Reporter& reporter = *context_.services.reporter;
    MessageService* messages = context_.services.messages;
    // A caller's own export function shows its outcome itself.
    const auto showOutcome = [&](ExportResult& result) {
        if (context_.exportDocument || !context_.exportContext) return;
        ExportCall call(*context_.exportContext);
        call.services = context_.services;
        fnShowExportOutcome(call, result, target_);
    };
    if (!j.storePath.isEmpty()) {
        r.storeClash = owner(r, j.storePath);
        if (!r.storeClash.isEmpty()) {
            // As if refused before converting: only what came before the refusal is shown.
            j.held.replay(reporter, messages, j.linesBeforeStore);
            ConversionPipeline::discard(j);
            ExportResult refused{j.storePath, false, r.storeClash};
            showOutcome(refused);
            return refused;
        }
    }
    j.held.replay(reporter, messages, -1, j.stagingPath, j.storePath);
    ExportResult result = j.result;
    if (!j.stagingPath.isEmpty()) {
        result.outputPath.replace(j.stagingPath, j.storePath);
        result.reason.replace(j.stagingPath, j.storePath);
        // The data goes to the disk before the name: a store file that is replaced must never
        // turn into an empty one under a row that names it.
        if (result.ok && !stopRequested()) {
            if (const QString why = fnSyncFileData(j.stagingPath); !why.isEmpty()) {
                result.ok = false;
                result.reason = QLatin1String("The exported file cannot be written to the disk: ") +
                                j.stagingPath + QLatin1String(": ") + why;
            }
        }
        // A run asked to stop leaves the request pending and the store as it was.
        if (result.ok && !stopRequested() &&
            std::rename(QFile::encodeName(j.stagingPath).constData(),
                        QFile::encodeName(j.storePath).constData()) != 0) {
            result.ok = false;
            result.reason = QLatin1String("The exported file cannot be moved into the store as ") +
                            j.storePath + QLatin1String(": ") +
                            QString::fromLocal8Bit(std::strerror(errno));
        }
        ConversionPipeline::discard(j);
    }
    showOutcome(result);
    return result;
}

}  // namespace vpub
