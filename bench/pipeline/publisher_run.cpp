/*
 * Prepares a throwaway data set, runs the publisher on it as a child process, and judges the
 * result by counting what is left on disk. runPublisher builds the site first and returns early
 * with only the error set if that fails; otherwise it starts the process and, once it has ended,
 * opens the two databases and the store folder to fill in the counts. runAsExpected then compares
 * those counts with the same document list, so both calls must be given the same documents.
 */
#include "publisher_run.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include "tools.h"

namespace bench {

namespace {

// A connection of its own for one job, removed again afterwards.
class Sqlite {
public:
    explicit Sqlite(const QString& path)
        : name_(QUuid::createUuid().toString()),
          db_(QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_)) {
        db_.setDatabaseName(path);
        db_.open();
    }
    // Qt requires that no handle to a connection remains when it is removed, so db_ is replaced by
    // an empty handle before removeDatabase.
    ~Sqlite() {
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }
    QSqlDatabase& db() { return db_; }
    // Returns -1 when the query fails, which can't be mistaken for an empty table's 0. The table
    // name is joined into the SQL because a name can't be bound as a value.
    int count(const QString& table) {
        QSqlQuery q(db_);
        return q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) && q.next()
                   ? q.value(0).toInt()
                   : -1;
    }

private:
    QString name_;
    QSqlDatabase db_;
};

// Both tables must already exist. Leaving early skips the commit, so closing the connection drops
// the rows inserted so far.
bool fillRequests(const QString& mainDb, const QList<Document>& documents, QString& error) {
    Sqlite main(mainDb);
    QSqlDatabase& db = main.db();
    // One transaction for all rows spares a flush to disk per INSERT.
    db.transaction();
    QSqlQuery doc(db), request(db);
    doc.prepare(QStringLiteral(
        "INSERT INTO NEWMAIN (Dwgno, Sheetno, title, FileDesc, Ext, Rev, Revdescription, "
        "Drgtype, APP, archive) VALUES (?, '1', ?, ?, ?, '1', 'A', 'ASSEMBLY', 'CAD', 0)"));
    request.prepare(QStringLiteral(
        "INSERT INTO PublishRequest (DWGNO, SHEETNO, DBSOURCE, BOID, UNPUB, FAILED, PUB_BY, "
        "PUB_DATE) VALUES (?, '1', '', ?, 0, 0, 'bench', '2026-12-15 09:30:00')"));
    for (const Document& d : documents) {
        // Values bind by position, so this order must follow the question marks above.
        doc.addBindValue(d.number);
        doc.addBindValue(QStringLiteral("Backlog document ") + d.number);
        doc.addBindValue(d.base);
        doc.addBindValue(d.ext);
        request.addBindValue(d.number);
        request.addBindValue(QStringLiteral("BO-") + d.number);
        if (!doc.exec() || !request.exec()) {
            error = doc.lastError().text() + request.lastError().text();
            return false;
        }
    }
    return db.commit();
}

bool makeSite(const QString& folder, const QList<Document>& documents, const QString& vpubDataset,
              QString& error) {
    QDir(folder).removeRecursively();
    if (runTimed(vpubDataset, {QStringLiteral("create"), QStringLiteral("--folder"), folder,
                               QStringLiteral("--name"), QStringLiteral("Backlog")})
            .status != 0) {
        error = QStringLiteral("vpub-dataset create failed");
        return false;
    }
    // This type must match the Drgtype that fillRequests writes.
    writeFile(folder + QStringLiteral("/central/INIFILES/VpubSelect.Ini"),
              "[DRGTYPE]='ASSEMBLY'\r\n");
    QDir().mkpath(folder + QStringLiteral("/tmp"));
    return fillRequests(folder + QStringLiteral("/data/KORDB.MDB"), documents, error);
}

}  // namespace

PublisherRun runPublisher(const QString& folder, const QList<Document>& documents,
                          const QString& vpublisher, const QString& vpubDataset, int jobs,
                          bool measureMemory, const QProcessEnvironment& extra) {
    PublisherRun run;
    if (!makeSite(folder, documents, vpubDataset, run.error)) return run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("RURUVUZ"), folder);
    env.insert(QStringLiteral("TMPDIR"), folder + QStringLiteral("/tmp"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Inserted last, so the caller's values replace any of the same name set above.
    env.insert(extra);
    const QStringList args{QStringLiteral("--jobs"), QString::number(jobs)};
    const QString output = folder + QStringLiteral("/run-output.txt");
    const Finished f = measureMemory ? runMeasured(vpublisher, args, run.peakKiB, env, output)
                                     : runTimed(vpublisher, args, env, output);
    run.seconds = f.seconds;
    run.cpuSeconds = f.cpuSeconds;
    run.status = f.status;
    // The temporary connection closes at the end of this statement.
    run.published =
        Sqlite(folder + QStringLiteral("/data/VPUBLISH.MDB")).count(QStringLiteral("PUBLISHED"));
    run.pending =
        Sqlite(folder + QStringLiteral("/data/KORDB.MDB")).count(QStringLiteral("PublishRequest"));
    run.storeFiles =
        int(QDir(folder + QStringLiteral("/central/store")).entryList(QDir::Files).size());
    return run;
}

// For 10 documents of which 2 are Missing, it expects exit status 1, 8 published rows, 8 store
// files and 2 pending requests. Only the first mismatch is reported, and why stays untouched on
// success.
bool runAsExpected(const PublisherRun& run, const QList<Document>& documents, QString& why) {
    int missing = 0;
    for (const Document& d : documents) missing += d.kind == Kind::Missing;
    const int good = int(documents.size()) - missing;
    const int status = missing > 0 ? 1 : 0;
    // Checked first, because after a failed setup the other fields still hold their defaults.
    if (!run.error.isEmpty())
        why = run.error;
    else if (run.status != status)
        why = QStringLiteral("exit status %1, expected %2").arg(run.status).arg(status);
    else if (run.published != good || run.storeFiles != good)
        why = QStringLiteral("%1 rows and %2 store files, expected %3")
                  .arg(run.published)
                  .arg(run.storeFiles)
                  .arg(good);
    else if (run.pending != missing)
        why = QStringLiteral("%1 requests pending, expected %2").arg(run.pending).arg(missing);
    else
        return true;
    return false;
}

}  // namespace bench
