/*
 * Fills a test data set through plain SQL. makeDataSet comes first, and the two insert functions
 * then add single rows through a connection the caller has opened on its main database.
 */
#include "support/sample_data_set.h"

#include <stdexcept>

#include "database/connection.h"

namespace vpub::test {

CreatedDataSet makeDataSet(const QString& folder, const QString& odbc, const QString& name) {
    DataSetRequest request;
    request.folder = folder;
    request.odbc = odbc;
    request.name = name;
    const DataSetCreation made = createDataSet(request);
    // The creation error becomes an exception, so a test stops here and not at a later query.
    if (!made.ok()) throw std::runtime_error(made.error.toStdString());
    return made.dataSet;
}

// Values bind by position and must follow the column list; archive is always 0.
void insertDocument(Connection& main, const SampleDocument& d) {
    main.execute(
        QStringLiteral("INSERT INTO [NEWMAIN] ([Dwgno], [Sheetno], [title], [FileDesc], "
                       "[Ext], [Rev], [Revdescription], [Drgtype], [archive]) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)"),
        {d.dwgno, d.sheet, d.title, d.fileDesc, d.ext, d.rev, d.revdescription, d.drgtype});
}

void insertRequest(Connection& main, const SampleRequest& r) {
    // Both flags are bound as -1 for true and 0 for false.
    main.execute(QStringLiteral("INSERT INTO [PublishRequest] ([DWGNO], [SHEETNO], [DBSOURCE], "
                                "[BOID], [UNPUB], [FAILED], [COMMENT], [PUB_BY], [PUB_DATE]) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {r.dwgno, r.sheet, r.dbSource, r.boid, r.unpublish ? -1 : 0, r.failed ? -1 : 0,
                  r.comment, r.by, r.date});
}

}  // namespace vpub::test
