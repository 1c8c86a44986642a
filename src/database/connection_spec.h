#pragma once

#include <QString>

namespace vpub {

// Which backend serves a connection: SQLite files for the Access-type data sets, ODBC for
// server data sets.
enum class BackendKind { Sqlite, Odbc };

// What a connection opens. Kept by the connection so that it can be opened again later.
struct ConnectionSpec {
    BackendKind kind = BackendKind::Sqlite;
    // SQLite: the database file's path. ODBC: the connection string ("DSN=..." or
    // "Driver=...;Server=...").
    QString target;
    // ODBC: used only when the connection string names no UID / PWD of its own.
    QString user;
    QString password;
    // SQLite: create the file when it is missing (otherwise a missing file fails to open).
    bool createIfMissing = false;
    // SQLite: how long a statement waits for another program's lock before it fails.
    int busyTimeoutMs = 10000;

    // The target as it may be shown or logged (ODBC secrets masked).
    QString displayName() const;
};

}  // namespace vpub
