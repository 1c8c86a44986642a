#pragma once

#include "editor/database_views.h"
#include "reporting/services.h"

namespace vpub {

class DataSetConnections;

// The drop-down lists of the settings cells, read from the databases at every edit start. A
// database that cannot be opened or listed gives an empty list (the cell is then edited as
// plain text); a missing database file has been reported by the opening.
class DataSetLists final : public DatabaseLists {
public:
    DataSetLists(DataSetConnections& connections, const Services& services)
        : connections_(connections), services_(services) {}

    QStringList tableNames(const DatabaseLocation& database) override;
    QStringList columnNames(const DatabaseLocation& database, const QString& table) override;
    // `FieldName` of the main database's FIELDS table by FIELDORDER. A failure is shown as
    // "Error Loading Fields " + why; the names read before it stay.
    QStringList documentFields() override;

private:
    DataSetConnections& connections_;
    Services services_;
};

}  // namespace vpub
