// The publisher over a mixed backlog on a SQLite data set (G4 and LZW TIFF drawings, EPS
// drawings, .DOC and .XLS files, a few missing files), run three ways on a fresh copy each:
//   today       one worker, a converter process per conversion (the converter beside the
//               program refuses to be kept running, so the run falls back to single calls)
//   one warm    --jobs 1, the converter kept running
//   per core    --jobs 0, one worker and kept converter per core
// beside the standard tools doing the same conversions one at a time (tiff2pdf per drawing,
// Ghostscript per EPS, one office-suite call over all Office files). Per-document costs come
// from sub-backlogs of one kind against a backlog of one document of that kind (the margin).
//
//   bench_pipeline [--runs N] [--documents N] [--office N] [--folder DIR] [--keep]
//   bench_pipeline --memory 10000,100000,1000000 [--folder DIR]   peak memory instead
//   bench_pipeline --sync-cost [--runs N] [--documents N] [--office N] [--folder DIR]
//       what flushing the published files costs: the backlog with the store's files flushed
//       before their rows are written (as always) against the same run with those flushes
//       skipped, side by side; the data set lives under DIR (default: the temporary folder),
//       which should be on the disk the figure is for
//   bench_pipeline --drawings 200 [--runs N]   cores used on a backlog of drawings alone
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "backlog.h"
#include "publisher_run.h"
#include "tools.h"

using namespace bench;

namespace {

struct Options {
    int runs = 1;
    BacklogCounts counts;
    QString folder;
    bool keep = false;
    QList<int> memory;  // --memory: backlog sizes for the memory runs instead of the timings
    bool syncCost = false;
    int drawings = 0;  // --drawings: a backlog of this many drawings alone, for the cores used
};

bool parse(const QStringList& args, Options& o) {
    int documents = -1, office = -1;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--runs") && hasValue)
            o.runs = std::max(1, args[++i].toInt());
        else if (a == QLatin1String("--documents") && hasValue)
            documents = args[++i].toInt();
        else if (a == QLatin1String("--office") && hasValue)
            office = args[++i].toInt();
        else if (a == QLatin1String("--folder") && hasValue)
            o.folder = args[++i];
        else if (a == QLatin1String("--keep"))
            o.keep = true;
        else if (a == QLatin1String("--sync-cost"))
            o.syncCost = true;
        else if (a == QLatin1String("--drawings") && hasValue)
            o.drawings = std::max(2, args[++i].toInt());
        else if (a == QLatin1String("--memory") && hasValue)
            for (const QString& size : args[++i].split(QLatin1Char(','))) {
                if (size.toInt() < 1) return false;
                o.memory << size.toInt();
            }
        else
            return false;
    }
    BacklogCounts& c = o.counts;
    if (documents > 0) {  // the same mix, scaled
        const auto part = [&](int of200) {
            return std::max(1, int(std::lround(of200 * documents / 200.0)));
        };
        c.g4 = part(110), c.lzw = part(40), c.eps = part(30), c.missing = part(4);
        if (office < 0) office = std::max(2, int(std::lround(16 * documents / 200.0)));
    }
    if (office >= 0) {
        c.doc = (office + 1) / 2;
        c.xls = office / 2;
    }
    return c.g4 >= 2 && c.eps >= 2 && c.doc + c.xls >= 2;
}

QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly)
               ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2)
               : QStringLiteral("?");
}

// The label is printed and is also the second half of the key under which the best time is kept,
// so the report must ask for it with the same text. jobs 0 means a worker per core.
struct Way {
    const char* label;
    QString program;
    int jobs;
};

