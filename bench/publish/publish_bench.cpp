// The publish run's database work, measured side by side with reference programs that run the
// same statements with the same commits straight through the client libraries.
//
//   bench_publish [--requests N] [--rounds R] [--folder DIR] [--sizes A,B,...] [--million]
//                 [--memory-kind missing|unpublish] [--skip-sqlite] [--skip-server]
//                 [--skip-memory]
//
// 1. SQLite: a backlog of N UNPUB requests (default 10,000) through the program's run against
//    bench_publish_reference on a data set filled the same way; first both run a small backlog
//    with every SQLite statement traced, and the two lists must be the same.
// 2. PostgreSQL: the same backlog on the server named by VPUB_TEST_ODBC (scripts/with-postgres),
//    each data set in a schema of its own, against the reference through the ODBC C API; the
//    statements are compared through the driver's communication log.
// 3. Memory: backlogs of the sizes given (default 10,000 and 100,000 requests whose document is
//    missing; --million adds 1,000,000, about three minutes more; --memory-kind unpublish for
//    UNPUB requests) run in a child process: its peak resident memory and the cost per request.
//
// Data sets live under DIR (default /dev/shm): a commit on a disk waits for the disk, the same
// wait for both sides, and it would hide the cost of the code being measured.
#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "backlog.h"
#include "child_process.h"
#include "database/connection_string.h"
#include "layer_run.h"
#include "platform/local_time.h"
#include "sql_trace.h"
#include "statements.h"

using namespace vpub;
using namespace vpub::bench;

namespace {

struct Options {
    long long requests = 10000;
    int rounds = 3;
    QString folder = QStringLiteral("/dev/shm");
    QList<long long> sizes = {10000, 100000};
    BacklogKind memoryKind = BacklogKind::Missing;
    bool sqlite = true, server = true, memory = true;
};

Options parse(const QStringList& args) {
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--skip-sqlite")) {
            o.sqlite = false;
            continue;
        }
        if (a == QLatin1String("--skip-server")) {
            o.server = false;
            continue;
        }
        if (a == QLatin1String("--skip-memory")) {
            o.memory = false;
            continue;
        }
        if (a == QLatin1String("--million")) {
            o.sizes.append(1000000);
            continue;
        }
        const QString value = args.value(++i);
        if (a == QLatin1String("--requests")) {
            o.requests = value.toLongLong();
        } else if (a == QLatin1String("--rounds")) {
            o.rounds = std::max(1, value.toInt());
        } else if (a == QLatin1String("--folder")) {
            o.folder = value;
        } else if (a == QLatin1String("--memory-kind")) {
            o.memoryKind =
                value == QLatin1String("unpublish") ? BacklogKind::Unpublish : BacklogKind::Missing;
        } else if (a == QLatin1String("--sizes")) {
            o.sizes.clear();
            for (const QString& n : value.split(QLatin1Char(','))) o.sizes << n.toLongLong();
        } else {
            throw std::runtime_error("unknown option " + a.toStdString() +
                                     " (see bench/README.md)");
        }
    }
    if (o.requests <= 0) throw std::runtime_error("--requests must be positive");
    return o;
}

QString self() {
    return QCoreApplication::applicationFilePath();
}
QString referenceProgram() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/bench_publish_reference");
}

int failures = 0;

void check(bool ok, const QString& what) {
    if (ok) return;
    ++failures;
    std::printf("  FAILED: %s\n", qPrintable(what));
}

// A fresh folder under the bench folder, emptied when it is there already.
QString freshFolder(const Options& o, const QString& name) {
    const QString path = QDir(o.folder).filePath(QStringLiteral("vpub-bench-") + name);
    QDir(path).removeRecursively();
    return path;
}

