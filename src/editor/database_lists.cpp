/*
 * Reads table, column and document field names for the editor's drop-down lists. Each call asks
 * for its own connection, so the lists follow the location passed in. Database errors are caught
 * here and end as an empty or shortened list, never as an exception of type DbError to the caller.
 */
#include "editor/database_lists.h"

#include "database/data_set_connections.h"
#include "database/record_set.h"
#include "database/table_access.h"
#include "editor/editor_database.h"
#include "platform/message_service.h"

namespace vpub {

QStringList DataSetLists::tableNames(const DatabaseLocation& database) {
    EditorConnection db = openEditorDatabase(database, connections_, services_);
    if (!db.connection) return {};
    try {
        return db.connection->tables();
    } catch (const DbError&) {
        return {};
    }
}

QStringList DataSetLists::columnNames(const DatabaseLocation& database, const QString& table) {
    EditorConnection db = openEditorDatabase(database, connections_, services_);
    if (!db.connection) return {};
    QStringList names;
    try {
        // The settings may spell the table in another letter case than the database does.
        const std::optional<QString> found = db.connection->findTable(table);
        // An unknown table gives an empty list without a message.
        if (!found) return {};
        for (const ColumnInfo& column : db.connection->columns(*found)) names << column.name;
    } catch (const DbError&) {
        // Drops names already gathered, unlike documentFields, which keeps a partial list.
        return {};
    }
    return names;
}

QStringList DataSetLists::documentFields() {
    DbTable fields(connections_, QStringLiteral("FIELDS"), QStringLiteral("KORDB"), services_);
    // Returns before any query when the table access is not usable; the message below covers only
    // errors raised while reading.
    if (!fields.ok()) return {};
    QStringList names;
    RecordSet rs;  // closed before the table access lets the connection go
    try {
        rs.open(fields.connection(), QLatin1String("SELECT * From ") + fields.sqlName() +
                                         QLatin1String(" ORDER BY [FIELDORDER]"));
        for (; !rs.eof(); rs.moveNext()) names << rs.text(QStringLiteral("FieldName")).trimmed();
    } catch (const DbError& e) {
        // The message service is optional; without it the error passes silently and the names read
        // so far are still returned.
        if (services_.messages)
            services_.messages->show(QStringLiteral("Plexora Publisher"),
                                     QLatin1String("Error Loading Fields ") + e.description(),
                                     MsgIcon::Exclamation, MsgButtons::Ok);
    }
    return names;
}

}  // namespace vpub
