#pragma once

#include <QString>

#include "database/data_set_connections.h"

namespace vpub {

struct Services;

// The table's name inside the server database of a server data set: archive, scan, log, parts
// and Vantix tables carry a suffix there ("HISTORY-ARCH"). Without `force`, an Access data set
// keeps the name as passed.
QString fnServerTableName(const QString& databaseType, const QString& logicalName,
                          const QString& table, bool force);

// The result of OpenDBTable: the connection to build the query on and the table's name to use
// in it. stateBefore is 0 when this call opened the connection (the caller then closes it with
// CloseDBTable after closing its record sets), 1 when it was open already, -1 when it was not
// read. connection is null when the table cannot be reached; the failure has been reported.
struct DbTableAccess {
    Connection* connection = nullptr;
    QString table;
    int stateBefore = -1;
};

// Opens the connection of a logical database when needed. A failure writes the error-log line
// and shows "OpenDBTable:Unable top open database " + name + ":" + table + " " + the error.
DbTableAccess OpenDBTable(DataSetConnections& connections, const QString& table,
                          const QString& logicalName, const Services& services);

// Closes the logical database's connection again (archive, scan, log, Vantix and parts only;
// nothing in a server data set).
void CloseDBTable(DataSetConnections& connections, const QString& logicalName);

// OpenDBTable and, at the end of its life, CloseDBTable when it was this one that opened the
// connection. Record sets made on it must be closed (or destroyed) before it.
class DbTable {
public:
    DbTable(DataSetConnections& connections, const QString& table, const QString& logicalName,
            const Services& services);
    ~DbTable();
    DbTable(const DbTable&) = delete;
    DbTable& operator=(const DbTable&) = delete;

    bool ok() const { return access_.connection != nullptr; }
    Connection& connection() const { return *access_.connection; }
    // The table's name to use in SQL, already checked and in brackets.
    QString sqlName() const;
    const QString& name() const { return access_.table; }
    int stateBefore() const { return access_.stateBefore; }

private:
    DataSetConnections& connections_;
    QString logicalName_;
    DbTableAccess access_;
};

}  // namespace vpub
