/*
 * Writes one document's row in the publish table, or marks its existing row as withdrawn, and
 * tells whether a store path is already named by another document's row. Rows are found by short
 * document number and sheet: rowKey derives the pair, writeRow finds or adds the row, and
 * applyMapping fills it from the field maps. The row is saved by one update() at the end of
 * writeRow, so an exception before that abandons it. subPutPublishValues turns such exceptions
 * into an error log row and false, while fnStoreFileOwner lets them through.
 */
#include "publish/publish_output.h"

#include <QDateTime>
#include <stdexcept>

#include "database/column_types.h"
#include "database/connection.h"
#include "database/db_error.h"
#include "database/identifiers.h"
#include "database/record_set.h"
#include "publish/document_record.h"
#include "publish/document_store.h"
#include "publish/publish_logs.h"

namespace vpub {

namespace {

struct RowKey {
    QString documentNumber;
    QString sheet;
};

RowKey rowKey(const PublishRowRequest& r) {
    // A withdrawal takes the number from the request, not the record, and passes its last
    // character where publishing passes the revision: "D-100-B" gives "B".
    if (r.unpublish) {
        const QString& n = r.requestDocumentNumber;
        return {fnShortDocNo(n, n.right(1)), r.record->Sheetno};
    }
    return {fnShortDocNo(r.record->Dwgno, r.record->Revdescription), r.record->Sheetno};
}

QString mappedValue(const FieldMap& map, const RecordSet& rs, const PublishRowRequest& r,
                    DocumentStore& documents, MessageService& messages) {
    const QString source = map.SourceField.toUpper();
    const DocumentRecord& doc = *r.record;
    if (source == QLatin1String("SHORTDWGNO")) return fnShortDocNo(doc.Dwgno, doc.Revdescription);
    if (source == QLatin1String("REVREASON"))
        return documents.fnRevisionReason(doc.Dwgno, doc.Sheetno, doc.DBSOURCE);
    QString error;
    QString value = fnGetDocValue(map.SourceField, doc, messages, &error);
    // Throwing abandons the whole row instead of saving it with a gap. toStdString gives UTF-8,
    // which subPutPublishValues decodes again.
    if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
    // With a defined size of 20, a text of 25 characters keeps its first 20; a size of 0 or less
    // cuts nothing.
    const int size = rs.definedSize(map.PublishField);
    if (isTextType(rs.type(map.PublishField)) && size > 0 && value.size() > size)
        value.truncate(size);
    return value;
}

void applyMapping(RecordSet& rs, const FieldMapList& maps, const PublishRowRequest& r,
                  DocumentStore& documents, MessageService& messages) {
    // Maps are applied in list order, so when two fill the same column the later one wins.
    for (const FieldMap& map : maps) {
        // A date column always receives the time of publishing.
        if (rs.type(map.PublishField) == adotype::kDate) {
            rs.setValue(map.PublishField, r.publishedAt);
            continue;
        }
        const QString value = mappedValue(map, rs, r, documents, messages);
        rs.setValue(map.PublishField, value);
        if (fnCleanValue(value).isEmpty() && !map.DefaultValue.isEmpty())
            rs.setValue(map.PublishField, map.DefaultValue);
    }
}

// Returns false when there was no row to withdraw.
bool writeRow(Connection& publish, const PublisherSettings& s, const FieldMapList& maps,
              const PublishRowRequest& r, const RowKey& key, DocumentStore& documents,
              MessageService& messages) {
    RecordSet rs;
    // Only the first matching row is edited. The table name cannot be a bound parameter, so it
    // goes through sqlIdent.
    rs.open(publish,
            QLatin1String("SELECT * FROM ") + sqlIdent(s.PUBLISHDB_TABLE_MAIN) +
                QLatin1String(" WHERE [DOCNO]=? AND [SHEETNO]=?"),
            {key.documentNumber, key.sheet}, CursorType::ForwardOnly, LockType::Optimistic);
    if (rs.eof()) {
        // Nothing to withdraw is not an error: the caller ignores this false and reports success.
        if (r.unpublish) return false;
        // The key is not copied into a new row; DOCNO and SHEETNO must come from the field maps.
        rs.addNew();
    }
    if (r.unpublish) {
        // A withdrawn row stays in the table with its mapped values; only the status, DISPLAY and
        // STATUSDATE change.
        rs.setValue(QStringLiteral("PUBLISHSTATUS"), 3);
    } else {
        applyMapping(rs, maps, r, documents, messages);
        // Set after the mapping, so it overrides a map to the same column. With an empty path the
        // column is left alone.
        if (!s.PUBLISHDB_EXPORT_FILENAME_FIELD.isEmpty() && !r.exportedPath.isEmpty())
            rs.setValue(s.PUBLISHDB_EXPORT_FILENAME_FIELD, r.exportedPath);
        rs.setValue(QStringLiteral("PUBLISHSTATUS"), 1);
        rs.setValue(checkedIdentifier(s.BOID_OUTPUTFIELD), r.boid);
    }
    rs.setValue(QStringLiteral("DISPLAY"), !r.unpublish);
    rs.setValue(QStringLiteral("STATUSDATE"), r.publishedAt);
    rs.update();
    return true;
}

}  // namespace

QString fnStoreFileOwner(Connection& publish, const PublisherSettings& s,
                         const DocumentRecord& record, const QString& storePath) {
    if (s.PUBLISHDB_EXPORT_FILENAME_FIELD.isEmpty()) return {};
    // Derived as rowKey does for publishing, so publishing a document again does not clash with
    // its own row.
    const QString ownNumber = fnShortDocNo(record.Dwgno, record.Revdescription);
    RecordSet rs;
    rs.open(publish,
            QLatin1String("SELECT [DOCNO], [SHEETNO] FROM ") + sqlIdent(s.PUBLISHDB_TABLE_MAIN) +
                QLatin1String(" WHERE ") + sqlIdent(s.PUBLISHDB_EXPORT_FILENAME_FIELD) +
                QLatin1String("=?"),
            {storePath});
    for (; !rs.eof(); rs.moveNext()) {
        const QString number = rs.text(QStringLiteral("DOCNO"));
        const QString sheet = rs.text(QStringLiteral("SHEETNO"));
        if (number != ownNumber || sheet != record.Sheetno)
            return QLatin1String("store file ") + storePath +
                   QLatin1String(" belongs to document ") + number + QLatin1String(" sheet ") +
                   sheet;
    }
    return {};
}

bool subPutPublishValues(Connection& publish, const PublisherSettings& settings,
                         const FieldMapList& fieldMaps, const PublishRowRequest& request,
                         DocumentStore& documents, MessageService& messages) {
    // Declared outside the try so that the error text can name the document; it stays empty when
    // rowKey itself throws.
    QString keyNumber;
    QString why;
    try {
        const RowKey key = rowKey(request);
        keyNumber = key.documentNumber;
        writeRow(publish, settings, fieldMaps, request, key, documents, messages);
        return true;
    } catch (const DbError& e) {
        why = e.description();
    } catch (const std::exception& e) {
        why = QString::fromUtf8(e.what());
    }
    // For number "D-100" and reason "timeout" the logged text is "subSaveErrorLog:D-100-timeout".
    subSaveErrorLog(publish, request.logId,
                    QLatin1String("subSaveErrorLog:") + keyNumber + QLatin1Char('-') + why);
    return false;
}

}  // namespace vpub
