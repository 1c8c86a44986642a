#pragma once

#include <QString>

#include "environment/dataset_creation.h"

namespace vpub::bench {

// What a backlog's requests ask for.
enum class BacklogKind {
    // UNPUB requests for documents in NEWMAIN that are already in the publish table.
    Unpublish,
    // Requests for documents that are not in NEWMAIN: each costs one lookup and stays.
    Missing,
};

// A data set of its own: SQLite files under `folder`, or a server schema when `odbc` is set.
struct BenchDataSet {
    QString folder;
    QString odbc;  // the server connection string, search path set to the data set's schema
    CreatedDataSet created;
};

// Creates an empty data set in `folder` (which must not exist yet); for a server data set a
// fresh schema `schema` on the server named by `serverOdbc`. Throws std::runtime_error.
BenchDataSet makeDataSet(const QString& folder, const QString& serverOdbc = QString(),
                         const QString& schema = QString());

// Fills NEWMAIN (published documents), the publish table and PublishRequest with `count` rows
// each, in one transaction of bulk INSERT ... SELECT statements.
void fillBacklog(const BenchDataSet& dataSet, long long count, BacklogKind kind);

// Drops a server data set's schema again.
void dropServerSchema(const QString& serverOdbc, const QString& schema);

// Rows of a table of the data set's main or publish database.
long long countRows(const BenchDataSet& dataSet, bool publishDb, const QString& sql);

}  // namespace vpub::bench
