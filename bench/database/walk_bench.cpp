// Peak memory and time of walking a request table, each way in its own process so that every
// peak is its own:
//   paged   - the updatable record set (as the publish run walks PublishRequest), setting a
//             column of every row
//   stream  - the read-only record set
//   whole   - every row loaded into memory first (what a client-side cursor does)
// at N and 2N rows. A walk in bounded memory keeps its peak when the table doubles.
// Usage: bench_database [N]   (default 200000)
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

#include "database/connection.h"
#include "database/record_set.h"

using namespace vpub;

namespace {

long peakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

Connection open(const QString& path, bool create) {
    ConnectionSpec spec;
    spec.target = path;
    spec.createIfMissing = create;
    return Connection(spec);
}

void makeTable(const QString& path, int rows) {
    Connection db = open(path, true);
    db.open();
    db.createTable(QStringLiteral("PublishRequest"),
                   {{QStringLiteral("ID"), adotype::kInteger, 0, false, true, true},
                    {QStringLiteral("DWGNO"), adotype::kVarWChar, 50},
                    {QStringLiteral("SHEETNO"), adotype::kVarWChar, 10},
                    {QStringLiteral("FAILED"), adotype::kBoolean},
                    {QStringLiteral("COMMENT"), adotype::kVarWChar, 255}});
    db.execute(QStringLiteral(
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                   "INSERT INTO [PublishRequest] ([DWGNO], [SHEETNO], [FAILED], [COMMENT]) "
                   "SELECT printf('DOC-%08d', i), '1', 0, printf('%0200d', i) FROM n"),
               {rows});
}

// One walk in this process; prints "peak-kB seconds rows".
int walk(const QString& mode, const QString& path) {
    Connection db = open(path, false);
    db.open();
    const QString sql = QStringLiteral("SELECT * FROM [PublishRequest]");
    QElapsedTimer clock;
    clock.start();
    long rows = 0;
    if (mode == QLatin1String("whole")) {
        QList<QVariantList> all;
        RecordSet rs;
        rs.open(db, sql);
        for (; !rs.eof(); rs.moveNext()) {
            QVariantList row;
            for (const ColumnInfo& c : rs.fields()) row.append(rs.value(c.name));
            all.append(row);
        }
        rows = all.size();
    } else {
        const bool paged = mode == QLatin1String("paged");
        if (paged) db.beginTransaction();  // memory is measured here, not the disk's commits
        RecordSet rs;
        rs.open(db, sql, {}, CursorType::Dynamic,
                paged ? LockType::Optimistic : LockType::ReadOnly);
        for (; !rs.eof(); rs.moveNext(), ++rows) {
            if (!paged) continue;
            rs.setValue(QStringLiteral("FAILED"), true);
            rs.update();
        }
        rs.close();
        if (paged) db.commit();
    }
    std::printf("%ld %.3f %ld\n", peakKb(), clock.nsecsElapsed() / 1e9, rows);
    return 0;
}

struct Figures {
    double peakMb = 0;
    double seconds = 0;
};

Figures measure(const QString& mode, const QString& path) {
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--walk"), mode, path});
    p.waitForFinished(-1);
    const QStringList f = QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char(' '));
    if (f.size() < 2) return {};
    return {f[0].toDouble() / 1024.0, f[1].toDouble()};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--walk")) return walk(args[2], args[3]);
    const int n = args.size() > 1 ? args[1].toInt() : 200000;
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("n.db"));
    const QString large = dir.filePath(QStringLiteral("2n.db"));
    makeTable(small, n);
    makeTable(large, 2 * n);
    std::printf("%-8s %14s %14s %14s %12s\n", "mode", "peak MB (N)", "peak MB (2N)", "2N/N peak",
                "us per row");
    for (const char* mode : {"paged", "stream", "whole"}) {
        const Figures a = measure(QLatin1String(mode), small);
        const Figures b = measure(QLatin1String(mode), large);
        std::printf("%-8s %14.1f %14.1f %14.2f %12.1f\n", mode, a.peakMb, b.peakMb,
                    b.peakMb / a.peakMb, b.seconds * 1e6 / (2.0 * n));
    }
    std::printf("N = %d rows of about 230 bytes\n", n);
    return 0;
}
