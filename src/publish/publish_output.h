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
bool subPutPublishValues(Connection& publish, const PublisherSettings& settings,
                         const FieldMapList& fieldMaps, const PublishRowRequest& request,
                         DocumentStore& documents, MessageService& messages);

}  // namespace vpub