// What a run left behind, to hold both sides to the same work.
QString endState(const BenchDataSet& d) {
    const QString t = d.created.publishTable;
    return QStringLiteral(
               "requests left %1, withdrawn rows %2, detail rows %3, unmarked documents %4")
        .arg(countRows(d, false, QStringLiteral("SELECT COUNT(*) FROM [PublishRequest]")))
        .arg(countRows(d, true,
                       QStringLiteral("SELECT COUNT(*) FROM [%1] WHERE [PUBLISHSTATUS] = 3 "
                                      "AND [DISPLAY] = 0")
                           .arg(t)))
        .arg(countRows(d, true, QStringLiteral("SELECT COUNT(*) FROM [LOGEXPORTDETAIL]")))
        .arg(countRows(d, false,
                       QStringLiteral("SELECT COUNT(*) FROM [NEWMAIN] WHERE [PartNo] = '' "
                                      "OR [PartNo] IS NULL")));
}

struct Timing {
    double seconds = 0;  // wall time of the run
    double cpu = 0;      // processor time of the process during the run
    long peakKb = 0;
};

// The best of each figure over the rounds.
void keepBest(Timing& best, const Timing& t) {
    if (best.seconds == 0 || t.seconds < best.seconds) best.seconds = t.seconds;
    if (best.cpu == 0 || t.cpu < best.cpu) best.cpu = t.cpu;
}

Timing timed(const ChildResult& r, long long requests, const QString& who) {
    check(r.exitCode == 0,
          who + QStringLiteral(" exited with %1: %2").arg(r.exitCode).arg(r.output));
    if (r.exitCode != 0) return {};
    check(childFigure(r, "documents") == requests && childFigure(r, "successes") == requests &&
              childFigure(r, "failures") == 0,
          who + QStringLiteral(" did not handle every request: ") + r.output.trimmed());
    return {childFigure(r, "seconds"), childFigure(r, "cpu"), r.peakRssKb};
}

// `driverLog`: the program's run keeps the CommLog entry of the connection string (it turns the
// PostgreSQL driver's logs off otherwise), for the statement check.
ChildResult layerRun(const BenchDataSet& d, const QString& trace = QString(),
                     bool driverLog = false) {
    QStringList args{QStringLiteral("--layer"), d.folder, d.odbc};
    if (!trace.isEmpty()) args << QStringLiteral("--trace") << trace;
    if (driverLog) args << QStringLiteral("--driver-log");
    return runChild(self(), args);
}

ChildResult referenceRun(const BenchDataSet& d, const QString& trace = QString()) {
    if (!d.odbc.isEmpty())
        return runChild(referenceProgram(),
                        {QStringLiteral("odbc"), d.odbc, d.created.publishTable});
    QStringList args{QStringLiteral("sqlite"),
                     QDir(d.created.workstation.DataPath).filePath(QStringLiteral("KORDB.MDB")),
                     d.created.publishLocation, d.created.publishTable};
    if (!trace.isEmpty()) args << QStringLiteral("--trace") << trace;
    return runChild(referenceProgram(), args);
}

BenchDataSet filled(const Options& o, const QString& name, long long n, BacklogKind kind,
                    const QString& server = QString(), const QString& schema = QString()) {
    BenchDataSet d = makeDataSet(freshFolder(o, name), server, schema);
    fillBacklog(d, n, kind);
    return d;
}

