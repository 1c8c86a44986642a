/*
 * Builds data sets for the publish benchmark and fills them with generated rows, on SQLite files
 * or in a PostgreSQL schema. An empty `odbc` in BenchDataSet means SQLite, and the functions that
 * work on a data set branch on it. makeDataSet comes first, since the later calls use the
 * locations and table name it stores in `created`. Rows are generated inside the database by
 * INSERT ... SELECT over a number sequence, with small helpers supplying the SQL that differs
 * between the dialects.
 */
#include "backlog.h"

#include <QDir>
#include <stdexcept>

#include "database/connection.h"

namespace vpub::bench {

namespace {

std::unique_ptr<Connection> openDb(const BenchDataSet& d, bool publishDb) {
    ConnectionSpec spec;
    if (d.odbc.isEmpty()) {
        spec.target =
            publishDb ? d.created.publishLocation
                      : QDir(d.created.workstation.DataPath).filePath(QStringLiteral("KORDB.MDB"));
    } else {
        // On a server both databases live in the one schema, so `publishDb` makes no difference
        // here.
        spec.kind = BackendKind::Odbc;
        spec.target = d.odbc;
    }
    auto c = std::make_unique<Connection>(spec);
    c->open();
    return c;
}

// Opens a connection for the single statement, using the string as given, without the data set's
// search path.
void runOnServer(const QString& odbc, const QString& sql) {
    ConnectionSpec spec;
    spec.kind = BackendKind::Odbc;
    spec.target = odbc;
    Connection c(spec);
    c.open();
    c.execute(sql);
}

// The numbers 1..count as `i`, in each dialect.
QString numbers(bool server, long long count) {
    // Goes with withNumbers: the server generates the series in the FROM clause, while SQLite
    // reads `seq`, which exists only if the statement starts with the prefix from withNumbers.
    const QString n = QString::number(count);
    if (server) return QStringLiteral("generate_series(1, %1) AS g(i)").arg(n);
    return QStringLiteral("seq");
}

QString withNumbers(bool server, long long count) {
    if (server) return {};
    return QStringLiteral(
               "WITH RECURSIVE seq(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM seq WHERE i < %1) ")
        .arg(count);
}

// 'P' + the number in 7 digits + suffix.
QString docNumber(bool server, const char* prefix, const char* suffix) {
    // With prefix D, suffix -A and i = 42 the expression yields D0000042-A. Seven digits hold
    // numbers up to 9,999,999; above that lpad cuts the text while printf widens it.
    const QString digits = server ? QStringLiteral("lpad(CAST(i AS TEXT), 7, '0')")
                                  : QStringLiteral("printf('%07d', i)");
    // The texts go into one arg() call, which fills the markers in a single pass; with chained
    // calls the % in '%07d' could be taken for a marker.
    return QStringLiteral("'%1' || %2 || '%3'")
        .arg(QLatin1String(prefix), digits, QLatin1String(suffix));
}

QString timestamp(bool server, const char* text) {
    return server ? QStringLiteral("CAST('%1' AS TIMESTAMP)").arg(QLatin1String(text))
                  : QStringLiteral("'%1'").arg(QLatin1String(text));
}

}  // namespace

BenchDataSet makeDataSet(const QString& folder, const QString& serverOdbc, const QString& schema) {
    BenchDataSet d;
    d.folder = folder;
    DataSetRequest request;
    request.folder = folder;
    if (!serverOdbc.isEmpty()) {
        // A schema of this name left by an earlier run is dropped with its contents. The new one
        // must exist before createDataSet connects with the search path set to it.
        runOnServer(serverOdbc, QStringLiteral("DROP SCHEMA IF EXISTS [%1] CASCADE").arg(schema));
        runOnServer(serverOdbc, QStringLiteral("CREATE SCHEMA [%1]").arg(schema));
        QString base = serverOdbc.trimmed();
        // The setting needs a separator before it: "DSN=x" becomes "DSN=x;ConnSettings=...;", and
        // a string already ending in a semicolon gets no second one.
        if (!base.endsWith(QLatin1Char(';'))) base += QLatin1Char(';');
        d.odbc = base + QStringLiteral("ConnSettings=SET search_path TO %1;").arg(schema);
        request.odbc = d.odbc;
    }
    const DataSetCreation made = createDataSet(request);
    if (!made.ok()) throw std::runtime_error("data set: " + made.error.toStdString());
    d.created = made.dataSet;
    return d;
}

void dropServerSchema(const QString& serverOdbc, const QString& schema) {
    runOnServer(serverOdbc, QStringLiteral("DROP SCHEMA IF EXISTS [%1] CASCADE").arg(schema));
}

void fillBacklog(const BenchDataSet& d, long long count, BacklogKind kind) {
    const bool server = !d.odbc.isEmpty();
    const QString with = withNumbers(server, count);
    const QString from = numbers(server, count);
    const QString published = d.created.publishTable;
    auto main = openDb(d, false);
    main->beginTransaction();
    main->execute(
        with +
        QStringLiteral("INSERT INTO [NEWMAIN] ([Dwgno], [Sheetno], [title], [FileDesc], [Ext], "
                       "[Revdescription], [Drgtype], [Rev], [archive], [PartNo], [DBSOURCE]) "
                       "SELECT %1, '1', 'Pump housing', '/store/files/D' || %2, '.TIF', 'A', "
                       "'ASSEMBLY', '3', 0, 'PBL=TRUE', 'MAIN' FROM %3")
            .arg(docNumber(server, "D", "-A"), docNumber(server, "", ""), from));
    // NEWMAIN holds D0000001-A onwards, so requests with prefix D find their document and those
    // with M never do.
    const char* requested = kind == BacklogKind::Unpublish ? "D" : "M";
    // UNPUB is -1 for both kinds; the document number is what sets them apart. BOID B0000001
    // matches the publish row made from the same i.
    main->execute(
        with +
        QStringLiteral("INSERT INTO [PublishRequest] ([DWGNO], [SHEETNO], [DBSOURCE], [BOID], "
                       "[UNPUB], [FAILED], [PUB_BY], [PUB_DATE]) "
                       "SELECT %1, '1', '', 'B' || %2, -1, 0, 'bench', %3 FROM %4")
            .arg(docNumber(server, requested, "-A"), docNumber(server, "", ""),
                 timestamp(server, "2026-12-15 09:30:00"), from));
    main->commit();
    // SQLite keeps the publish table in a second file with its own connection. On a server
    // `publish` stays null and the main connection is used again, for a second transaction after
    // the first is committed.
    auto publish = server ? std::unique_ptr<Connection>() : openDb(d, true);
    Connection& pub = server ? *main : *publish;
    pub.beginTransaction();
    // DOCNO is written without the -A that ends the number in NEWMAIN. The multi-argument arg()
    // puts one text in both places where %3 or %4 appears.
    pub.execute(with + QStringLiteral(
                           "INSERT INTO [%1] ([DOCNO], [SHEETNO], [TITLE], [REVISION], [FILENAME], "
                           "[BOID], [PUBDATE], [PUBLISHSTATUS], [STATUSDATE], [DISPLAY]) "
                           "SELECT %2, '1', 'Pump housing', 'A', '/store/D' || %3 || '.PDF', "
                           "'B' || %3, %4, 1, %4, -1 FROM %5")
                           .arg(published, docNumber(server, "D", ""), docNumber(server, "", ""),
                                timestamp(server, "2026-11-01 08:00:00"), from));
    pub.commit();
}

// Opens a new connection for each count, so it sees what other processes have committed.
long long countRows(const BenchDataSet& d, bool publishDb, const QString& sql) {
    auto c = openDb(d, publishDb && d.odbc.isEmpty());
    return c->scalar(sql).toLongLong();
}

}  // namespace vpub::bench
