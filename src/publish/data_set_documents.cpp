/*
 * Reads document rows and revision reasons from a data set's tables, and writes single columns
 * back to a document's row. A read settles the database name, queries by document and sheet
 * number, then runs a list of column readers that fill a fresh record. finishDocumentRecord
 * applies the rules that span several fields, and only then is the caller's record replaced.
 * Failures differ by operation: a read shows query and column errors in a message box, a reason
 * lookup turns them into empty text, and an update lets them reach the caller.
 */
#include "publish/data_set_documents.h"

#include <functional>
#include <limits>

#include "database/data_set_connections.h"
#include "database/db_error.h"
#include "database/identifiers.h"
#include "database/logical_names.h"
#include "database/record_set.h"
#include "database/table_access.h"
#include "platform/message_service.h"
#include "publish/document_record.h"

namespace vpub {

// The match is exact once blanks are trimmed: " IMPORT " and "   " both become "MAIN", while
// another name, "import" included, comes back trimmed but otherwise as given.
QString normaliseDbSource(const QString& dbSource) {
    const QString db = trimSpaces(dbSource);
    return db.isEmpty() || db == QLatin1String("IMPORT") ? QStringLiteral("MAIN") : db;
}

namespace {

[[noreturn]] void fail(const QString& why) {
    throw DbError(DbErrorKind::TypeMismatch, why);
}

QString trimmedText(const RecordSet& rs, const QString& c) {
    return trimSpaces(rs.text(c));
}

// Converts through text, so numeric and textual columns take the same path. The range is tested
// before the cast, which could not hold more: "2.5" becomes 3, "40000" fails with Overflow, and
// empty text is a Type mismatch, because only null can stand for zero.
std::int16_t smallInt(const RecordSet& rs, const QString& c, bool nullIsZero) {
    const QVariant v = rs.value(c);
    if (v.isNull()) {
        if (nullIsZero) return 0;
        fail(QStringLiteral("Invalid use of Null"));
    }
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok) fail(QStringLiteral("Type mismatch"));
    if (d < std::numeric_limits<std::int16_t>::min() ||
        d > std::numeric_limits<std::int16_t>::max())
        fail(QStringLiteral("Overflow"));
    return static_cast<std::int16_t>(qRound(d));
}

// A null date becomes midnight on 1 January 1900. A value that is not null but cannot be read as a
// date yields an invalid QDateTime and raises no error.
QDateTime dateOr1900(const RecordSet& rs, const QString& c) {
    const QVariant v = rs.value(c);
    if (v.isNull()) return QDateTime(QDate(1900, 1, 1), QTime(0, 0));
    return v.toDateTime();
}

using ColumnReader = std::function<void(const RecordSet&, DocumentRecord&)>;

// Columns are read, and their errors shown, in the order of this list. The stored lambdas capture
// names, member pointers and indexes by value, because they outlive this function's locals.
QList<std::pair<QString, ColumnReader>> columnReaders() {
    QList<std::pair<QString, ColumnReader>> r;
    auto text = [&r](const char* column, QString DocumentRecord::*field) {
        const QString c = QString::fromLatin1(column);
        r.append({c, [c, field](const RecordSet& rs, DocumentRecord& d) {
                      d.*field = trimmedText(rs, c);
                  }});
    };
    text("Use", &DocumentRecord::Use);
    text("Dwgno", &DocumentRecord::Dwgno);
    text("title", &DocumentRecord::title);
    text("drgno", &DocumentRecord::drgno);
    text("FileDesc", &DocumentRecord::FileDesc);
    text("Ext", &DocumentRecord::Ext);
    text("PartNo", &DocumentRecord::PartNo);
    r.append({QStringLiteral("issue"), [](const RecordSet& rs, DocumentRecord& d) {
                  d.issue = trimmedText(rs, QStringLiteral("issue")).toUpper();
              }});
    text("APP", &DocumentRecord::APP);
    text("Notes", &DocumentRecord::Notes);
    // Null handling differs by column: a null Rev is an error, while a null Nosheet or Irev reads
    // as 0.
    r.append({QStringLiteral("Rev"), [](const RecordSet& rs, DocumentRecord& d) {
                  d.Rev = smallInt(rs, QStringLiteral("Rev"), false);
              }});
    text("Revdescription", &DocumentRecord::Revdescription);
    text("Drawingregister", &DocumentRecord::Drawingregister);
    r.append({QStringLiteral("Sheetno"), [](const RecordSet& rs, DocumentRecord& d) {
                  if (rs.isNull(QStringLiteral("Sheetno")))
                      fail(QStringLiteral("Invalid use of Null"));
                  d.Sheetno = trimmedText(rs, QStringLiteral("Sheetno"));
              }});
    r.append({QStringLiteral("Date"), [](const RecordSet& rs, DocumentRecord& d) {
                  d.Date = dateOr1900(rs, QStringLiteral("Date"));
              }});
    r.append({QStringLiteral("IssDate"), [](const RecordSet& rs, DocumentRecord& d) {
                  d.IssDate = dateOr1900(rs, QStringLiteral("IssDate"));
              }});
    text("project", &DocumentRecord::project);
    text("drawnby", &DocumentRecord::drawnby);
    text("Issueby", &DocumentRecord::Issueby);
    text("Customer", &DocumentRecord::Customer);
    text("Drgtype", &DocumentRecord::Drgtype);
    text("Dsize", &DocumentRecord::Dsize);
    r.append({QStringLiteral("Nosheet"), [](const RecordSet& rs, DocumentRecord& d) {
                  d.Nosheet = smallInt(rs, QStringLiteral("Nosheet"), true);
              }});
    text("Approved", &DocumentRecord::Approved);
    r.append({QStringLiteral("Irev"), [](const RecordSet& rs, DocumentRecord& d) {
                  d.Irev = smallInt(rs, QStringLiteral("Irev"), true);
              }});
    text("TMpos", &DocumentRecord::TMpos);
    // Any non-zero number counts as archived, so -1 and 1 both give true. Null raises an error,
    // and the field then keeps its default of false.
    r.append({QStringLiteral("archive"), [](const RecordSet& rs, DocumentRecord& d) {
                  const QVariant v = rs.value(QStringLiteral("archive"));
                  if (v.isNull()) fail(QStringLiteral("Invalid use of Null"));
                  d.archive = v.toLongLong() != 0;
              }});
    text("Scale", &DocumentRecord::Scale);
    text("Location", &DocumentRecord::Location);
    text("Locationnote", &DocumentRecord::Locationnote);
    text("online", &DocumentRecord::online);
    // Null means no time spent; timeSpanText later reads the number as days, so 0.5 is twelve
    // hours.
    r.append({QStringLiteral("Timetaken"), [](const RecordSet& rs, DocumentRecord& d) {
                  const QVariant v = rs.value(QStringLiteral("Timetaken"));
                  d.Timetaken = v.isNull() ? 0.0 : v.toDouble();
              }});
    text("SeedFile", &DocumentRecord::SeedFile);
    for (int i = 0; i < 10; ++i) {
        const QString c = QStringLiteral("Pxuser%1").arg(i + 1);
        r.append({c, [c, i](const RecordSet& rs, DocumentRecord& d) {
                      d.Pxuser[i] = trimmedText(rs, c);
                  }});
    }
    r.append({QStringLiteral("Checked"), [](const RecordSet& rs, DocumentRecord& d) {
                  d.Checked = rs.text(QStringLiteral("Checked"));  // kept as stored
              }});
    text("Volume", &DocumentRecord::Volume);
    return r;
}

void showReadError(const Services& s, const QString& description) {
    s.messages->show(QStringLiteral("Database Read Error"), QLatin1String("ReadRdb:") + description,
                     MsgIcon::Exclamation, MsgButtons::Ok);
}

}  // namespace

