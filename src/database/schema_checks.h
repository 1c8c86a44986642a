#pragma once

#include <QString>
#include <QVariant>

#include "database/data_set_connections.h"

namespace vpub {

struct Services;

// The connection a schema check works on, and what to restore afterwards.
struct CatalogAttachment {
    Connection* connection = nullptr;  // null: nothing attached (the parts database, unknown names)
    int stateBefore = 0;               // the connection's state before the attachment
    bool server = false;               // the data set's server database is used
};

// Points at the connection of a logical database, opening archive, scan, log and Vantix when
// closed; the desktop names always get the desktop connection.
CatalogAttachment subAttachCatalog(DataSetConnections& connections, const QString& logicalName,
                                   const QString& databaseType, const Services& services);
// Closes what subAttachCatalog opened (archive, scan, log, Vantix) in an Access data set.
void subReleaseCatalog(DataSetConnections& connections, const QString& databaseType,
                       const QString& logicalName, int stateBefore);

// Opens the Vantix connection (it is created first when missing). A failure is shown
// ("OpenVantix:" + the error) and processing goes on; false then.
bool OpenVantix(DataSetConnections& connections, const Services& services);

// Whether the table exists (names compared without regard to case); with `create` a missing
// table is made (SQLite cannot make a table without columns: that failure is logged).
bool DoesTableExist(DataSetConnections& connections, const QString& logicalName,
                    const QString& table, bool create, const Services& services);

// True when the column was there when the call began. With `add`, a missing column is added
// (typeName "STRING", "MEMO", "LONG", "INTEGER", "BOOLEAN", "DATE"; size for text), a column of
// another size than a requested size above 0 is resized keeping its values, and a missing table
// is made with the column.
bool fnDoesFieldExist(DataSetConnections& connections, const QString& logicalName,
                      const QString& table, const QString& column, const QString& typeName,
                      int size, bool add, int attributes, const Services& services);

// Sets a column property. Empty text is always allowed here ("Jet OLEDB:Allow Zero Length");
// properties this database cannot change are ignored, as every failure is.
void subSetFieldProperty(DataSetConnections& connections, const QString& logicalName,
                         const QString& table, const QString& column, const QString& property,
                         const QVariant& value, const Services& services);

// Gives a text column a new size keeping its values: the column is renamed to name + "_Old", a
// new column made, the values copied and the old column dropped. Values longer than the new size
// make the copy fail, and then the "_Old" column stays with them. Not done for server data sets.
bool fnRedefineFieldSize(DataSetConnections& connections, const QString& logicalName,
                         const QString& table, const QString& column, int newSize,
                         const Services& services);

void subRenameField(DataSetConnections& connections, const QString& logicalName,
                    const QString& table, const QString& column, const QString& newName,
                    const Services& services);

// Copies one column into another in every row; true when at least one row changed.
bool fnCopyFieldValues(DataSetConnections& connections, const QString& logicalName,
                       const QString& table, const QString& source, const QString& target,
                       const Services& services);

}  // namespace vpub