// Both sides run a small backlog with every statement traced; the lists must match.
void compareStatements(const Options& o) {
    const long long n = 1200;  // three pages of the request walk, the last one part full
    const BenchDataSet layer = filled(o, QStringLiteral("trace-layer"), n, BacklogKind::Unpublish);
    const BenchDataSet ref = filled(o, QStringLiteral("trace-ref"), n, BacklogKind::Unpublish);
    const QString layerTrace = layer.folder + QStringLiteral("/statements.txt");
    const QString refTrace = ref.folder + QStringLiteral("/statements.txt");
    timed(layerRun(layer, layerTrace), n, QStringLiteral("the program's run"));
    timed(referenceRun(ref, refTrace), n, QStringLiteral("the reference"));
    const QMap<QString, int> a = statementCounts(layerTrace), b = statementCounts(refTrace);
    const QStringList diff = statementDifferences(a, b);
    int total = 0;
    for (int c : a) total += c;
    std::printf("Statements (SQLite trace of a %lld-request backlog): %s\n", n,
                diff.isEmpty() ? qPrintable(QStringLiteral("the same %1 statement texts, %2 "
                                                           "statements run by each side")
                                                .arg(a.size())
                                                .arg(total))
                               : "DIFFERENT");
    for (const QString& line : diff) std::printf("%s\n", qPrintable(line));
    check(diff.isEmpty() && total > 0, QStringLiteral("the reference runs other statements"));
    const QString s1 = endState(layer), s2 = endState(ref);
    check(s1 == s2, QStringLiteral("end states differ: program: %1; reference: %2").arg(s1, s2));
    for (const QString& f : {layer.folder, ref.folder}) QDir(f).removeRecursively();
}

void printComparison(const char* title, long long n, const Timing& layer, const Timing& ref,
                     const QString& state, double goal) {
    const double ratio = layer.seconds / ref.seconds;
    std::printf("%s, %lld UNPUB requests (best of the rounds)\n", title, n);
    std::printf("  %-16s %9s %12s %9s %12s\n", "", "seconds", "us/request", "CPU s", "CPU us/req");
    for (const auto& [name, t] : {std::pair{"program's run", layer}, std::pair{"reference", ref}})
        std::printf("  %-16s %9.3f %12.1f %9.3f %12.1f\n", name, t.seconds, t.seconds * 1e6 / n,
                    t.cpu, t.cpu * 1e6 / n);
    std::printf("  ratio            %9.2f %12s %9.2f   (goal: time at most %.2fx) %s\n", ratio, "",
                layer.cpu / ref.cpu, goal, ratio <= goal ? "met" : "NOT MET");
    std::printf("  end state of each run: %s\n", qPrintable(state));
}

// Alternating rounds, each on a data set of its own filled the same way.
void compareSqlite(const Options& o) {
    Timing best[2];
    QString state;
    for (int round = 0; round < o.rounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            const BenchDataSet d =
                filled(o, QStringLiteral("sqlite"), o.requests, BacklogKind::Unpublish);
            const Timing t =
                side == 0 ? timed(layerRun(d), o.requests, QStringLiteral("the program's run"))
                          : timed(referenceRun(d), o.requests, QStringLiteral("the reference"));
            keepBest(best[side], t);
            const QString s = endState(d);
            if (state.isEmpty()) state = s;
            check(s == state, QStringLiteral("end states differ: %1; %2").arg(state, s));
            QDir(d.folder).removeRecursively();
        }
    }
    printComparison("SQLite", o.requests, best[0], best[1], state, 1.2);
}

// Where the PostgreSQL ODBC driver wrote the communication log of a process (CommLog=1): the
// driver names it psqlodbc_<program>_<user><pid>.log, or psqlodbc_<user><pid>.log when it does
// not take the program's name (as for the reference program).
QString driverLog(long long pid) {
    const passwd* user = getpwuid(geteuid());
    const QString pattern = QStringLiteral("psqlodbc_*%1%2.log")
                                .arg(user ? QString::fromLocal8Bit(user->pw_name) : QString())
                                .arg(pid);
    const QStringList found = QDir(QDir::tempPath()).entryList({pattern}, QDir::Files);
    return found.isEmpty() ? QString() : QDir(QDir::tempPath()).filePath(found.first());
}

void removeDriverLog(long long pid) {
    const QString log = driverLog(pid);
    if (!log.isEmpty()) QFile::remove(log);
}