// The program folder for today's run: a copy of vpublisher beside a converter that refuses to be
// kept running and otherwise hands the call to the real one.
QString coldProgram(const QString& folder, const QString& bin) {
    QDir().mkpath(folder);
    const QString exe = folder + QStringLiteral("/vpublisher");
    QFile::remove(exe);
    QFile::copy(bin + QStringLiteral("/vpublisher"), exe);
    const QString converter = folder + QStringLiteral("/zuzavizar");
    // With --serve as its first argument the script exits with 64. Otherwise it adds one line to
    // the calls file, which main counts after the run, and exec puts the real converter in the
    // shell's place with the arguments unchanged.
    writeFile(converter, "#!/bin/sh\n[ \"$1\" = --serve ] && exit 64\necho >>'" +
                             QFile::encodeName(folder) + "/calls'\nexec '" +
                             QFile::encodeName(bin) + "/zuzavizar' \"$@\"\n");
    // A newly written file has no execute permission, and the script cannot be started without it.
    QFile::setPermissions(converter, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return exe;
}

// The standard tools, one at a time; seconds, or -1 when one failed.
double tiff2pdfEach(const QList<Document>& drawings, const QString& out) {
    double total = 0;
    for (const Document& d : drawings) {
        const Finished f =
            runTimed(QStringLiteral("tiff2pdf"),
                     {QStringLiteral("-z"), QStringLiteral("-o"),
                      out + QLatin1Char('/') + d.number + QStringLiteral(".pdf"), d.path()});
        if (f.status != 0) return -1;
        total += f.seconds;
    }
    return total;
}

double ghostscriptEach(const QList<Document>& eps, const QString& out) {
    double total = 0;
    for (const Document& d : eps) {
        // Without -dBATCH and -dNOPAUSE Ghostscript would wait for input after a page or at the
        // end; -dEPSCrop takes the page size from the bounding box.
        const Finished f = runTimed(
            QStringLiteral("gs"), {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"),
                                   QStringLiteral("-dBATCH"), QStringLiteral("-dSAFER"),
                                   QStringLiteral("-sDEVICE=pdfwrite"), QStringLiteral("-dEPSCrop"),
                                   QStringLiteral("-sOutputFile=") + out + QLatin1Char('/') +
                                       d.number + QStringLiteral(".pdf"),
                                   d.path()});
        if (f.status != 0) return -1;
        total += f.seconds;
    }
    return total;
}

double officeBatch(const QList<Document>& office, const QString& profileUrl, const QString& out) {
    // Old output is cleared first, because success is judged by the PDFs found: main uses this
    // folder twice in a round, and a file left by the first call would hide a failure of the
    // second.
    QDir(out).removeRecursively();
    QStringList args{QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                     QStringLiteral("--outdir"), out};
    for (const Document& d : office) args << d.path();
    const Finished f = officeCall(profileUrl, args);
    for (const Document& d : office)  // the suite's exit status says nothing: look at the files
        if (!QFile::exists(out + QLatin1Char('/') + d.number + QStringLiteral(".pdf"))) return -1;
    return f.seconds;
}

void keepBest(std::map<QString, double>& best, const QString& key, double seconds) {
    // Looks the key up with find, because best[key] on a new key would create a 0 that no run
    // could beat.
    auto it = best.find(key);
    if (it == best.end() || seconds < it->second) best[key] = seconds;
}

const char* verdict(bool met) {
    return met ? "met" : "NOT met";
}

// Backlogs of publish requests whose files are missing, run with a worker per core: each
// request is read ahead, handed to a worker, fails there ("Input File Does not Exist") and is
// reported at its turn, so all of the pipeline's bookkeeping runs for every request without
// the cost of a conversion, and a million requests fit in minutes.
int memoryRuns(const QList<int>& sizes, const QString& root, const QString& bin) {
    std::printf(
        "Peak memory, a worker per core (--jobs 0), publish requests whose files are "
        "missing\n");
    std::printf("  %10s %10s %12s %12s\n", "requests", "seconds", "us/request", "peak RSS MB");
    int failures = 0;
    for (const int n : sizes) {
        QList<Document> documents;
        documents.reserve(n);
        // Numbers are padded to seven digits, M0000001 onwards, and the paths point into a folder
        // that is not created here, so each request fails on its file.
        for (int i = 1; i <= n; ++i) {
            const QString number = QStringLiteral("M%1").arg(i, 7, 10, QLatin1Char('0'));
            documents.append({Kind::Missing, number, root + QStringLiteral("/missing/") + number,
                              QStringLiteral(".TIF")});
        }
        const PublisherRun run = runPublisher(root + QStringLiteral("/memory-site"), documents,
                                              bin + QStringLiteral("/vpublisher"),
                                              bin + QStringLiteral("/vpub-dataset"), 0, true);
        // Every request fails and stays, marked; the exit status says so.
        const bool ok =
            run.error.isEmpty() && run.status == 1 && run.pending == n && run.published == 0;
        const double mb = double(run.peakKiB) / 1024;
        // Seconds become microseconds per request: 12 s for 10000 requests is 1200. Exactly 256 MB
        // does not meet the goal, as the test is strict.
        std::printf("  %10d %10.2f %12.1f %12.1f  %s\n", n, run.seconds, run.seconds / n * 1e6, mb,
                    ok ? qPrintable(QStringLiteral("(goal: under 256 MB) ") +
                                    QLatin1String(verdict(mb < 256)))
                       : qPrintable(QStringLiteral("WRONG: exit %1, %2 pending %3")
                                        .arg(run.status)
                                        .arg(run.pending)
                                        .arg(run.error)));
        std::fflush(stdout);
        // Only a wrong outcome affects the exit status; a missed memory goal is printed and no
        // more.
        failures += !ok;
    }
    return failures > 0 ? 1 : 0;
}

// The whole backlog with its published files flushed (as every run does) and with those flushes
// skipped by a preloaded library (the databases' own flushes happen either way), one way after
// the other in each round so that both meet the same load.
int syncCostRuns(const Options& o, const QList<Document>& all, const QString& root,
                 const QString& bin) {
    const QString site = root + QStringLiteral("/site");
    QProcessEnvironment unsynced;
    unsynced.insert(QStringLiteral("LD_PRELOAD"),
                    bin + QStringLiteral("/libbench_skip_store_sync.so"));
    unsynced.insert(QStringLiteral("VPUB_BENCH_UNSYNCED"), site + QStringLiteral("/central/store"));
    const struct {
        const char* label;
        int jobs;
    } ways[] = {{"one warm", 1}, {"per core", 0}};
    std::map<QString, double> best;
    int failures = 0;
    for (int round = 1; round <= o.runs; ++round) {
        for (const auto& way : ways) {
            for (const bool flushed : {true, false}) {
                const PublisherRun run =
                    runPublisher(site, all, bin + QStringLiteral("/vpublisher"),
                                 bin + QStringLiteral("/vpub-dataset"), way.jobs, false,
                                 flushed ? QProcessEnvironment() : unsynced);
                QString why;
                const bool ok = runAsExpected(run, all, why);
                const char* how = flushed ? "flushed" : "unflushed";
                std::printf("  run %d  %-9s %-10s %8.2f s  CPU %6.2f s  %s\n", round, way.label,
                            how, run.seconds, run.cpuSeconds,
                            ok ? "as expected" : qPrintable(QStringLiteral("WRONG: ") + why));
                std::fflush(stdout);
                failures += !ok;
                keepBest(best, QLatin1String(way.label) + QLatin1Char('/') + QLatin1String(how),
                         run.seconds);
            }
        }
    }
    std::printf("load average after: %s\n\n", qPrintable(loadAverage()));
    std::printf("Published files flushed before their rows, %d documents (best of %d), wall s\n",
                o.counts.total(), o.runs);
    for (const auto& way : ways) {
        const double flushed = best[QLatin1String(way.label) + QStringLiteral("/flushed")];
        const double unflushed = best[QLatin1String(way.label) + QStringLiteral("/unflushed")];
        const double cost = flushed / unflushed;
        std::printf("  %-9s flushed %7.2f s  unflushed %7.2f s  %5.2fx  (goal: at most 1.10x) %s\n",
                    way.label, flushed, unflushed, cost, verdict(cost <= 1.10));
    }
    if (failures > 0) std::printf("\n%d runs did not leave what they should\n", failures);
    return failures > 0 ? 1 : 0;
}

// How busy a run keeps the machine on a backlog of drawings alone (TIFF and EPS, in the whole
// backlog's mix): processor time over wall time, one warm worker and a worker per core side by
// side in each round.
int coresUsed(int count, int runs, const QString& root, const QString& bin) {
    BacklogCounts c;
    c.g4 = std::max(1, int(std::lround(count * 110 / 180.0)));
    c.lzw = std::max(1, int(std::lround(count * 40 / 180.0)));
    c.eps = std::max(1, count - c.g4 - c.lzw);
    c.doc = c.xls = c.missing = 0;
    std::printf("load average before: %s; %d processor cores\n", qPrintable(loadAverage()),
                QThread::idealThreadCount());
    QString error;
    const QList<Document> drawings =
        makeBacklog(root + QStringLiteral("/documents"), c, QString(), error);
    if (drawings.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    std::printf("backlog: %d drawings (%d G4, %d LZW, %d EPS), %d rounds\n", c.total(), c.g4, c.lzw,
                c.eps, runs);
    const Way ways[] = {
        {"one warm", bin + QStringLiteral("/vpublisher"), 1},
        {"per core", bin + QStringLiteral("/vpublisher"), 0},
    };
    std::map<QString, std::pair<double, double>> best;  // wall and processor seconds
    int failures = 0;
    for (int round = 1; round <= runs; ++round) {
        for (const Way& way : ways) {
            const PublisherRun run =
                runPublisher(root + QStringLiteral("/site"), drawings, way.program,
                             bin + QStringLiteral("/vpub-dataset"), way.jobs);
            QString why;
            const bool ok = runAsExpected(run, drawings, why);
            failures += !ok;
            std::printf("  run %d  %-9s %8.2f s  CPU %6.2f s  cores used %.2f  %s\n", round,
                        way.label, run.seconds, run.cpuSeconds, run.cpuSeconds / run.seconds,
                        ok ? "as expected" : qPrintable(QStringLiteral("WRONG: ") + why));
            std::fflush(stdout);
            auto& [wall, cpu] = best[QLatin1String(way.label)];
            if (wall == 0 || run.seconds < wall) wall = run.seconds, cpu = run.cpuSeconds;
        }
    }
    std::printf("load average after: %s\n\n", qPrintable(loadAverage()));
    std::printf("Drawings alone, %d documents (fastest of %d), processor time over wall time\n",
                c.total(), runs);
    for (const Way& way : ways) {
        const auto [wall, cpu] = best[QLatin1String(way.label)];
        std::printf("  %-9s %8.2f s wall  %8.2f s CPU  %.2f of %d cores\n", way.label, wall, cpu,
                    cpu / wall, QThread::idealThreadCount());
    }
    const double oneWall = best[QStringLiteral("one warm")].first;
    const auto [perWall, perCpu] = best[QStringLiteral("per core")];
    const double used = perCpu / perWall;
    std::printf("  one warm / per core  %5.2fx wall\n", oneWall / perWall);
    std::printf("  cores used per core  %5.2f  (goal: at least 1.85 on 2 cores) %s%s\n", used,
                verdict(used >= 1.85),
                QThread::idealThreadCount() == 2 ? "" : "  [not a 2-core machine]");
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--peak-of") == 0) return peakOf(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);  // the drawings are painted with Qt
    Options o;
    if (!parse(app.arguments().mid(1), o)) {
        std::fprintf(stderr,
                     "usage: bench_pipeline [--runs N] [--documents N] [--office N] [--folder DIR] "
                     "[--keep] [--memory N,N...] [--sync-cost] [--drawings N]\n");
        return 64;
    }
    const QString bin = QCoreApplication::applicationDirPath();
    QTemporaryDir temp((o.folder.isEmpty() ? QDir::tempPath() : o.folder) +
                       QStringLiteral("/bench-pipeline-XXXXXX"));
    temp.setAutoRemove(!o.keep);
    const QString root = temp.path();
    if (!o.memory.isEmpty()) return memoryRuns(o.memory, root, bin);
    if (o.drawings > 0) return coresUsed(o.drawings, o.runs, root, bin);
    const QString version = officeVersion();
    if (version.isEmpty()) {
        std::fprintf(stderr, "the office suite cannot be run\n");
        return 2;
    }
    const QString profileUrl =
        seededOfficeProfile(root + QStringLiteral("/office-profile"), version);

    std::printf("load average before: %s; %d processor cores\n", qPrintable(loadAverage()),
                QThread::idealThreadCount());
    QString error;
    const QList<Document> all =
        makeBacklog(root + QStringLiteral("/documents"), o.counts, profileUrl, error);
    if (all.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    const BacklogCounts& c = o.counts;
    std::printf(
        "backlog: %d documents (%d G4, %d LZW, %d EPS, %d DOC, %d XLS, %d missing), best of %d "
        "runs\n",
        c.total(), c.g4, c.lzw, c.eps, c.doc, c.xls, c.missing, o.runs);
    if (o.syncCost) return syncCostRuns(o, all, root, bin);

    const QList<Document> drawings = ofKinds(all, {Kind::G4, Kind::Lzw});
    const QList<Document> eps = ofKinds(all, {Kind::Eps});
    const QList<Document> office = ofKinds(all, {Kind::Doc, Kind::Xls});
    const QList<std::pair<QString, QList<Document>>> backlogs = {
        {QStringLiteral("whole backlog"), all},
        {QStringLiteral("TIFF drawings"), drawings},
        {QStringLiteral("one TIFF drawing"), drawings.mid(0, 1)},
        {QStringLiteral("EPS drawings"), eps},
        {QStringLiteral("one EPS drawing"), eps.mid(0, 1)},
        {QStringLiteral("Office files"), office},
        {QStringLiteral("one Office file"), ofKinds(office, {Kind::Doc}).mid(0, 1)},
    };
    const Way ways[] = {
        {"today", coldProgram(root + QStringLiteral("/cold-program"), bin), 1},
        {"one warm", bin + QStringLiteral("/vpublisher"), 1},
        {"per core", bin + QStringLiteral("/vpublisher"), 0},
    };
    const QString vpubDataset = bin + QStringLiteral("/vpub-dataset");

    std::map<QString, double> best;
    int failures = 0;
    for (int round = 1; round <= o.runs; ++round) {
        for (const auto& [name, documents] : backlogs) {
            for (const Way& way : ways) {  // side by side, so all three meet the same load
                const QString calls = QFileInfo(way.program).path() + QStringLiteral("/calls");
                QFile::remove(calls);
                const PublisherRun run = runPublisher(root + QStringLiteral("/site"), documents,
                                                      way.program, vpubDataset, way.jobs);
                QString why;
                const bool ok = runAsExpected(run, documents, why);
                QFile callLog(calls);  // today's way: the converter processes it started
                const QString started = callLog.open(QIODevice::ReadOnly)
                                            ? QStringLiteral("  (%1 converter processes)")
                                                  .arg(callLog.readAll().count('\n'))
                                            : QString();
                std::printf(
                    "  run %d  %-17s %-9s %8.2f s  CPU %6.2f s  exit %d  published %d  store "
                    "files %d  pending %d  %s%s\n",
                    round, qPrintable(name), way.label, run.seconds, run.cpuSeconds, run.status,
                    run.published, run.storeFiles, run.pending,
                    ok ? "as expected" : qPrintable(QStringLiteral("WRONG: ") + why),
                    qPrintable(started));
                std::fflush(stdout);
                failures += !ok;
                keepBest(best, name + QLatin1Char('/') + QLatin1String(way.label), run.seconds);
            }
        }
        const QString out = root + QStringLiteral("/reference");
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        const double t = tiff2pdfEach(drawings, out), g = ghostscriptEach(eps, out);
        const double batch = officeBatch(office, profileUrl, out + QStringLiteral("/office"));
        const double one =
            officeBatch(backlogs.last().second, profileUrl, out + QStringLiteral("/office"));
        std::printf(
            "  run %d  standard tools: tiff2pdf %.2f s, gs %.2f s, office call %.2f s (one file "
            "%.2f s)\n",
            round, t, g, batch, one);
        std::fflush(stdout);
        if (t < 0 || g < 0 || batch < 0 || one < 0) ++failures;
        keepBest(best, QStringLiteral("tiff2pdf"), t);
        keepBest(best, QStringLiteral("gs"), g);
        keepBest(best, QStringLiteral("office"), batch);
        keepBest(best, QStringLiteral("office one"), one);
    }
    std::printf("load average after: %s\n\n", qPrintable(loadAverage()));

    const auto at = [&](const QString& backlog, const char* way) {
        return best[backlog + QLatin1Char('/') + QLatin1String(way)];
    };
    const QString whole = QStringLiteral("whole backlog");
    const double reference = best[QStringLiteral("tiff2pdf")] + best[QStringLiteral("gs")] +
                             best[QStringLiteral("office")];
    std::printf("Whole backlog, %d documents (best of %d), wall seconds\n", c.total(), o.runs);
    for (const Way& w : ways) std::printf("  %-34s %8.2f s\n", w.label, at(whole, w.label));
    std::printf(
        "  %-34s %8.2f s  (tiff2pdf %.2f + gs %.2f + office call %.2f; nothing for the missing "
        "files)\n",
        "standard tools, one at a time", reference, best[QStringLiteral("tiff2pdf")],
        best[QStringLiteral("gs")], best[QStringLiteral("office")]);
    const double speedup = at(whole, "today") / at(whole, "per core");
    const double scaling = at(whole, "one warm") / at(whole, "per core");
    std::printf("  today / per core          %5.2fx  (goal: at least 3x) %s\n", speedup,
                verdict(speedup >= 3));
    std::printf("  one warm / per core       %5.2fx  (goal: at least 1.7x with 2 workers) %s%s\n",
                scaling, verdict(scaling >= 1.7),
                QThread::idealThreadCount() == 2 ? "" : "  [not a 2-core machine]");

    // The margin: what one more document of the kind adds to a run.
    const auto margin = [&](const QString& many, const QString& one, qsizetype n, const char* way) {
        return (at(many, way) - at(one, way)) / double(n - 1) * 1000;
    };
    struct Cost {
        const char* what;
        QString many, one;
        qsizetype n;
        double referenceMs;
        const char* referenceName;
    };
    const double officeMargin =
        (best[QStringLiteral("office")] - best[QStringLiteral("office one")]) /
        double(office.size() - 1) * 1000;
    const Cost costs[] = {
        {"per TIFF drawing", QStringLiteral("TIFF drawings"), QStringLiteral("one TIFF drawing"),
         drawings.size(), best[QStringLiteral("tiff2pdf")] / double(drawings.size()) * 1000,
         "tiff2pdf each"},
        {"per EPS drawing", QStringLiteral("EPS drawings"), QStringLiteral("one EPS drawing"),
         eps.size(), best[QStringLiteral("gs")] / double(eps.size()) * 1000, "gs each"},
        {"per Office file", QStringLiteral("Office files"), QStringLiteral("one Office file"),
         office.size(), officeMargin, "office call, margin"},
    };
    std::printf(
        "\nCost per document at the margin: (run of N of the kind - run of 1) / (N - 1), ms\n");
    std::printf("  %-18s %9s %9s %9s   %-20s %8s   %s\n", "", "today", "one warm", "per core",
                "standard tool", "ms", "ratio one warm / per core (goal: at most 1.5x)");
    for (const Cost& k : costs) {
        const double warm = margin(k.many, k.one, k.n, "one warm");
        const double core = margin(k.many, k.one, k.n, "per core");
        std::printf("  %-18s %9.1f %9.1f %9.1f   %-20s %8.1f   %5.2fx %s / %5.2fx %s\n", k.what,
                    margin(k.many, k.one, k.n, "today"), warm, core, k.referenceName, k.referenceMs,
                    warm / k.referenceMs, verdict(warm / k.referenceMs <= 1.5),
                    core / k.referenceMs, verdict(core / k.referenceMs <= 1.5));
    }
    std::printf(
        "  (N: %lld TIFF, %lld EPS, %lld Office; the standard tools' per-drawing figures are "
        "whole processes, one per drawing)\n",
        static_cast<long long>(drawings.size()), static_cast<long long>(eps.size()),
        static_cast<long long>(office.size()));
    if (failures > 0) std::printf("\n%d runs did not leave what they should\n", failures);
    return failures > 0 ? 1 : 0;
}
