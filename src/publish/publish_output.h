#pragma once

#include <QDateTime>
#include <QString>

#include "config/records.h"

namespace vpub {

class Connection;
class DocumentStore;
class MessageService;
struct DocumentRecord;

struct PublishRowRequest {
    const DocumentRecord* record = nullptr;
    bool unpublish = false;
    QString exportedPath;  // empty when unpublishing
    QString boid;
    QString requestDocumentNumber;  // used when unpublishing
    long logId = 0;
    QDateTime publishedAt;  // the time of publishing: the date columns and STATUSDATE
};

// Writes (or withdraws) the document's row in the publish table through the field mapping.
// Returns true when the row was saved or there was nothing to withdraw. On any failure nothing
// of the row is saved, a LOGERRORS row is written and false is returned; when that error row
// cannot be written either, the DbError goes to the caller.
// Whether a file written to `storePath` would replace one that belongs to another document:
// "" when no publish row of a document other than `record`'s (another document number or
// sheet) names that path in PUBLISHDB_EXPORT_FILENAME_FIELD, else the reason, naming that
// document. Without a file-name column nothing can be told and the answer is "". Failures
// of the look-up go to the caller.
QString fnStoreFileOwner(Connection& publish, const PublisherSettings& settings,
                         const DocumentRecord& record, const QString& storePath);

bool subPutPublishValues(Connection& publish, const PublisherSettings& settings,
                         const FieldMapList& fieldMaps, const PublishRowRequest& request,
                         DocumentStore& documents, MessageService& messages);

}  // namespace vpub
