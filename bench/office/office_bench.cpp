// Office documents to PDF: the publisher's route (print to PostScript with the office suite,
// then distil with Ghostscript) against the office suite's own PDF export, on the same documents,
// measured side by side in one run, with the words each side's PDF yields to pdftotext. Then a
// batch of documents at the margin (what one more document costs once everything has started):
// the route with a process per document, the route through a kept office instance and a kept
// Ghostscript (as a publish run converts), and one "soffice --convert-to pdf" call over the whole
// batch.
//
//   bench_office [--runs N] [--batch N] [DOCUMENT...]   (documents besides the three it makes)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "config/records.h"
#include "export/distiller.h"
#include "export/export_context.h"
#include "export/office_print.h"
#include "export/office_suite.h"
#include "export/warm_distiller.h"
#include "export/warm_office.h"
#include "platform/message_service.h"

using namespace vpub;

namespace {

QByteArray rtf(int pages) {
    QByteArray text = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs22\n";
    for (int p = 1; p <= pages; ++p) {
        if (p > 1) text += "\\page ";
        text += "{\\b Page " + QByteArray::number(p) + "}\\par\n";
        for (int line = 0; line < 30; ++line)
            text += "The quick brown fox jumps over the lazy dog. 0123456789\\par\n";
    }
    return text + "}\n";
}

QByteArray csv(int rows) {
    QByteArray text = "Item,Quantity,Cost\n";
    for (int r = 1; r <= rows; ++r)
        text += "Part " + QByteArray::number(r) + "," + QByteArray::number(r % 17) + "," +
                QByteArray::number(r * 1.25) + "\n";
    return text;
}

QString write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// A profile for the office suite's own runs, seeded like the publisher's so that neither side
// pays for a first start.
QString seededProfileUrl(const QString& folder, const QString& version) {
    QDir().mkpath(folder + QStringLiteral("/user"));
    write(folder + QStringLiteral("/user/registrymodifications.xcu"),
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<oor:items "
          "xmlns:oor=\"http://openoffice.org/2001/registry\" "
          "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
          "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n<item "
          "oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
          "oor:op=\"fuse\"><value>" +
              version.section(QLatin1Char('.'), 0, 1).toUtf8() +
              "</value></prop></item>\n</oor:items>\n");
    return QUrl::fromLocalFile(folder).toString();
}

bool officeRun(const QString& profileUrl, const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("soffice"),
            QStringList{QStringLiteral("-env:UserInstallation=") + profileUrl,
                        QStringLiteral("--headless")} +
                args);
    return p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit;
}

// The words pdftotext finds in a PDF.
int wordCount(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000)) return -1;
    return int(QString::fromUtf8(p.readAllStandardOutput())
                   .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)
                   .size());
}

bool isPdf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(5) == "%PDF-";
}

struct Document {
    QString name;
    QString path;
    bool workbook;
};

struct Bench {
    QTemporaryDir root;
    BatchMessageService messages;
    ExportContext context;
    PublisherSettings settings;
    QString profileUrl;

    double printMs = 0;  // the two stages of the last route run
    double distilMs = 0;
    int routeWords = 0;  // the words of the last PDF of each side
    int directWords = 0;

    // The publisher's route; milliseconds, or -1 when it failed.
    double route(const Document& d) {
        const QString ps = root.filePath(QStringLiteral("work/DOC.ps"));
        const QString pdf = root.filePath(QStringLiteral("store/DOC.PDF"));
        QElapsedTimer clock;
        clock.start();
        bool ok = d.workbook ? fnPrintExcelToPostScript(context, d.path, ps, settings).ok
                             : fnPrintWordToPostScript(context, d.path, ps, settings, nullptr).ok;
        printMs = clock.nsecsElapsed() / 1e6;
        if (ok) ok = fnCreatePDF(context, settings, ps, pdf).ok;
        const double ms = clock.nsecsElapsed() / 1e6;
        distilMs = ms - printMs;
        if (!ok || !isPdf(pdf)) return -1;
        routeWords = wordCount(pdf);
        return ms;
    }
    // The office suite's own PDF export.
    double direct(const Document& d) {
        const QString out = root.filePath(QStringLiteral("direct"));
        const QString pdf =
            out + QLatin1Char('/') + QFileInfo(d.path).completeBaseName() + QStringLiteral(".pdf");
        QFile::remove(pdf);
        QElapsedTimer clock;
        clock.start();
        officeRun(profileUrl, {QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                               QStringLiteral("--outdir"), out, d.path});
        const double ms = clock.nsecsElapsed() / 1e6;
        if (!isPdf(pdf)) return -1;
        directWords = wordCount(pdf);
        return ms;
    }
};

