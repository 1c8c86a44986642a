/*
 * Prepares the data set's connections, opens and closes them on demand, and picks the one that
 * serves a logical database. The type, connection string and passwords must be filled in first,
 * because isServer() and the credentials are worked out from them at each call. A connection is
 * then made closed, stored in its member and opened later. Opening one that was never prepared
 * throws, while closing it does nothing.
 */
#include "database/data_set_connections.h"

#include "database/connection_string.h"
#include "platform/paths.h"

namespace vpub {

DatabasePaths buildDatabasePaths(const QString& dataPath, const QString& localPath) {
    const QString data = dataPath.trimmed();
    DatabasePaths p;
    p.MainDbPath = joinPath(data, QStringLiteral("KORDB.MDB"));
    p.ArchiveDbPath = joinPath(data, QStringLiteral("ARCHDB.MDB"));
    p.PartsDbPath = joinPath(data, QStringLiteral("KORPART.MDB"));
    p.LogDbPath = joinPath(data, QStringLiteral("KORLOG.MDB"));
    p.ScanDbPath = joinPath(data, QStringLiteral("SCANDB.MDB"));
    p.DesktopDbPath = joinPath(localPath.trimmed(), QStringLiteral("DESKTOP2000.MDB"));
    return p;
}

std::unique_ptr<Connection> DataSetConnections::sqliteConnection(const QString& path) {
    // createIfMissing keeps its default of false, so opening a path without a file fails instead
    // of starting an empty database.
    ConnectionSpec spec;
    spec.kind = BackendKind::Sqlite;
    spec.target = toNativePath(path);
    return std::make_unique<Connection>(spec);
}

// The connection string and password are copied into the spec now; changing the members later does
// not reach a connection already made.
std::unique_ptr<Connection> DataSetConnections::serverConnection() const {
    ConnectionSpec spec;
    spec.kind = BackendKind::Odbc;
    spec.target = ProviderString;
    spec.user = QStringLiteral("pxSuper");  // used when the connection string names no user
    spec.password = DatabasePassword;
    return std::make_unique<Connection>(spec);
}

DataSetConnections::Credential DataSetConnections::credentialFor(const QString& target) const {
    // The server test comes first because ProviderString counts only in a server data set. Only
    // the last return fills `missing`; this one passes DatabasePassword on even when it is empty.
    if (isServer() && fnSameServerDatabase(ProviderString, target)) return {DatabasePassword, {}};
    if (!PublishDbPassword.isEmpty()) return {PublishDbPassword, {}};
    return {{},
            QLatin1String("the database is not on the data set's server, so the data set's "
                          "password is not sent to it; its own password is taken from ") +
                (publishPasswordSource.isEmpty() ? QStringLiteral("PLEXORA_PUBLISH_DB_PASSWORD")
                                                 : publishPasswordSource) +
                QLatin1String(", and none is set")};
}

namespace {

// An open connection is left alone, so repeated calls do no harm. A null one throws with its name,
// since there is no spec to open.
void openWhenClosed(const std::unique_ptr<Connection>& c, const char* what) {
    if (!c)
        throw DbError(
            DbErrorKind::Closed,
            QStringLiteral("The %1 connection has not been prepared").arg(QLatin1String(what)));
    if (c->state() == 0) c->open();
}

void closeWhenOpen(const std::unique_ptr<Connection>& c) {
    if (c && c->state() != 0) c->close();
}

}  // namespace

// Works on the archive connection itself whatever the data set's type; it does not switch to the
// server connection as connectionFor does.
void DataSetConnections::subOpenArchiveDB() {
    openWhenClosed(ArchiveConnection, "archive");
}
void DataSetConnections::subOpenScanDB() {
    openWhenClosed(ScanConnection, "scan");
}
// Has no matching close procedure here; closeAll() and reset() close the desktop connection.
void DataSetConnections::subOpenDesktopDB() {
    openWhenClosed(DesktopConnection, "desktop");
}
void DataSetConnections::subOpenLogDB() {
    openWhenClosed(LogConnection, "log");
}
void DataSetConnections::subCloseArchiveDB() {
    closeWhenOpen(ArchiveConnection);
}
void DataSetConnections::subCloseScanDB() {
    closeWhenOpen(ScanConnection);
}
void DataSetConnections::subCloseLogDB() {
    closeWhenOpen(LogConnection);
}
void DataSetConnections::subClosePartsDB() {
    closeWhenOpen(PartsConnection);
}
void DataSetConnections::subCloseVantixDB() {
    closeWhenOpen(VantixConnection);
}

// Desktop is settled before the server test, so it keeps its own connection in a server data set,
// and Other gets null in either type. The result may still be closed, and it stays owned by this
// object: it dangles once reset() has run.
Connection* DataSetConnections::connectionFor(LogicalDb db) const {
    if (db == LogicalDb::Desktop) return DesktopConnection.get();
    if (db == LogicalDb::Other) return nullptr;
    if (isServer()) return ServerConnection.get();
    switch (db) {
        case LogicalDb::Main:
            return MainConnection.get();
        case LogicalDb::Archive:
            return ArchiveConnection.get();
        case LogicalDb::Scan:
            return ScanConnection.get();
        case LogicalDb::Log:
            return LogConnection.get();
        case LogicalDb::Parts:
            return PartsConnection.get();
        case LogicalDb::Vantix:
            return VantixConnection.get();
        default:
            return nullptr;
    }
}

void DataSetConnections::closeAll() {
    for (const std::unique_ptr<Connection>* c :
         {&MainConnection, &ArchiveConnection, &DesktopConnection, &ScanConnection, &LogConnection,
          &PartsConnection, &ServerConnection}) {
        // The try sits inside the loop so that a DbError from one connection ends only that step.
        // Other exception types still pass through.
        try {
            closeWhenOpen(*c);
        } catch (const DbError&) {
            // The next connection is still closed.
        }
    }
}

void DataSetConnections::reset() {
    closeAll();
    // closeAll() leaves Vantix out, so it is closed here before the pointers are dropped.
    closeWhenOpen(VantixConnection);
    // Destroys the connections, so each must be prepared again before use. The type, paths and
    // passwords keep their values until the caller replaces them.
    for (std::unique_ptr<Connection>* c :
         {&MainConnection, &ArchiveConnection, &ScanConnection, &LogConnection, &PartsConnection,
          &VantixConnection, &DesktopConnection, &ServerConnection})
        c->reset();
}

}  // namespace vpub
