/*
 * Finds the connection that holds a logical database's table, opens it if needed and closes it
 * again if this use opened it. OpenDBTable() chooses between the desktop database, the one server
 * connection and the separate database files, and notes the state it found. DbTable keeps that
 * note for its lifetime, and its destructor acts on it through CloseDBTable(). In a server data
 * set the logical databases other than the desktop share one connection, so fnServerTableName()
 * tells their tables apart by name. Database errors on opening are reported and not thrown, so
 * callers must test ok() before using connection().
 */
#include "database/table_access.h"

#include "database/database_type.h"
#include "database/identifiers.h"
#include "platform/message_service.h"
#include "reporting/reporter.h"
#include "reporting/services.h"

namespace vpub {

namespace {

enum class TableGroup { Document, Parts, General };

// Expects the name in upper case, as the comparison is exact. A name in neither list counts as
// General.
TableGroup groupOf(const QString& upperTable) {
    static const QStringList documents = {
        QStringLiteral("NEWMAIN"),      QStringLiteral("HISTORY"),
        QStringLiteral("DEVHISTORY"),   QStringLiteral("DISTRIBUTION"),
        QStringLiteral("FOLDERTBL"),    QStringLiteral("REFERENCE"),
        QStringLiteral("WORKFLOWDOCS"), QStringLiteral("WORKFLOWENTRIES"),
        QStringLiteral("TREEGROUP"),    QStringLiteral("ALIAS"),
        QStringLiteral("CHECKTBL")};
    if (documents.contains(upperTable)) return TableGroup::Document;
    if (upperTable == QLatin1String("PARTS") || upperTable == QLatin1String("PARTSLISTBL"))
        return TableGroup::Parts;
    return TableGroup::General;
}

}  // namespace

// Names are compared in upper case, and a renamed table comes back in upper case, while one left
// alone keeps its spelling. Under LOGDB, Events gives EVENTS-LOG but History stays History,
// because it belongs to the Document group. An unknown logical name changes nothing.
QString fnServerTableName(const QString& databaseType, const QString& logicalName,
                          const QString& table, bool force) {
    if (!force && !isServerType(databaseType)) return table;
    const QString u = table.toUpper();
    const QString d = logicalName.toUpper();
    const TableGroup g = groupOf(u);
    if (d == QLatin1String("MAIN") || d == QLatin1String("KORDB")) {
        // Both parts tables are kept in the main server database under the name PARTS.
        return g == TableGroup::Parts ? QStringLiteral("PARTS") : u;
    }
    // The archive suffix goes on tables of all three groups, so PARTS becomes PARTS-ARCH.
    if (d == QLatin1String("ARCH") || d == QLatin1String("ARCHDB"))
        return u + QLatin1String("-ARCH");
    if (d == QLatin1String("SCAN") || d == QLatin1String("SCANDB"))
        return g == TableGroup::Parts ? table : u + QLatin1String("-SCAN");
    if (d == QLatin1String("LOGDB"))
        return g == TableGroup::General ? u + QLatin1String("-LOG") : table;
    if (d == QLatin1String("PARTS")) return g == TableGroup::Parts ? u : table;
    // PARTS and PARTSDB are different cases: the table Parts gives PARTS under the first and
    // PARTS-PARTS under the second.
    if (d == QLatin1String("PARTSDB"))
        return g == TableGroup::Document ? table : u + QLatin1String("-PARTS");
    if (d == QLatin1String("VANTIX") || d == QLatin1String("VANTIXDB"))
        return g == TableGroup::General ? u + QLatin1String("-VANTIX") : table;
    return table;
}

namespace {

// Either service may be null; its channel is then skipped.
void reportOpenFailure(const DbError& e, const QString& logicalName, const QString& table,
                       const Services& s) {
    if (s.reporter)
        s.reporter->subWriteErrorLog(QStringLiteral("OpenDBTable"),
                                     ErrorInfo{e.number(), e.description()},
                                     logicalName + QLatin1Char(':') + table);
    if (s.messages)
        s.messages->show(QString(),
                         QLatin1String("OpenDBTable:Unable top open database ") + logicalName +
                             QLatin1Char(':') + table + QLatin1Char(' ') + e.description(),
                         MsgIcon::Critical, MsgButtons::Ok);
}

// The Vantix connection is created on first use and kept in the data set. Any other must have been
// prepared before; if not, the exception is caught and reported by OpenDBTable().
Connection* openAccessConnection(DataSetConnections& c, LogicalDb db) {
    if (db == LogicalDb::Vantix && !c.VantixConnection)
        c.VantixConnection = DataSetConnections::sqliteConnection(c.paths.VantixDbPath);
    Connection* conn = c.connectionFor(db);
    if (!conn)
        throw DbError(DbErrorKind::Closed,
                      QStringLiteral("The database's connection has not been prepared"));
    return conn;
}

}  // namespace

// The desktop database is tested first because it has its own connection even in a server data
// set. The returned pointer is borrowed from the data set. Outside a server data set, a logical
// name that maps to Other opens nothing and leaves connection null and stateBefore at -1.
DbTableAccess OpenDBTable(DataSetConnections& c, const QString& table, const QString& logicalName,
                          const Services& services) {
    DbTableAccess out;
    out.table = table;
    const LogicalDb db = logicalDatabase(logicalName);
    try {
        if (db == LogicalDb::Desktop) {
            // The state must be read before opening, or nobody could tell later who opened the
            // connection. One not yet created counts as closed.
            out.stateBefore = c.DesktopConnection ? c.DesktopConnection->state() : 0;
            c.subOpenDesktopDB();
            out.connection = c.DesktopConnection.get();
        } else if (c.isServer()) {
            if (!c.ServerConnection) c.ServerConnection = c.serverConnection();
            out.stateBefore = c.ServerConnection->state();
            if (out.stateBefore == 0)
                c.ServerConnection->open();  // with the details kept from its first opening
            out.table = fnServerTableName(c.DatabaseType, logicalName, table, false);
            out.connection = c.ServerConnection.get();
        } else if (db != LogicalDb::Other) {
            Connection* conn = openAccessConnection(c, db);
            out.stateBefore = conn->state();
            if (out.stateBefore == 0) conn->open();
            out.connection = conn;
        }
    } catch (const DbError& e) {
        // stateBefore may already be 0 here; the null connection is what keeps ~DbTable() from
        // closing anything.
        out.connection = nullptr;
        reportOpenFailure(e, logicalName, table, services);
    }
    return out;
}

void CloseDBTable(DataSetConnections& c, const QString& logicalName) {
    // The server connection is shared by the other logical databases, so it stays open.
    if (c.isServer()) return;
    switch (logicalDatabase(logicalName)) {
        case LogicalDb::Archive:
            c.subCloseArchiveDB();
            break;
        case LogicalDb::Scan:
            c.subCloseScanDB();
            break;
        case LogicalDb::Log:
            c.subCloseLogDB();
            break;
        case LogicalDb::Vantix:
            c.subCloseVantixDB();
            break;
        case LogicalDb::Parts:
            c.subClosePartsDB();
            break;
        default:
            break;
    }
}

DbTable::DbTable(DataSetConnections& connections, const QString& table, const QString& logicalName,
                 const Services& services)
    : connections_(connections),
      logicalName_(logicalName),
      access_(OpenDBTable(connections, table, logicalName, services)) {}

DbTable::~DbTable() {
    // With two nested uses of one database, the outer finds state 0 and the inner finds 1, so the
    // inner leaves the connection open and the outer closes it. The catch is needed because an
    // exception leaving a destructor ends the program.
    if (access_.connection && access_.stateBefore == 0) {
        try {
            CloseDBTable(connections_, logicalName_);
        } catch (const DbError&) {
            // A connection that fails to close is dropped with the data set later.
        }
    }
}

QString DbTable::sqlName() const {
    return sqlIdent(access_.table);
}

}  // namespace vpub
