#pragma once

#include <QString>
#include <memory>

#include "database/connection.h"
#include "database/data_set_connections.h"
#include "editor/database_views.h"
#include "reporting/services.h"

namespace vpub {

// A connection of the editor's own to a database named by type, provider string and location,
// opened the way a publish run opens the publish database. The connection closes when this
// goes out of scope.
struct EditorConnection {
    std::unique_ptr<Connection> connection;  // null when the database could not be opened
    QString error;                           // why not
    bool told = false;                       // the user has been told already ("not found")
};

// A server database gets the password `connections` give for it (the data set's own only on
// the data set's own server).
EditorConnection openEditorDatabase(const DatabaseLocation& database,
                                    const DataSetConnections& connections,
                                    const Services& services);

// Shows a failure of the editor's database work: what could not be done, a line break, why.
void tellDatabaseFailure(const Services& services, const QString& what, const QString& why);

}  // namespace vpub