bool isWorkbook(const QString& path) {
    static const QStringList kinds = {QStringLiteral("xls"), QStringLiteral("xlsx"),
                                      QStringLiteral("ods"), QStringLiteral("fods"),
                                      QStringLiteral("csv")};
    return kinds.contains(QFileInfo(path).suffix().toLower());
}

double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? -1 : v[v.size() / 2];
}

// One call of the office suite's own conversion over `files`; milliseconds, -1 when a PDF is
// missing.
double batchConvert(Bench& b, const QStringList& files) {
    const QString out = b.root.filePath(QStringLiteral("batch"));
    QDir(out).removeRecursively();
    QElapsedTimer clock;
    clock.start();
    officeRun(b.profileUrl, QStringList{QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                                        QStringLiteral("--outdir"), out} +
                                files);
    const double ms = clock.nsecsElapsed() / 1e6;
    for (const QString& f : files)
        if (!isPdf(out + QLatin1Char('/') + QFileInfo(f).completeBaseName() +
                   QStringLiteral(".pdf")))
            return -1;
    return ms;
}

// The route over `files` one after another; the milliseconds of each, or an empty list when one
// failed.
QList<double> routeEach(Bench& b, const QStringList& files, bool workbook,
                        QList<double>* printing = nullptr) {
    QList<double> each;
    for (const QString& f : files) {
        const double ms = b.route({QFileInfo(f).fileName(), f, workbook});
        if (ms < 0) return {};
        each << ms;
        if (printing) *printing << b.printMs;
    }
    return each;
}

// Copies of `source` named "<stem>-N.<ext>" in a folder of their own.
QStringList copies(Bench& b, const QString& source, int count) {
    const QString folder = b.root.filePath(QStringLiteral("batch-") + QFileInfo(source).fileName());
    QDir().mkpath(folder);
    QStringList files;
    for (int i = 1; i <= count; ++i) {
        const QString copy = folder + QLatin1Char('/') + QFileInfo(source).completeBaseName() +
                             QLatin1Char('-') + QString::number(i) + QLatin1Char('.') +
                             QFileInfo(source).suffix();
        QFile::copy(source, copy);
        files << copy;
    }
    return files;
}