// Both sides run a small backlog with the driver's log on; the statements it sent must match.
// The logs are removed at once (the driver writes the connection's details into them).
void compareServerStatements(const Options& o, const QString& server, const QString& schema) {
    const long long n = 1200;
    QString logged = server.trimmed();
    if (!logged.endsWith(QLatin1Char(';'))) logged += QLatin1Char(';');
    logged += QLatin1String("CommLog=1;");
    QMap<QString, int> counts[2];
    QString states[2];
    for (int side = 0; side < 2; ++side) {
        const BenchDataSet d =
            filled(o, QStringLiteral("trace-server"), n, BacklogKind::Unpublish, logged, schema);
        const ChildResult r = side == 0 ? layerRun(d, QString(), true) : referenceRun(d);
        timed(r, n,
              side == 0 ? QStringLiteral("the program's run") : QStringLiteral("the reference"));
        counts[side] = driverLogCounts(driverLog(r.pid));
        removeDriverLog(r.pid);
        states[side] = endState(d);
        QDir(d.folder).removeRecursively();
    }
    removeDriverLog(QCoreApplication::applicationPid());
    // The driver's own catalogue queries: it reads column details when a result is described
    // (once per table and connection) and the name length when Qt's driver connects; the
    // project's client asks for the client encoding once per connection.
    int own[2] = {0, 0};
    for (int side = 0; side < 2; ++side) {
        for (auto it = counts[side].begin(); it != counts[side].end();) {
            const bool driverOwn =
                it.key().startsWith(QLatin1String("select n.nspname")) ||
                it.key().startsWith(QLatin1String("show max_identifier_length")) ||
                it.key() == QLatin1String("SHOW client_encoding");
            if (!driverOwn) {
                ++it;
                continue;
            }
            own[side] += it.value();
            it = counts[side].erase(it);
        }
    }
    const QStringList diff = statementDifferences(counts[0], counts[1]);
    int total = 0;
    for (int c : counts[0]) total += c;
    std::printf("Statements (PostgreSQL driver log of a %lld-request backlog): %s\n", n,
                diff.isEmpty() ? qPrintable(QStringLiteral("the same %1 statement texts, %2 "
                                                           "statements run by each side")
                                                .arg(counts[0].size())
                                                .arg(total))
                               : "DIFFERENT");
    for (const QString& line : diff) std::printf("%s\n", qPrintable(line));
    std::printf(
        "  besides, the drivers' own catalogue queries: %d for the program's run, %d for "
        "the reference\n",
        own[0], own[1]);
    check(diff.isEmpty() && total > 0, QStringLiteral("the reference runs other statements"));
    check(
        states[0] == states[1],
        QStringLiteral("end states differ: program: %1; reference: %2").arg(states[0], states[1]));
}

void compareServer(const Options& o) {
    const QString server =
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("VPUB_TEST_ODBC"));
    if (server.isEmpty()) {
        std::printf(
            "PostgreSQL: skipped (VPUB_TEST_ODBC is not set: run under scripts/with-postgres)\n");
        return;
    }
    Timing best[2];
    QString state;
    const QString schema = QStringLiteral("vpub_bench_%1").arg(QCoreApplication::applicationPid());
    compareServerStatements(o, server, schema);
    // Debian registers the driver with its communication log on; the timed runs turn it off.
    QString quiet = server.trimmed();
    if (!quiet.endsWith(QLatin1Char(';'))) quiet += QLatin1Char(';');
    quiet += QLatin1String("CommLog=0;");
    for (int round = 0; round < o.rounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            const BenchDataSet d = filled(o, QStringLiteral("server"), o.requests,
                                          BacklogKind::Unpublish, quiet, schema);
            const ChildResult r = side == 0 ? layerRun(d) : referenceRun(d);
            removeDriverLog(r.pid);  // at most the driver's version line
            keepBest(best[side], timed(r, o.requests,
                                       side == 0 ? QStringLiteral("the program's run")
                                                 : QStringLiteral("the reference")));
            const QString s = endState(d);
            if (state.isEmpty()) state = s;
            check(s == state, QStringLiteral("end states differ: %1; %2").arg(state, s));
            QDir(d.folder).removeRecursively();
        }
    }
    dropServerSchema(server, schema);
    removeDriverLog(QCoreApplication::applicationPid());
    printComparison("PostgreSQL (ODBC)", o.requests, best[0], best[1], state, 1.3);
}

