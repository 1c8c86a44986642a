#pragma once

#include <QString>

namespace vpub {

struct DocumentRecord;

// Where the run reads documents and marks them: NEWMAIN and HISTORY of the data set's databases.
class DocumentStore {
public:
    virtual ~DocumentStore() = default;
    // Reads the document; `dbSource` comes back normalised. False when it is not found.
    virtual bool ReadRdb(const QString& documentNumber, const QString& sheetNumber,
                         QString& dbSource, DocumentRecord& record) = 0;
    // The REASON of the document's latest revision, "" when there is none or on failure.
    virtual QString fnRevisionReason(const QString& documentNumber, const QString& sheetNumber,
                                     const QString& dbSource) = 0;
    // Writes one column of the document's NEWMAIN row; false when the row is not found.
    // Failures are thrown to the caller.
    virtual bool subUpdateDocField(const QString& documentNumber, const QString& sheetNumber,
                                   const QString& dbSource, const QString& column,
                                   const QString& value) = 0;
};

}  // namespace vpub
