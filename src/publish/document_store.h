#pragma once

#include <QString>
#include <stdexcept>

namespace vpub {

struct DocumentRecord;

// Thrown by ReadRdb when a request names a source database (DBSOURCE) that the data set does
// not have, so that the request is reported instead of looking like a missing document.
class UnknownDocumentDatabase : public std::runtime_error {
public:
    explicit UnknownDocumentDatabase(const QString& name)
        : std::runtime_error("unknown source database: " + name.toStdString()), name(name) {}
    QString name;
};

// Where the run reads documents and marks them: NEWMAIN and HISTORY of the data set's databases.
class DocumentStore {
public:
    virtual ~DocumentStore() = default;
    // Reads the document; `dbSource` comes back normalised. False when it is not found; throws
    // UnknownDocumentDatabase when `dbSource` names no database of the data set.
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