bool DataSetDocuments::ReadRdb(const QString& documentNumber, const QString& sheetNumber,
                               QString& dbSource, DocumentRecord& record) {
    const QString number = fnCleanValue(documentNumber);
    const QString sheet = trimSpaces(sheetNumber);
    // Rewritten before the table is opened, so the caller sees the normalised name even when the
    // result is false.
    dbSource = normaliseDbSource(dbSource);
    // An Access data set has no table for any other name; a server data set reads the main
    // table for it.
    if (!connections_.isServer() && logicalDatabase(dbSource) == LogicalDb::Other)
        throw UnknownDocumentDatabase(dbSource);
    static const auto readers = columnReaders();
    // Filled separately, so that a false result leaves the caller's record as it was.
    DocumentRecord fresh;
    {
        DbTable table(connections_, QStringLiteral("NEWMAIN"), dbSource, services_);
        if (!table.ok()) return false;  // OpenDBTable has reported it
        RecordSet rs;
        try {
            // The table name cannot be a bound parameter and is joined into the statement, while
            // the two search values are bound.
            rs.open(table.connection(),
                    QLatin1String("SELECT * FROM ") + table.sqlName() +
                        QLatin1String(" WHERE [Dwgno]=? AND [SHEETNO]=?"),
                    {number, sheet});
            if (rs.eof()) return false;
        } catch (const DbError& e) {
            showReadError(services_, e.description());
            return false;
        }
        for (const auto& [column, read] : readers) {
            if (!rs.hasField(column)) continue;  // a column the table lacks stays empty
            // Each column has its own try: a bad value shows a message and leaves that field at
            // its default, and ReadRdb still returns true. A row whose Rev is 40000 therefore
            // loads with Rev 0.
            try {
                read(rs, fresh);
            } catch (const DbError& e) {
                showReadError(services_, e.description());
            }
        }
    }
    finishDocumentRecord(fresh, dbSource);
    record = fresh;
    return true;
}

