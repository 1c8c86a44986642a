#pragma once

#include <QDateTime>
#include <QString>

namespace vpub {

class Connection;
class MessageService;
class RecordSet;

// The date value 0: 30 December 1899, 00:00.
QDateTime zeroDate();

// With logId 0 appends the run's LOGEXPORT row, dated `now`, and sets logId to that row's own
// key (1 when the database gave 0); otherwise updates that row. Never reports a failure: logId
// keeps its value.
void subSaveRunLog(Connection& connection, long long exportedCount, long& logId,
                   const QDateTime& requestDate, const QString& requestBy, const QDateTime& now);

// Adds or updates the run's LOGEXPORTDETAIL row for one document. A failing step shows
// "subSavePubLogDetail:" + the description and the next step still runs; a value too long for
// its column is skipped without a message.
void subSavePubLogDetail(Connection& connection, long logId, const QString& documentNumber,
                         const QString& sheetNumber, const QString& fileFormat,
                         const QString& exportType, bool zipped, bool exported,
                         MessageService& messages);

// The text cut to the defined size of a text column of the record set (unchanged when the
// column has no size).
QString cutToColumnSize(const RecordSet& rs, const QString& column, const QString& text);

// Appends one LOGERRORS row (the text cut to the column's size). Throws DbError on failure.
void subSaveErrorLog(Connection& connection, long logId, const QString& text);

}  // namespace vpub