void measureMemory(const Options& o) {
    const bool missing = o.memoryKind == BacklogKind::Missing;
    std::printf("Memory and cost per request on SQLite, the run in a child process: %s\n",
                missing ? "requests whose document is missing (each is read, looked up and kept)"
                        : "UNPUB requests");
    std::printf("  %10s %9s %11s %9s %11s %9s %12s\n", "requests", "seconds", "us/request", "CPU s",
                "CPU us/req", "CPU vs 1st", "peak RSS MB");
    double first = 0;
    long peakKb = 0;
    bool flat = true;
    for (long long n : o.sizes) {
        const BenchDataSet d = filled(o, QStringLiteral("memory"), n, o.memoryKind);
        const ChildResult r = layerRun(d);
        QDir(d.folder).removeRecursively();
        check(r.exitCode == 0, QStringLiteral("the run exited with %1").arg(r.exitCode));
        if (r.exitCode != 0) continue;
        check(childFigure(r, "documents") == n && childFigure(r, "successes") == (missing ? 0 : n),
              QStringLiteral("the run did not walk every request: ") + r.output.trimmed());
        const double seconds = childFigure(r, "seconds"), cpu = childFigure(r, "cpu");
        const double perRequest = cpu * 1e6 / n;
        if (first == 0) first = perRequest;
        flat = flat && perRequest <= first * 1.5;
        peakKb = std::max(peakKb, r.peakRssKb);
        std::printf("  %10lld %9.2f %11.1f %9.2f %11.1f %9.2f %12.1f\n", n, seconds,
                    seconds * 1e6 / n, cpu, perRequest, perRequest / first, r.peakRssKb / 1024.0);
        std::fflush(stdout);
    }
    std::printf(
        "  peak RSS under 256 MB: %s; CPU cost per request within 1.5x of the first size: "
        "%s\n",
        peakKb < 256 * 1024 ? "met" : "NOT MET", flat ? "met" : "NOT MET");
    if (!o.sizes.contains(1000000))
        std::printf(
            "  (a backlog of 1,000,000 requests: add --million, about three minutes more)\n");
}

}  // namespace

int main(int argc, char** argv) {
    // As the publisher does at its start; the reference, started from here, runs with it too.
    vpub::fnReadLocalTimeZoneOnce();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.value(1) == QLatin1String("--layer")) {
            const qsizetype trace = args.indexOf(QStringLiteral("--trace"));
            if (trace > 0) traceSqliteStatements(args.value(trace + 1).toStdString());
            if (args.contains(QStringLiteral("--driver-log"))) setDriverLogsKept(true);
            return runLayer(args.value(2), args.value(3));
        }
        if (args.value(1) == QLatin1String("--prepare")) {
            // A filled data set to profile a run on: bench_publish --layer FOLDER ODBC, where
            // ODBC is what this prints (empty for SQLite).
            const BenchDataSet d = makeDataSet(args.value(2), args.value(5), args.value(6));
            fillBacklog(d, args.value(3).toLongLong(),
                        args.value(4) == QLatin1String("missing") ? BacklogKind::Missing
                                                                  : BacklogKind::Unpublish);
            std::printf("%s\n", qPrintable(d.odbc));
            return 0;
        }
        const Options o = parse(args);
        QDir().mkpath(o.folder);
        std::printf("Data sets under %s; %d alternating rounds, the best of each side counts\n\n",
                    qPrintable(o.folder), o.rounds);
        if (o.sqlite) {
            compareStatements(o);
            compareSqlite(o);
            std::printf("\n");
        }
        std::fflush(stdout);
        if (o.server) compareServer(o);
        std::printf("\n");
        std::fflush(stdout);
        if (o.memory) measureMemory(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_publish: %s\n", e.what());
        return 2;
    }
    return failures == 0 ? 0 : 1;
}