QString DataSetDocuments::fnRevisionReason(const QString& documentNumber,
                                           const QString& sheetNumber, const QString& dbSource) {
    try {
        DbTable table(connections_, QStringLiteral("HISTORY"), normaliseDbSource(dbSource),
                      services_);
        if (!table.ok()) return {};
        RecordSet rs;
        // Ordering by REVDATE puts the latest revision last, and the static cursor allows the jump
        // to it. The eof test comes first, because an empty result has no last row.
        rs.open(table.connection(),
                QLatin1String("SELECT * FROM ") + table.sqlName() +
                    QLatin1String(" WHERE [DWGNO]=? AND [SHEETNO]=? ORDER BY [REVDATE]"),
                {documentNumber, sheetNumber}, CursorType::Static);
        if (rs.eof()) return {};
        rs.moveLast();
        return trimSpaces(rs.text(QStringLiteral("REASON")));
    } catch (const DbError&) {
        return {};
    }
}

bool DataSetDocuments::subUpdateDocField(const QString& documentNumber, const QString& sheetNumber,
                                         const QString& dbSource, const QString& column,
                                         const QString& value) {
    DbTable table(connections_, QStringLiteral("NEWMAIN"), normaliseDbSource(dbSource), services_);
    // False already means that no row matched, so a table that cannot be opened has to be thrown
    // instead.
    if (!table.ok())
        throw DbError(DbErrorKind::CannotOpen, QStringLiteral("NEWMAIN cannot be opened"));
    RecordSet rs;
    // The column name goes through sqlIdent because it is part of the statement and cannot be
    // bound. The keyset cursor with optimistic locking is there so that the row can be updated.
    rs.open(table.connection(),
            QLatin1String("SELECT [DWGNO], [SHEETNO], [DBSOURCE], ") + sqlIdent(column) +
                QLatin1String(" FROM ") + table.sqlName() +
                QLatin1String(" WHERE [Dwgno]=? AND [SHEETNO]=?"),
            {documentNumber, sheetNumber}, CursorType::Keyset, LockType::Optimistic);
    if (rs.eof()) return false;
    rs.setValue(column, value);
    rs.update();
    return true;
}

}  // namespace vpub
