#include "publish/request_lookahead.h"

#include "database/db_error.h"
#include "platform/message_service.h"
#include "platform/stop_signal.h"
#include "publish/conversion_pipeline.h"
#include "publish/document_record.h"
#include "publish/document_store.h"
#include "publish/publish_run.h"
#include "publish/selection_rules.h"

namespace vpub {

QString fnConversionIdentity(const QString& documentNumber, const QString& sheetNumber,
                             const QString& boid, const QString& source) {
    const QChar separator(0x1F);
    return documentNumber + separator + sheetNumber + separator + boid + separator + source;
}

RequestLookahead::RequestLookahead(const RunContext& context, DocumentStore& documents,
                                   Connection& main, const QString& requestSql,
                                   ConversionPipeline& pipeline)
    : context_(context), documents_(documents), pipeline_(pipeline) {
    try {
        // The same walk as the run's own (paged by row locator), so the rows come in its order.
        rows_.open(main, requestSql, {}, CursorType::Dynamic, LockType::Optimistic);
    } catch (const DbError&) {
        ended_ = true;  // the run converts each document at its turn
    }
}

void RequestLookahead::fill() {
    // Enough unconverted work to keep every worker busy while the run waits for the oldest job,
    // which may be a slow one (an Office document among drawings); finished jobs wait for their
    // turn with their files in the store folder, up to a bound. Rows that need no conversion
    // (withdrawals, failures) are read past up to a bound too, so one call stays short.
    const int enough = 2 * pipeline_.workers();
    const int most = 32 * pipeline_.workers();
    for (int read = 0; !ended_ && read < 4 * most && pipeline_.unfinished() < enough &&
                       pipeline_.waiting() < most;
         ++read) {
        if (stopRequested()) return;
        try {
            if (rows_.eof()) {
                ended_ = true;
                return;
            }
            consider();
            rows_.moveNext();
        } catch (const DbError&) {
            ended_ = true;
        }
    }
}

void RequestLookahead::consider() {
    if (rows_.value(QStringLiteral("UNPUB")).toLongLong() != 0) return;
    const QString number = rows_.text(QStringLiteral("DWGNO"));
    const QString sheet = rows_.text(QStringLiteral("SHEETNO"));
    const QString boid = rows_.text(QStringLiteral("BOID"));
    QString dbSource = rows_.text(QStringLiteral("DBSOURCE"));
    DocumentRecord record;
    try {
        if (!documents_.ReadRdb(number, sheet, dbSource, record)) return;
    } catch (const std::exception&) {
        return;
    }
    const PublisherConfig& config = *context_.config;
    if (config.settings.NOMISC && record.title.contains(QLatin1String("MISC"), Qt::CaseInsensitive))
        return;
    SilentMessageService silent;
    try {
        if (!passesSelections(fnCheckSelections(record, config.Selections, silent))) return;
        if (!passesAdditionalSelections(
                fnCheckSelections(record, config.AdditionalSelections, silent),
                config.AdditionalSelections.size(), context_.blnMatchAny))
            return;
    } catch (const std::exception&) {
        return;
    }
    const QString source = trimSpaces(record.FileDesc) + trimSpaces(record.Ext);
    pipeline_.submit(fnConversionIdentity(number, sheet, boid, source), source, boid);
}

}  // namespace vpub
