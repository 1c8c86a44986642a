#pragma once

#include "publish/document_store.h"
#include "reporting/services.h"

namespace vpub {

class DataSetConnections;

// Documents read from and marked in the data set's own databases (NEWMAIN and HISTORY of the
// logical database a request names).
class DataSetDocuments final : public DocumentStore {
public:
    DataSetDocuments(DataSetConnections& connections, const Services& services)
        : connections_(connections), services_(services) {}

    bool ReadRdb(const QString& documentNumber, const QString& sheetNumber, QString& dbSource,
                 DocumentRecord& record) override;
    QString fnRevisionReason(const QString& documentNumber, const QString& sheetNumber,
                             const QString& dbSource) override;
    bool subUpdateDocField(const QString& documentNumber, const QString& sheetNumber,
                           const QString& dbSource, const QString& column,
                           const QString& value) override;

private:
    DataSetConnections& connections_;
    Services services_;
};

// Empty text and "IMPORT" name the main database.
QString normaliseDbSource(const QString& dbSource);

}  // namespace vpub
