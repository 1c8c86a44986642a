#pragma once

#include <QString>
#include <optional>

#include "database/connection_spec.h"

namespace vpub {

// Where a database type text is stored. Each place has always accepted its own spellings, and
// files and settings in use rely on them:
// - WorkstationFile: line 7 of the workstation file; letter case counts. "ADO-ACCESS" and
//   "ADOACCESS" name an Access data set, "ADO-SQL" and "ADO-SQLSERVER" a server data set.
// - DataSet: the data set's type as the connections keep it, and the data set's own spellings
//   elsewhere; letter case ignored. "ADOACCESS", "ADO-ACCESS", "ADOSQL", "ADO-SQL".
// - PublishSettings: the publish database's type in the settings file; letter case ignored.
//   "ADOACCESS", "ADO-ACCESS", "ADOSQL" (not "ADO-SQL").
enum class TypeSpelling { WorkstationFile, DataSet, PublishSettings };

// The backend that serves a database of the stored type: SQLite files for the Access types,
// ODBC for the server types. std::nullopt when the text names no type that is supported there.
std::optional<BackendKind> databaseBackend(const QString& storedType, TypeSpelling where);

// A data set's type that names a server data set: one server database serves every logical
// name but the desktop.
bool isServerType(const QString& dataSetType);

}  // namespace vpub
