// Remove in the request list and in the run log: deletions in the databases.
#include "database/data_set_connections.h"
#include "database/identifiers.h"
#include "database/record_set.h"
#include "database/table_access.h"
#include "editor/editor_database.h"
#include "editor/record_viewers.h"

namespace vpub {

namespace {

// A grid cell shows a Null as empty text, so an empty cell matches both.
void matchCell(QStringList& where, QVariantList& params, const char* column, const QString& value) {
    const QString name = sqlIdent(QLatin1String(column));
    if (value.isEmpty())
        where << QLatin1Char('(') + name + QLatin1String("=? OR ") + name +
                     QLatin1String(" IS NULL)");
    else
        where << name + QLatin1String("=?");
    params << value;
}

// The publish table of the run log is named literally, whatever the settings call theirs; a
// publish database without it, or without its run column, holds nothing of the run there.
bool nothingToDelete(const QString& table, const DbError& e) {
    return table == QLatin1String("PUBLISHTABLE") &&
           (e.kind() == DbErrorKind::TableNotFound || e.kind() == DbErrorKind::ColumnNotFound);
}

}  // namespace

bool DataSetViewers::subDeleteRunLog(int runId, const PublisherSettings& settings) {
    EditorConnection db = openEditorDatabase(publishDatabaseOf(settings), connections_, services_);
    const QString what = QStringLiteral("Run %1 cannot be removed").arg(runId);
    if (!db.connection) {
        if (!db.told) tellDatabaseFailure(services_, what, db.error);
        return false;
    }
    // No transaction: each deletion runs even when an earlier one failed.
    QStringList failures;
    for (const QString& table : {QStringLiteral("LOGEXPORT"), QStringLiteral("LOGEXPORTDETAIL"),
                                 QStringLiteral("LOGERRORS"), QStringLiteral("PUBLISHTABLE")}) {
        try {
            if (table == QLatin1String("PUBLISHTABLE") && !db.connection->findTable(table))
                continue;
            db.connection->execute(
                QLatin1String("DELETE FROM ") + sqlIdent(table) + QLatin1String(" WHERE [IDLOG]=?"),
                {runId});
        } catch (const DbError& e) {
            if (!nothingToDelete(table, e))
                failures << table + QLatin1String(": ") + e.description();
        }
    }
    if (!failures.isEmpty())
        tellDatabaseFailure(services_, what, failures.join(QLatin1String("\r\n")));
    return failures.isEmpty();
}

bool DataSetViewers::subDropPublishRequest(const QString& dwgNo, const QString& sheetNo,
                                           const QString& dbSource) {
    DbTable requests(connections_, QStringLiteral("PublishRequest"), QStringLiteral("KORDB"),
                     services_);
    if (!requests.ok()) return false;  // the table access has said why
    QStringList where;
    QVariantList params;
    matchCell(where, params, "DWGNO", dwgNo);
    matchCell(where, params, "SHEETNO", sheetNo);
    matchCell(where, params, "DBSOURCE", dbSource);
    RecordSet rs;
    try {
        rs.open(requests.connection(),
                QLatin1String("SELECT * FROM ") + requests.sqlName() + QLatin1String(" WHERE ") +
                    where.join(QLatin1String(" AND ")),
                params, CursorType::Static, LockType::Optimistic);
        if (rs.eof()) return false;
        rs.deleteCurrent();  // the first match only
        return true;
    } catch (const DbError& e) {
        tellDatabaseFailure(services_, QStringLiteral("The publish request cannot be removed"),
                            e.description());
        return false;
    }
}

}  // namespace vpub
