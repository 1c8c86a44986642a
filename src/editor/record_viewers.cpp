/*
 * Fills a grid with the publish requests or with one of the run log views. Each view is described
 * by a `Listing`, whose columns are read from every record in heading order. The log views share
 * `showPublishRows`, which opens the publish database for the call; the request list goes through
 * `DbTable` instead. Both paths reset the grid, open the records, let `fillGrid` add the rows and
 * then size the columns. A failure is told to the user and does not leave these methods as a
 * `DbError`.
 */
#include "editor/record_viewers.h"

#include "database/data_set_connections.h"
#include "database/record_set.h"
#include "database/table_access.h"
#include "editor/editor_database.h"
#include "editor/grid_view.h"
#include "publish/publish_logs.h"

namespace vpub {

namespace {

// Null shows as empty text; a date as "YYYY-MM-DD HH:MM:SS" (the zero date, which means none
// was recorded, as empty text).
QString cellText(const RecordSet& rs, QString column) {
    // The mark is not part of the column's name and has to go before the lookup.
    const bool yesNo = column.startsWith(QLatin1Char('?'));
    if (yesNo) column.remove(0, 1);
    const QVariant value = rs.value(column);
    // Tested before the Yes/No case, so a Null there shows as empty and not as False.
    if (value.isNull()) return {};
    // Any number but 0 counts as yes: both 1 and -1 show as True.
    if (yesNo) return value.toLongLong() != 0 ? QStringLiteral("True") : QStringLiteral("False");
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime date = value.toDateTime();
        return date == zeroDate() ? QString() : dateTimeText(date);
    }
    return value.toString();
}

// The query stays empty because the table's name is known only once `DbTable` has opened it. The
// first three columns are the ones `subDropPublishRequest` matches a request by. Headings and
// columns pair up by position, so a change to one list needs the same change in the other.
DataSetViewers::Listing publishListListing() {
    return {QStringLiteral("The publish list"),
            QStringLiteral("<DocNo|<ShtNo|<Db|<SubID|<Back O ID|<Un-Publish|<Failed|<Comments"),
            {},
            {},
            {QStringLiteral("DWGNO"), QStringLiteral("SHEETNO"), QStringLiteral("DBSOURCE"),
             QStringLiteral("SUBID"), QStringLiteral("BOID"), QStringLiteral("?UNPUB"),
             QStringLiteral("?FAILED"), QStringLiteral("COMMENT")},
            4};
}

// Oldest run first. The 1 sizes two columns, the identifier and the date.
DataSetViewers::Listing eventsListing() {
    return {
        QStringLiteral("The publish events"),
        QStringLiteral("<ID|<Date|<Files.Exp.|<Request Date|<By"),
        QStringLiteral("SELECT * FROM [LOGEXPORT] ORDER BY [DEVENTDATE]"),
        {},
        {QStringLiteral("IDLOG"), QStringLiteral("DEVENTDATE"), QStringLiteral("NFILESEXPORTED"),
         QStringLiteral("dRequestDate"), QStringLiteral("RequestBy")},
        1};
}

// Run identifier 0: the errors of every run.
DataSetViewers::Listing errorsListing(int runId) {
    DataSetViewers::Listing list{QStringLiteral("The error events"),
                                 QStringLiteral("<ID|<Date"),
                                 QStringLiteral("SELECT * FROM [LOGERRORS] ORDER BY [IDLOG]"),
                                 {},
                                 {QStringLiteral("IDLOG"), QStringLiteral("SERROR")},
                                 1};
    // One run needs no sorting, as its rows share the same identifier; the value is bound to the
    // placeholder.
    if (runId != 0) {
        list.sql = QStringLiteral("SELECT * FROM [LOGERRORS] WHERE [IDLOG]=?");
        list.params = {runId};
    }
    return list;
}

// Here 0 is an ordinary identifier and does not stand for every run. The 5 covers all six columns.
DataSetViewers::Listing detailListing(int runId) {
    return {
        QStringLiteral("The documents of the run"),
        QStringLiteral("<D.No|<Sht.No|<FileType|<Exp Fmt|<Exp.Success|<Zip Success"),
        QStringLiteral("SELECT * FROM [LOGEXPORTDETAIL] WHERE [IDLOG]=?"),
        {runId},
        {QStringLiteral("DWGNO"), QStringLiteral("SHEETNO"), QStringLiteral("FILEFORMAT"),
         QStringLiteral("EXPORTTYPE"), QStringLiteral("?BEXPORTED"), QStringLiteral("?bZIPPED")},
        5};
}

}  // namespace

// Starts at the current record and leaves the set at its end. It neither clears the grid nor sizes
// the columns: callers reset before and size after.
void fillGrid(GridView& grid, RecordSet& records, const DataSetViewers::Listing& list) {
    for (; !records.eof(); records.moveNext()) {
        QStringList cells;
        for (const QString& column : list.columns) cells << cellText(records, column);
        grid.grid().addRow(cells);
    }
}

void DataSetViewers::subDisplayPublishList(GridView& grid) {
    const Listing list = publishListListing();
    // Reset before anything can fail, so the grid already has this view's format when the table
    // cannot be opened.
    grid.grid().subReset(list.format);
    DbTable requests(connections_, QStringLiteral("PublishRequest"), QStringLiteral("KORDB"),
                     services_);
    if (!requests.ok()) return;  // the table access has said why
    RecordSet rs;
    try {
        rs.open(requests.connection(), QLatin1String("SELECT * FROM ") + requests.sqlName());
        fillGrid(grid, rs, list);
    } catch (const DbError& e) {
        tellDatabaseFailure(services_, list.what + QLatin1String(" cannot be read"),
                            e.description());
    }
    // Also reached after a read error, to size the columns for the rows that did arrive.
    grid.autoSizeColumns(0, list.sizedTo);
}

// `list` must carry its query and one parameter for each placeholder in it.
void DataSetViewers::showPublishRows(GridView& grid, const PublisherSettings& settings,
                                     const Listing& list) {
    grid.grid().subReset(list.format);
    EditorConnection db = openEditorDatabase(publishDatabaseOf(settings), connections_, services_);
    if (!db.connection) {
        // When opening has already told the user, a second message is left out.
        if (!db.told)
            tellDatabaseFailure(services_,
                                list.what + QLatin1String(" cannot be read: the publish "
                                                          "database cannot be opened"),
                                db.error);
        return;
    }
    RecordSet rs;  // closed before the connection
    try {
        rs.open(*db.connection, list.sql, list.params);
        fillGrid(grid, rs, list);
    } catch (const DbError& e) {
        tellDatabaseFailure(services_, list.what + QLatin1String(" cannot be read"),
                            e.description());
    }
    grid.autoSizeColumns(0, list.sizedTo);
}

void DataSetViewers::subDisplayPublishEvents(GridView& grid, const PublisherSettings& settings) {
    showPublishRows(grid, settings, eventsListing());
}

void DataSetViewers::subDisplayErrorEvents(int runId, GridView& grid,
                                           const PublisherSettings& settings) {
    showPublishRows(grid, settings, errorsListing(runId));
}

void DataSetViewers::subDisplayExportDetail(int runId, GridView& grid,
                                            const PublisherSettings& settings) {
    showPublishRows(grid, settings, detailListing(runId));
}

}  // namespace vpub
