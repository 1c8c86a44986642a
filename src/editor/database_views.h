#pragma once

#include <QString>
#include <QStringList>

#include "config/records.h"

namespace vpub {

class GridView;
class ProgressTarget;

// The editor's reading of the databases, its deletions there, and its publish runs. The window
// works without them: views that need one of them then say that they are not available, and the
// value lists fall back to plain text, as they do when a database cannot be read.

// The database behind a drop-down list: type, provider string and location of a database.
struct DatabaseLocation {
    QString type;
    QString providerString;
    QString location;
};

inline DatabaseLocation sourceDatabaseOf(const PublisherSettings& s) {
    return {s.SOURCEDB_TYPE, s.SOURCEDB_PROVIDER_STRING, s.SOURCEDB_MAINDB_LOCATION};
}

inline DatabaseLocation publishDatabaseOf(const PublisherSettings& s) {
    return {s.PUBLISHDB_TYPE, s.PUBLISHDB_PROVIDER_STRING, s.PUBLISHDB_MAINDB_LOCATION};
}

class DatabaseLists {
public:
    virtual ~DatabaseLists() = default;
    // Table names in catalogue order; empty when the database cannot be opened or listed.
    virtual QStringList tableNames(const DatabaseLocation& database) = 0;
    // Column names of the table whose name equals `table`, letter case ignored.
    virtual QStringList columnNames(const DatabaseLocation& database, const QString& table) = 0;
    // The document fields of the main database, in field order.
    virtual QStringList documentFields() = 0;
};

// The request list and the run logs.
class RecordViewers {
public:
    virtual ~RecordViewers() = default;
    virtual void subDisplayPublishList(GridView& grid) = 0;
    virtual void subDisplayPublishEvents(GridView& grid, const PublisherSettings& settings) = 0;
    // Run identifier 0: the errors of every run.
    virtual void subDisplayErrorEvents(int runId, GridView& grid,
                                       const PublisherSettings& settings) = 0;
    virtual void subDisplayExportDetail(int runId, GridView& grid,
                                        const PublisherSettings& settings) = 0;
    // Deletes the run's rows from the log tables and the publish table. False (after saying
    // why) when a log table kept rows of the run: the run's grid row then stays.
    virtual bool subDeleteRunLog(int runId, const PublisherSettings& settings) = 0;
    // Deletes one matching request; false when none matched.
    virtual bool subDropPublishRequest(const QString& dwgNo, const QString& sheetNo,
                                       const QString& dbSource) = 0;
};

// A publish run over the pending requests (retry: over the failed ones) with the in-memory
// configuration, reporting to the given target. False when the run could not work through the
// requests (no publish database, no request table): it has published nothing.
class PublishRunner {
public:
    virtual ~PublishRunner() = default;
    virtual bool subRunPublish(bool retry, ProgressTarget* target) = 0;
};

struct DatabaseServices {
    DatabaseLists* lists = nullptr;
    RecordViewers* viewers = nullptr;
    PublishRunner* runner = nullptr;
};

}  // namespace vpub