// The cost of one more document: the kept instances and a process per document by the median
// of the documents after the first; the suite's batch by what the batch costs beyond a batch of
// one, shared out.
bool marginLine(Bench& b, int runs, const QString& name, const QStringList& files, bool workbook) {
    const QList<double> cold = routeEach(b, files, workbook);
    QList<double> warm, printing;
    QString unavailable;
    {
        const WarmOfficeForContext keep(&b.context, 200);
        const WarmDistillerForContext keepDistiller(&b.context);
        warm = routeEach(b, files, workbook, &printing);
        unavailable = b.context.warmOffice->unavailableReason();
        if (unavailable.isEmpty()) unavailable = b.context.warmDistiller->unavailableReason();
    }
    // The batch's own times vary more than its margin: the median of several runs of each.
    QList<double> ones, alls;
    for (int i = 0; i < runs; ++i) {
        ones << batchConvert(b, files.mid(0, 1));
        alls << batchConvert(b, files);
    }
    const double one = median(ones), all = median(alls);
    if (cold.isEmpty() || warm.isEmpty() || ones.contains(-1) || alls.contains(-1) ||
        !unavailable.isEmpty()) {
        std::printf("%-24s failed %s\n", qPrintable(name), qPrintable(unavailable));
        return false;
    }
    const double coldMs = median(cold.mid(1)), warmMs = median(warm.mid(1));
    const double batchMs = (all - one) / (files.size() - 1);
    std::printf(
        "%-24s %12.0f %12.0f %12.0f %10.2fx %10.2fx   (kept: printing %.0f ms of it; "
        "first document %.0f ms)\n",
        qPrintable(name), coldMs, warmMs, batchMs, warmMs / batchMs, coldMs / warmMs,
        median(printing.mid(1)), warm.first());
    return warmMs / batchMs <= 1.5;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int runs = 5;
    int batch = 12;
    QStringList extra;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--batch") && i + 1 < args.size())
            batch = std::max(2, args[++i].toInt());
        else
            extra << QFileInfo(args[i]).absoluteFilePath();
    }

    Bench b;
    b.context.services.messages = &b.messages;
    b.settings.FILE_STORE_PATH = b.root.filePath(QStringLiteral("store"));
    QString why;
    const QString version = fnOfficeVersion(b.context, why);
    if (version.isEmpty()) {
        std::fprintf(stderr, "office suite not usable: %s\n", qPrintable(why));
        return 2;
    }
    b.profileUrl = seededProfileUrl(b.root.filePath(QStringLiteral("direct-profile")), version);

    const QString made = b.root.filePath(QStringLiteral("docs"));
    QDir().mkpath(made);
    const QString text2 = write(made + QStringLiteral("/letter.rtf"), rtf(2));
    const QString text10 = write(made + QStringLiteral("/report.rtf"), rtf(10));
    const QString table = write(made + QStringLiteral("/parts.csv"), csv(300));
    const QString memo = write(made + QStringLiteral("/memo.rtf"), rtf(2));
    const QString sheet = write(made + QStringLiteral("/sheet.csv"), csv(60));
    officeRun(b.profileUrl, {QStringLiteral("--convert-to"), QStringLiteral("doc"),
                             QStringLiteral("--outdir"), made, memo});
    officeRun(b.profileUrl, {QStringLiteral("--convert-to"), QStringLiteral("xls"),
                             QStringLiteral("--outdir"), made, sheet});
    officeRun(b.profileUrl, {QStringLiteral("--convert-to"), QStringLiteral("doc"),
                             QStringLiteral("--outdir"), made, text10});
    officeRun(b.profileUrl, {QStringLiteral("--convert-to"), QStringLiteral("xls"),
                             QStringLiteral("--outdir"), made, table});
    QList<Document> documents = {
        {QStringLiteral("letter.rtf (2 pages)"), text2, false},
        {QStringLiteral("report.doc (10 pages)"), made + QStringLiteral("/report.doc"), false},
        {QStringLiteral("parts.xls (300 rows)"), made + QStringLiteral("/parts.xls"), true},
    };
    for (const QString& path : extra)
        documents.append({QFileInfo(path).fileName().left(24), path, isWorkbook(path)});

    std::printf("office suite %s, %d timed runs per document after one warm-up each\n",
                qPrintable(version), runs);
    std::printf("%-24s %14s %16s %8s   %s\n", "document", "route ms", "direct PDF ms", "ratio",
                "(stages; words route/direct)");
    double logSum = 0;
    int counted = 0;
    for (const Document& d : documents) {
        if (b.route(d) < 0 || b.direct(d) < 0) {  // warm-up; also proves both sides work
            std::printf("%-24s failed\n", qPrintable(d.name));
            continue;
        }
        QList<double> route, print, distil, direct;
        for (int i = 0; i < runs; ++i) {  // interleaved, so both sides share the machine's mood
            route << b.route(d);
            print << b.printMs;
            distil << b.distilMs;
            direct << b.direct(d);
        }
        const double r = median(route), p = median(direct);
        std::printf("%-24s %14.0f %16.0f %7.2fx   (print %.0f + distil %.0f; words %d/%d)\n",
                    qPrintable(d.name), r, p, r / p, median(print), median(distil), b.routeWords,
                    b.directWords);
        logSum += std::log(r / p);
        ++counted;
    }
    if (counted == 0) return 1;
    const double overall = std::exp(logSum / counted);
    std::printf("geometric mean ratio %.2fx (goal: at most 1.50x) %s\n", overall,
                overall <= 1.5 ? "met" : "NOT met");

    std::printf("\n%d documents one after another, ms per document at the margin (to PDF)\n",
                batch);
    std::printf("%-24s %12s %12s %12s %11s %11s\n", "documents", "per process", "kept", "suite",
                "kept/suite", "gain");
    std::printf("%-24s %12s %12s %12s %11s %11s\n", "", "(before)", "instances", "batch",
                "(goal<=1.5)", "(process/kept)");
    bool met = marginLine(b, runs, QStringLiteral("memo.doc (2 pages)"),
                          copies(b, made + QStringLiteral("/memo.doc"), batch), false);
    met = marginLine(b, runs, QStringLiteral("sheet.xls (60 rows)"),
                     copies(b, made + QStringLiteral("/sheet.xls"), batch), true) &&
          met;
    std::printf("kept instances within 1.5x of the suite's batch at the margin: %s\n",
                met ? "met" : "NOT met");
    return 0;
}
