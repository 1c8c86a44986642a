#pragma once

#include <QList>
#include <QString>

namespace vpub {

// One "key=value" of an ODBC connection string: the key as written (blanks around it cut),
// the value without its braces ("{a;b}}c}" is "a;b}c"), and the entry's text as written.
struct OdbcAttribute {
    QString key;
    QString value;
    QString text;
};

// The attributes of an ODBC connection string in their order. A text without any "=" is a
// data source name alone and comes back as one DSN attribute.
QList<OdbcAttribute> fnOdbcAttributes(const QString& connectionString);

// True when both connection strings reach the same server database: the same driver, host,
// port and database, or the same data source name (with the same values for whatever of
// those both name besides it). Driver, data source and host names are compared without
// regard to letter case. Two strings that name no server at all are not the same server.
bool fnSameServerDatabase(const QString& a, const QString& b);

// Whether the connection string is served by the PostgreSQL ODBC driver (psqlODBC): by its
// Driver, or by the driver its DSN is registered with (odbc.ini, odbcinst.ini).
bool fnIsPostgreSqlOdbc(const QString& connectionString);

// The connection string with the driver's own logs turned off: psqlODBC writes every
// connection's details, the password included, into world-readable files in /tmp when its
// CommLog or Debug option is on, as Debian registers the driver. Whatever the string or the
// site's ODBC files say, CommLog=0 and Debug=0 are what the driver gets.
QString fnWithoutDriverLogs(const QString& connectionString);

// For diagnostics only: the benchmark's statement check reads the driver's communication log,
// so it keeps a connection string's own CommLog and Debug entries. The programs never do.
void setDriverLogsKept(bool keep);

}  // namespace vpub
