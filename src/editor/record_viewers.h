#pragma once

#include <QStringList>
#include <QVariantList>

#include "editor/database_views.h"
#include "reporting/services.h"

namespace vpub {

class Connection;
class DataSetConnections;
class RecordSet;

// The request list (PublishRequest of the main database) and the run logs of the publish
// database, read afresh at every call; Remove's deletions there. Values from the grid are
// bound to the statements, never written into them.
class DataSetViewers final : public RecordViewers {
public:
    DataSetViewers(DataSetConnections& connections, const Services& services)
        : connections_(connections), services_(services) {}

    void subDisplayPublishList(GridView& grid) override;
    void subDisplayPublishEvents(GridView& grid, const PublisherSettings& settings) override;
    void subDisplayErrorEvents(int runId, GridView& grid,
                               const PublisherSettings& settings) override;
    void subDisplayExportDetail(int runId, GridView& grid,
                                const PublisherSettings& settings) override;
    bool subDeleteRunLog(int runId, const PublisherSettings& settings) override;
    bool subDropPublishRequest(const QString& dwgNo, const QString& sheetNo,
                               const QString& dbSource) override;

    // What one view shows: the grid's format string, the query, and the columns read in order.
    struct Listing {
        QString what;  // for messages: "The publish events"
        QString format;
        QString sql;
        QVariantList params;
        QStringList columns;  // a leading "?" marks a Yes/No column, shown as True or False
        int sizedTo = 0;      // columns 0 to this one are sized to their content
    };

private:
    void showPublishRows(GridView& grid, const PublisherSettings& settings, const Listing& list);

    DataSetConnections& connections_;
    Services services_;
};

// Adds one grid row per record and sizes the columns. Throws DbError when reading fails (the
// rows read before stay).
void fillGrid(GridView& grid, RecordSet& records, const DataSetViewers::Listing& list);

}  // namespace vpub
