/*
 * Writes run, document and error rows to the log tables through record sets. subSaveRunLog comes
 * first, since it yields the log id that the other two store with their rows; called again with
 * that id, it updates the same run row. Database errors are dropped for the run row, handled step
 * by step for a document row, and passed to the caller for an error row.
 */
#include "publish/publish_logs.h"

#include <functional>

#include "database/connection.h"
#include "database/db_error.h"
#include "database/record_set.h"
#include "platform/message_service.h"

namespace vpub {

// Day zero of the date numbers used by Access and OLE Automation.
QDateTime zeroDate() {
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

// A defined size of 0 or less sets no limit. With a size of 10, a text of 12 characters keeps its
// first 10.
QString cutToColumnSize(const RecordSet& rs, const QString& column, const QString& text) {
    const int size = rs.definedSize(column);
    return size > 0 && text.size() > size ? text.left(size) : text;
}

void subSaveRunLog(Connection& connection, long long exportedCount, long& logId,
                   const QDateTime& requestDate, const QString& requestBy, const QDateTime& now) {
    try {
        RecordSet rs;
        // An id of 0 asks for a new row, and only then is the event date set; later updates leave
        // it alone.
        if (logId == 0) {
            rs.openTable(connection, QStringLiteral("logExport"));
            rs.addNew();
            rs.setValue(QStringLiteral("dEventDate"), now);
        } else {
            rs.open(connection, QStringLiteral("SELECT * FROM [LOGEXPORT] WHERE [IDLOG]=?"),
                    {static_cast<qlonglong>(logId)}, CursorType::Keyset, LockType::Optimistic);
            if (rs.eof()) return;
        }
        rs.setValue(QStringLiteral("nFilesExported"), exportedCount);
        rs.setValue(QStringLiteral("dRequestDate"), requestDate);
        rs.setValue(QStringLiteral("RequestBy"), requestBy);
        rs.update();
        // The key of the row this run wrote: another publisher sharing the database may have
        // appended a higher one in the meantime.
        const long key = static_cast<long>(rs.value(QStringLiteral("IDLOG")).toLongLong());
        // Zero is kept out of logId, because the next call would take it as a request for another
        // row.
        logId = key == 0 ? 1 : key;
    } catch (const DbError&) {
        // The run goes on without its log row; its later rows carry the id it had.
    }
}

void subSavePubLogDetail(Connection& connection, long logId, const QString& documentNumber,
                         const QString& sheetNumber, const QString& fileFormat,
                         const QString& exportType, bool zipped, bool exported,
                         MessageService& messages) {
    RecordSet rs;
    // Each step catches its own DbError, so one failing column does not stop the others. Values
    // too long for their column and multiple-step errors pass in silence; other errors show a
    // message.
    auto step = [&messages](const std::function<void()>& action) {
        try {
            action();
        } catch (const DbError& e) {
            if (e.kind() == DbErrorKind::ValueTooLong || e.number() == dberr::kMultipleStep) return;
            messages.show(QString(), QLatin1String("subSavePubLogDetail:") + e.description());
        }
    };
    step([&] {
        rs.open(
            connection,
            QStringLiteral(
                "SELECT * FROM [LOGEXPORTDETAIL] WHERE [IDLOG]=? AND [DWGNO]=? AND [SHEETNO]=?"),
            {static_cast<qlonglong>(logId), documentNumber.trimmed(), sheetNumber},
            CursorType::Keyset, LockType::Optimistic);
    });
    if (!rs.isOpen()) return;
    step([&] {
        // A row already there for this log id, document and sheet is updated instead of adding a
        // second one.
        if (!rs.eof()) return;
        rs.addNew();
        rs.setValue(QStringLiteral("IDLOG"), static_cast<qlonglong>(logId));
        rs.setValue(QStringLiteral("DWGNO"), documentNumber);
        rs.setValue(QStringLiteral("SHEETNO"), sheetNumber);
    });
    step([&] {
        rs.setValue(QStringLiteral("FILEFORMAT"),
                    cutToColumnSize(rs, QStringLiteral("FILEFORMAT"), fileFormat));
    });
    step([&] { rs.setValue(QStringLiteral("EXPORTTYPE"), exportType); });
    step([&] { rs.setValue(QStringLiteral("BZIPPED"), zipped); });
    step([&] { rs.setValue(QStringLiteral("BEXPORTED"), exported); });
    step([&] { rs.update(); });
}

// Appends a row on each call and catches nothing, so the caller must be ready for a DbError.
void subSaveErrorLog(Connection& connection, long logId, const QString& text) {
    RecordSet rs;
    rs.openTable(connection, QStringLiteral("LOGERRORS"));
    rs.addNew();
    rs.setValue(QStringLiteral("IDLOG"), static_cast<qlonglong>(logId));
    // A long failure text is kept in part rather than losing the whole error row.
    rs.setValue(QStringLiteral("SERROR"), cutToColumnSize(rs, QStringLiteral("SERROR"), text));
    rs.update();
}

}  // namespace vpub
