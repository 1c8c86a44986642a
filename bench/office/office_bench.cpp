// Office documents to PDF: the publisher's two routes (the office suite's own PDF export, with
// or without the site's job options applied by Ghostscript; and, as before, printing to
// PostScript and distilling) against the office suite's own "soffice --convert-to pdf", on the
// same documents, measured side by side in one run, with the words each side's PDF yields to
// pdftotext. Then a batch of documents at the margin (what one more document costs once
// everything has started): each route through a kept office instance and a kept Ghostscript (as
// a publish run converts), and one "soffice --convert-to pdf" call over the whole batch.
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
#include "export/kept_programs.h"
#include "export/office_print.h"
#include "export/office_run.h"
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

// How the publisher is to publish: printed to PostScript and distilled (before), or the
// suite's own PDF export, as it is or with job options applied.
enum class Route { PostScript, Pdf, PdfWithJobOptions };

struct Bench {
    QTemporaryDir root;
    BatchMessageService messages;
    ExportContext context;
    ExportCall call{context};
    PublisherSettings settings;
    QString profileUrl;
    QString jobOptions;

    double printMs = 0;  // the two stages of the last route run
    double distilMs = 0;
    int routeWords = 0;  // the words of the last PDF of each side
    int directWords = 0;

    // The publisher's route; milliseconds, or -1 when it failed.
    double route(const Document& d, Route how) {
        settings.OFFICE_EXPORT =
            how == Route::PostScript ? QStringLiteral("POSTSCRIPT") : QStringLiteral("PDF");
        settings.DISTILLER_FILE = how == Route::PdfWithJobOptions ? jobOptions : QString();
        const QString ps = root.filePath(how == Route::PostScript ? QStringLiteral("work/DOC.ps")
                                                                  : QStringLiteral("work/DOC.pdf"));
        const QString pdf = root.filePath(QStringLiteral("store/DOC.PDF"));
        QElapsedTimer clock;
        clock.start();
        bool ok = d.workbook ? fnPrintExcelToPostScript(call, d.path, ps, settings).ok
                             : fnPrintWordToPostScript(call, d.path, ps, settings, nullptr).ok;
        printMs = clock.nsecsElapsed() / 1e6;
        if (ok) ok = fnCreatePDF(call, settings, ps, pdf).ok;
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
QList<double> routeEach(Bench& b, const QStringList& files, bool workbook, Route how) {
    QList<double> each;
    for (const QString& f : files) {
        const double ms = b.route({QFileInfo(f).fileName(), f, workbook}, how);
        if (ms < 0) return {};
        each << ms;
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

// The cost of one more document: each route through kept instances by the median of the
// documents after the first; the suite's batch by what the batch costs beyond a batch of one,
// shared out. True when the PDF export is within 1.2x of the suite's batch, with and without
// job options.
bool marginLine(Bench& b, int runs, const QString& name, const QStringList& files, bool workbook) {
    QList<double> before, now, withOptions;
    QString unavailable;
    {
        const KeptPrograms keep(b.call, 200);
        // Interleaved, document by document, so that the routes share the machine's mood.
        for (int i = 0; i < runs && unavailable.isEmpty(); ++i) {
            before << routeEach(b, files, workbook, Route::PostScript);
            now << routeEach(b, files, workbook, Route::Pdf);
            withOptions << routeEach(b, files, workbook, Route::PdfWithJobOptions);
        }
        unavailable = b.call.warmOffice->unavailableReason();
        if (unavailable.isEmpty()) unavailable = b.call.warmDistiller->unavailableReason();
    }
    // The batch's own times vary more than its margin: the median of several runs of each.
    QList<double> ones, alls;
    for (int i = 0; i < runs; ++i) {
        ones << batchConvert(b, files.mid(0, 1));
        alls << batchConvert(b, files);
    }
    const double one = median(ones), all = median(alls);
    const qsizetype expected = qsizetype(files.size()) * runs;
    if (before.size() != expected || now.size() != expected || withOptions.size() != expected ||
        ones.contains(-1) || alls.contains(-1) || !unavailable.isEmpty()) {
        std::printf("%-24s failed %s\n", qPrintable(name), qPrintable(unavailable));
        return false;
    }
    // The first document of each batch starts the instances; the others are the margin.
    auto margin = [&](const QList<double>& all) {
        QList<double> rest;
        for (qsizetype i = 0; i < all.size(); ++i)
            if (i % files.size() != 0) rest << all[i];
        return median(rest);
    };
    const double beforeMs = margin(before), nowMs = margin(now), optionsMs = margin(withOptions);
    const double batchMs = (all - one) / (files.size() - 1);
    if (batchMs <= 0) {
        // The batch of all took no longer than the batch of one: its margin is lost in the
        // machine's noise and no ratio can be formed.
        std::printf(
            "%-24s %9.0f %9.0f %9.0f %9s   (the suite's batch margin is below the noise: "
            "batch of 1 %.0f ms, of %lld %.0f ms; use more --runs)\n",
            qPrintable(name), beforeMs, nowMs, optionsMs, "n/a", one,
            static_cast<long long>(files.size()), all);
        return false;
    }
    std::printf("%-24s %9.0f %9.0f %9.0f %9.0f %9.2fx %9.2fx %9.2fx\n", qPrintable(name), beforeMs,
                nowMs, optionsMs, batchMs, nowMs / batchMs, optionsMs / batchMs, beforeMs / nowMs);
    return nowMs / batchMs <= 1.2 && optionsMs / batchMs <= 1.2;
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
    b.call.services.messages = &b.messages;
    b.settings.FILE_STORE_PATH = b.root.filePath(QStringLiteral("store"));
    QString why;
    const QString version = fnOfficeVersion(b.call, why);
    if (version.isEmpty()) {
        std::fprintf(stderr, "office suite not usable: %s\n", qPrintable(why));
        return 2;
    }
    b.profileUrl = seededProfileUrl(b.root.filePath(QStringLiteral("direct-profile")), version);
    // Job options a site might keep: an older PDF version and images at 150 dpi.
    b.jobOptions = write(b.root.filePath(QStringLiteral("Site.joboptions")),
                         "<< /CompatibilityLevel 1.5 /ColorImageResolution 150 "
                         "/GrayImageResolution 150 /DownsampleColorImages true "
                         "/DownsampleGrayImages true >> setdistillerparams\n");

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

    std::printf(
        "office suite %s, %d timed runs per document after one warm-up each; every run\n"
        "starts its own processes (the first document of a run costs this)\n",
        qPrintable(version), runs);
    std::printf("%-24s %10s %10s %10s %10s %10s   %s\n", "document", "before ms", "now ms",
                "suite ms", "now/before", "now/suite", "(words before/now/suite)");
    double logSum = 0;
    int counted = 0;
    bool firstNoSlower = true;
    for (const Document& d : documents) {
        // A warm-up of each side; also proves that each works.
        const bool beforeWorks = b.route(d, Route::PostScript) >= 0;
        if (b.route(d, Route::Pdf) < 0 || b.direct(d) < 0) {
            std::printf("%-24s failed\n", qPrintable(d.name));
            continue;
        }
        QList<double> before, now, direct;
        int beforeWords = -1, nowWords = 0;
        for (int i = 0; i < runs; ++i) {  // interleaved, so all sides share the machine's mood
            if (beforeWorks) {
                before << b.route(d, Route::PostScript);
                beforeWords = b.routeWords;
            }
            now << b.route(d, Route::Pdf);
            nowWords = b.routeWords;
            direct << b.direct(d);
        }
        const double r = median(now), p = median(direct), old = median(before);
        if (beforeWorks)
            std::printf("%-24s %10.0f %10.0f %10.0f %9.2fx %9.2fx   (%d/%d/%d)\n",
                        qPrintable(d.name), old, r, p, r / old, r / p, beforeWords, nowWords,
                        b.directWords);
        else
            std::printf("%-24s %10s %10.0f %10.0f %10s %9.2fx   (failed/%d/%d)\n",
                        qPrintable(d.name), "failed", r, p, "", r / p, nowWords, b.directWords);
        if (beforeWorks && r > old) firstNoSlower = false;
        logSum += std::log(r / p);
        ++counted;
    }
    if (counted == 0) return 1;
    const double overall = std::exp(logSum / counted);
    std::printf("geometric mean now/suite %.2fx; a first document no slower than before: %s\n",
                overall, firstNoSlower ? "met" : "NOT met");

    std::printf(
        "\n%d documents one after another, ms per document at the margin (to PDF, kept "
        "instances)\n",
        batch);
    std::printf("%-24s %9s %9s %9s %9s %10s %10s %10s\n", "documents", "before", "now", "now+opts",
                "suite", "now/", "now+opts/", "before/");
    std::printf("%-24s %9s %9s %9s %9s %10s %10s %10s\n", "", "(PS)", "(PDF)", "", "batch", "suite",
                "suite", "now");
    bool met = marginLine(b, runs, QStringLiteral("memo.doc (2 pages)"),
                          copies(b, made + QStringLiteral("/memo.doc"), batch), false);
    met = marginLine(b, runs, QStringLiteral("sheet.xls (60 rows)"),
                     copies(b, made + QStringLiteral("/sheet.xls"), batch), true) &&
          met;
    std::printf(
        "one more document within 1.2x of the suite's batch, with and without job "
        "options: %s\n",
        met ? "met" : "NOT met");
    return 0;
}
