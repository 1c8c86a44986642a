#pragma once

#include <QString>
#include <memory>

#include "database/connection.h"
#include "database/database_type.h"
#include "database/logical_names.h"

namespace vpub {

// The file paths of an Access-type data set's databases (SQLite files here).
struct DatabasePaths {
    QString MainDbPath;     // DataPath\KORDB.MDB
    QString ArchiveDbPath;  // DataPath\ARCHDB.MDB
    QString PartsDbPath;    // DataPath\KORPART.MDB
    QString LogDbPath;      // DataPath\KORLOG.MDB
    QString ScanDbPath;     // DataPath\SCANDB.MDB
    QString DesktopDbPath;  // LocalPath\DESKTOP2000.MDB
    QString VantixDbPath;   // never set: the Vantix database has no file
};
DatabasePaths buildDatabasePaths(const QString& dataPath, const QString& localPath);

// The process-wide connections of the data set in use. A connection that has not been
// prepared is null; a prepared one may be open or closed.
class DataSetConnections {
public:
    QString DatabaseType;      // "ADOACCESS" or "ADOSQL" (TypeSpelling::DataSet)
    QString ProviderString;    // the server's ODBC connection string in a server data set
    QString DatabasePassword;  // never shown or logged; sent only to the data set's own server
    // The credential of a publish database on another server, and where it is looked for.
    QString PublishDbPassword;
    QString publishPasswordSource;
    DatabasePaths paths;
    QString desktopFile;  // the file DesktopConnection opens (the desktop database or its copy)

    std::unique_ptr<Connection> MainConnection;
    std::unique_ptr<Connection> ArchiveConnection;
    std::unique_ptr<Connection> ScanConnection;
    std::unique_ptr<Connection> LogConnection;
    std::unique_ptr<Connection> PartsConnection;
    std::unique_ptr<Connection> VantixConnection;
    std::unique_ptr<Connection> DesktopConnection;
    std::unique_ptr<Connection> ServerConnection;

    bool isServer() const { return isServerType(DatabaseType); }

    // The password a connection to the ODBC connection string `target` is given. The data
    // set's own password goes only to the data set's own server (same driver, host, port and
    // database, or the same DSN): anyone who may edit the settings could otherwise point a
    // connection at a server of theirs and collect it. Any other server gets the publish
    // database's own credential; `missing` says where that is looked for when it is not set.
    struct Credential {
        QString password;
        QString missing;
    };
    Credential credentialFor(const QString& target) const;

    // Connections made but not opened (the open procedures open them).
    static std::unique_ptr<Connection> sqliteConnection(const QString& path);
    std::unique_ptr<Connection> serverConnection() const;

    // Each opens its connection when it is prepared and closed; failures throw DbError.
    void subOpenArchiveDB();
    void subOpenScanDB();
    void subOpenDesktopDB();
    void subOpenLogDB();
    // Each closes its connection when it is open.
    void subCloseArchiveDB();
    void subCloseScanDB();
    void subCloseLogDB();
    void subClosePartsDB();
    void subCloseVantixDB();

    // The connection that serves a logical name in an Access data set (the server connection
    // in a server data set, the desktop connection for the desktop names); null when none.
    Connection* connectionFor(LogicalDb db) const;

    // Closes Main, Archive, Desktop, Scan, Log, Parts and Server in that order, each when open;
    // a failure to close one does not stop the others. Vantix is not touched.
    void closeAll();
    // Closes everything and drops every connection (before a new data set is opened).
    void reset();
};

}  // namespace vpub
