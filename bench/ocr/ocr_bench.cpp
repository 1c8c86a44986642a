// bench_ocr: the text layer of scanned pages against OCRmyPDF on the same scans. Drawings and
// text pages whose words are known are drawn as 300 dpi scans (black and white and grey, some
// turned 90 degrees, some dirty), published by zuzavizar with [OCR=True] (kept running, as a
// publish run keeps it) and by OCRmyPDF; the words pdftotext finds in each PDF are counted
// against the known words, and the time per page is taken. Then the converter's peak memory on
// an A0 scan at 400 dpi with the text layer. Prints every figure and the ratios.
#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <optional>

#include "support/peak_memory.h"
#include "support/sample_files.h"
#include "support/scan_samples.h"

namespace {

using vpub::test::ScannedPage;
using vpub::test::ScanOptions;

// Needs an application object to exist, since the folder is taken from it; PATH is not searched.
QString zuzavizar() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("zuzavizar"));
}

// The converter's environment as the publisher gives it: one recogniser thread each.
QProcessEnvironment converterEnvironment() {
    // Used for the kept converter and for the single calls alike. OCRmyPDF does not get it:
    // runProgram gives it the plain system environment, so it may use more threads. CPU time is
    // printed beside wall time for that reason.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    return environment;
}

// The page carries its image together with the words drawn on it, and those words are what the
// text layer is later counted against.
struct Scan {
    QString name;
    ScannedPage page;
};

// In each set of options the numbers are, as far as the names show, resolution, bits, degrees
// turned and amount of dirt; the last one differs in each scan. The first scan must stay a 1-bit
// one, because main writes it with G4 compression for the warm-up job.
QList<Scan> scans() {
    const QString number = QStringLiteral("VX-4711-002");
    const QString title = QStringLiteral("PUMP HOUSING ASSEMBLY");
    auto drawing = [&](const ScanOptions& o) {
        return vpub::test::scannedDrawing(number, title, o);
    };
    return {
        {QStringLiteral("drawing A3 1-bit"), drawing({300, 1, 0, 0, 1})},
        {QStringLiteral("drawing A3 1-bit turned 90"), drawing({300, 1, 90, 0, 2})},
        {QStringLiteral("drawing A3 1-bit turned 270"), drawing({300, 1, 270, 0, 3})},
        {QStringLiteral("drawing A3 1-bit dirty"), drawing({300, 1, 0, 0.002, 4})},
        {QStringLiteral("drawing A3 8-bit"), drawing({300, 8, 0, 0, 5})},
        {QStringLiteral("drawing A3 8-bit turned 90, dirty"), drawing({300, 8, 90, 0.001, 6})},
        {QStringLiteral("text A4 1-bit"), vpub::test::scannedTextPage({300, 1, 0, 0, 7}, 0)},
        {QStringLiteral("text A4 8-bit"), vpub::test::scannedTextPage({300, 8, 0, 0, 8}, 2)},
        {QStringLiteral("text A4 1-bit turned 90"),
         vpub::test::scannedTextPage({300, 1, 90, 0, 9}, 4)},
        {QStringLiteral("text A4 1-bit dirty"),
         vpub::test::scannedTextPage({300, 1, 0, 0.002, 10}, 6)},
        {QStringLiteral("letter A4 8-bit dirty"),
         vpub::test::scannedLetter({300, 8, 0, 0.001, 11})},
    };
}

// The text goes to standard output and is split at white space, with empty parts dropped so that
// line ends and page breaks do not count as words. A PDF that does not exist gives an empty list,
// and so no found words.
QStringList pdfWords(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return QString::fromUtf8(p.readAllStandardOutput()).split(space, Qt::SkipEmptyParts);
}

// How many of the known words (counted with repeats) are among the found ones, and how many
// found words are none of them.
struct Count {
    int known = 0, found = 0, other = 0;
};
// The found list is taken by value because each match is struck off it, so a word drawn twice must
// also be found twice. Known A, A, B against found A, B, C gives known 3, found 2 and other 1.
// Order plays no part, but the spelling must match exactly.
Count count(const QStringList& known, QStringList found) {
    Count c;
    c.known = int(known.size());
    for (const QString& word : known)
        if (found.removeOne(word)) ++c.found;
    c.other = int(found.size());
    return c;
}

// CPU seconds of a process, from /proc.
double cpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray text = stat.readAll();
    // The program name stands in brackets and may itself contain spaces or brackets, so the text
    // is cut after the last bracket and the blank behind it. What is left starts with the process
    // state, which puts user time at index 11 and system time at index 12.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return 0;
    // Both values are in clock ticks since the process started. At 100 ticks a second, 250 and 50
    // ticks make 3 seconds.
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// Adds up the children that have ended and been waited for, over the whole life of this program. A
// single run is therefore the difference of two calls, the second made after the wait. The kept
// converter is not in it while it runs, which is why cpuSeconds reads that one from /proc.
double childrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

// One conversion of one scan, whichever program made it, so that printRow and Totals treat all of
// them alike.
struct Result {
    Count words;
    double seconds = 0;
    double cpu = 0;
    int notes = 0;
    bool ok = false;
};

// zuzavizar kept running, as each conversion worker of a publish run keeps it.
class Served {
public:
    // The greeting has to be read here. Left in the pipe, it would be taken for the answer to the
    // first job, and each later answer would belong to the job before.
    Served() {
        process_.setProcessEnvironment(converterEnvironment());
        process_.start(zuzavizar(), {QStringLiteral("--serve")});
        process_.waitForStarted();
        line();  // the greeting
    }
    // The end of input tells the converter to stop. It gets up to 30 seconds for that before
    // process_ itself is destroyed.
    ~Served() {
        process_.closeWriteChannel();
        process_.waitForFinished(30000);
    }
    // Sends one job as a line and reads lines until one is not a note; that last line is the
    // answer. Jobs must not overlap, since answers carry no job name and the process time is read
    // as a before and after difference.
    Result run(const QString& in, const QString& out, const QStringList& known) {
        Result r;
        const double cpuBefore = cpuSeconds(process_.processId());
        QElapsedTimer clock;
        clock.start();
        process_.write(
            QStringLiteral("[FILEIN=%1][FILEOUT=%2][PID=bench][OCR=True]\n").arg(in, out).toUtf8());
        QByteArray answer = line();
        while (answer.startsWith("note ")) {
            ++r.notes;
            std::printf("    note: %s\n", answer.mid(5).constData());
            answer = line();
        }
        // Wall and CPU time are taken before pdfWords starts pdftotext, so counting the words
        // costs the converter nothing.
        r.seconds = clock.nsecsElapsed() / 1e9;
        r.cpu = cpuSeconds(process_.processId()) - cpuBefore;
        r.ok = answer == "ok";
        r.words = count(known, pdfWords(out));
        return r;
    }

private:
    // Gives an empty array when nothing arrives for ten minutes or the process has ended. That is
    // neither a note nor "ok", so run stops reading and marks the job as failed.
    QByteArray line() {
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(600000)) return {};
        return process_.readLine().trimmed();
    }
    QProcess process_;
};

// Measures a program that is started for one scan and ends after it, so loading the recogniser is
// part of the time. Compare Served, where that cost falls on the warm-up job.
Result runProgram(
    const QString& program, const QStringList& arguments, const QString& out,
    const QStringList& known,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    Result r;
    const double cpuBefore = childrenCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    QProcess p;
    // Error messages of the program go straight to this program's error output, where they can be
    // read as they come.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setProcessEnvironment(environment);
    p.start(program, arguments);
    p.waitForFinished(-1);
    r.seconds = clock.nsecsElapsed() / 1e9;
    // Must be read after waitForFinished, when the child has been collected, and before pdfWords,
    // whose pdftotext is a child too and would be counted in.
    r.cpu = childrenCpuSeconds() - cpuBefore;
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    r.words = count(known, pdfWords(out));
    return r;
}

// The rotation option is separate because finding the page direction takes extra time. Measuring
// with and without it shows both the speed on upright pages and the words gained on turned ones.
QStringList ocrmypdfArguments(const QString& in, const QString& out, bool rotate) {
    QStringList a = {QStringLiteral("-q"), QStringLiteral("--image-dpi"), QStringLiteral("300")};
    if (rotate) a << QStringLiteral("--rotate-pages");
    return a << in << out;
}

// Sums over all scans; printTotal divides the times by the number of pages. Words are added before
// the percentage is taken, so a page with many words weighs more than one with few.
struct Totals {
    Count words;
    double seconds = 0, cpu = 0;
    void add(const Result& r) {
        words.known += r.words.known;
        words.found += r.words.found;
        words.other += r.words.other;
        seconds += r.seconds;
        cpu += r.cpu;
    }
};

void printRow(const char* name, const Result& r) {
    // The lower limit of 1 keeps a scan without known words from dividing by zero. With 45 of 50
    // words found the line shows 90.0%.
    std::printf("  %-24s %4d/%-4d found %5.1f%%  other %3d   %6.2f s  cpu %6.2f s%s\n", name,
                r.words.found, r.words.known, 100.0 * r.words.found / std::max(1, r.words.known),
                r.words.other, r.seconds, r.cpu, r.ok ? "" : "  (FAILED)");
}

void printTotal(const char* name, const Totals& t, int pages) {
    std::printf("%-26s %4d/%-4d found %5.1f%%  other %3d   %6.2f s/page  cpu %5.2f s/page\n", name,
                t.words.found, t.words.known, 100.0 * t.words.found / std::max(1, t.words.known),
                t.words.other, t.seconds / pages, t.cpu / pages);
}

void benchMemory(const QDir& work, const char* name, int bits, bool textLayer) {
    const QString in = work.filePath(QStringLiteral("a0-%1.tif").arg(bits));
    // The scan is drawn and written only once for each bit depth. The call with the text layer
    // finds the file left by the call without it, so both measure the same input.
    if (!QFile::exists(in)) {
        const ScannedPage page = vpub::test::scannedDrawing(
            QStringLiteral("VX-9000-001"), QStringLiteral("PLANT LAYOUT"), {400, bits, 0, 0, 1},
            QSizeF(1189, 841));
        vpub::test::writeTiffImage(in, page.image,
                                   bits == 1 ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW, 1, 400);
    }
    const QString out = work.filePath(QStringLiteral("a0.pdf"));
    // Without the text layer the third part is empty and the job has no OCR setting. The converter
    // runs as a process of its own, so the memory used here to draw the scan is not in its peak.
    const vpub::bench::PeakRun run = vpub::bench::runMeasuringPeak(
        zuzavizar(), {QStringLiteral("[FILEIN=%1][FILEOUT=%2][PID=bench]%3")
                          .arg(in, out, textLayer ? QStringLiteral("[OCR=True]") : QString())});
    // The word count shows whether a text layer really came out, which the memory figure alone
    // would not tell.
    const QStringList words = pdfWords(out);
    std::printf("%-40s peak memory %6.1f MB (goal < 600 MB), %6.2f s, exit %d, %lld words\n", name,
                run.peakKb / 1024.0, run.seconds, run.exitCode, qint64(words.size()));
}

}  // namespace

int main(int argc, char** argv) {
    // Has to stay ahead of everything else: a status of zero or more ends the program at once,
    // before Qt is set up.
    if (const int status = vpub::bench::runAsPeakGoBetween(argc, argv); status >= 0) return status;
    // Set before the application object, which picks its platform when it is made. The scans are
    // drawn in memory, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (!QFile::exists(zuzavizar())) {
        std::fprintf(stderr, "zuzavizar not found beside this program\n");
        return 1;
    }
    const QString ocrmypdf = QStandardPaths::findExecutable(QStringLiteral("ocrmypdf"));
    if (ocrmypdf.isEmpty())
        std::printf(
            "ocrmypdf is not installed (Debian package ocrmypdf): measuring zuzavizar "
            "alone\n");
    QTemporaryDir tmp;
    const QDir work(tmp.path());
    // --memory: the A0 measurements alone.
    const bool memoryOnly = argc > 1 && std::strcmp(argv[1], "--memory") == 0;
    // The list is empty with --memory, so set.first() and the divisions by the number of pages
    // below are reached only when that option is absent.
    const QList<Scan> set = memoryOnly ? QList<Scan>() : scans();
    std::printf(
        "Scans at 300 dpi, one page each: the known words pdftotext finds in each PDF\n"
        "(\"other\": words found that are none of the known ones), wall and CPU time\n");
    Totals ours, oursCold, theirs, theirsRotating;
    if (!memoryOnly) {
        // Lives until the end of this block, so the kept converter has stopped before the memory
        // measurements start.
        Served served;
        // The recogniser loads on the first job; a run pays that once per converter.
        const QString warm = work.filePath(QStringLiteral("warm.tif"));
        vpub::test::writeTiffImage(warm, set.first().page.image, COMPRESSION_CCITTFAX4, 1, 300);
        // The result is thrown away and no words are passed, so the loading time stays out of the
        // totals of the kept converter.
        served.run(warm, work.filePath(QStringLiteral("warm.pdf")), {});
        for (int i = 0; i < set.size(); ++i) {
            const Scan& s = set[i];
            // G4 holds 1-bit images only, so the image format picks the compression and grey scans
            // go out as LZW.
            const bool mono = s.page.image.format() == QImage::Format_Mono;
            const QString in = work.filePath(QStringLiteral("scan%1.tif").arg(i));
            vpub::test::writeTiffImage(in, s.page.image,
                                       mono ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW, 1, 300);
            std::printf("%s (%lld known words)\n", qPrintable(s.name), qint64(s.page.words.size()));
            const Result kept =
                served.run(in, work.filePath(QStringLiteral("ours%1.pdf").arg(i)), s.page.words);
            printRow("zuzavizar, kept", kept);
            ours.add(kept);
            const QString cold = work.filePath(QStringLiteral("cold%1.pdf").arg(i));
            // The same scan again in a new process and to another file, so the difference from the
            // kept result is the price of starting and loading for each call.
            const Result single = runProgram(
                zuzavizar(),
                {QStringLiteral("[FILEIN=%1][FILEOUT=%2][PID=bench][OCR=True]").arg(in, cold)},
                cold, s.page.words, converterEnvironment());
            printRow("zuzavizar, one call", single);
            oursCold.add(single);
            if (ocrmypdf.isEmpty()) continue;
            // The flag becomes 0 or 1 in the file name, so the two results do not overwrite each
            // other.
            for (const bool rotate : {false, true}) {
                const QString out =
                    work.filePath(QStringLiteral("ocrmypdf%1-%2.pdf").arg(i).arg(rotate));
                const Result r =
                    runProgram(ocrmypdf, ocrmypdfArguments(in, out, rotate), out, s.page.words);
                printRow(rotate ? "ocrmypdf --rotate-pages" : "ocrmypdf", r);
                (rotate ? theirsRotating : theirs).add(r);
            }
        }
    }
    const int pages = int(set.size());
    if (memoryOnly)
        std::printf("(--memory: the scans are left out)\n");
    else
        std::printf("\nAll %d scans\n", pages);
    if (!memoryOnly) printTotal("zuzavizar, kept running", ours, pages);
    if (!memoryOnly) printTotal("zuzavizar, one call each", oursCold, pages);
    if (!memoryOnly && !ocrmypdf.isEmpty()) {
        printTotal("ocrmypdf", theirs, pages);
        printTotal("ocrmypdf --rotate-pages", theirsRotating, pages);
        // Both lines compare totals over the same scans, so the seconds can be divided without
        // going through pages. A ratio of 0.50x means half the time of OCRmyPDF, and +12 means
        // twelve more known words found.
        for (const auto& [name, t] :
             {std::pair<const char*, const Totals&>{"ocrmypdf", theirs},
              std::pair<const char*, const Totals&>{"ocrmypdf --rotate-pages", theirsRotating}}) {
            std::printf(
                "vs %-23s words found %+d (goal >= 0); time per page kept %.2fx, one "
                "call %.2fx (goal <= 1x)\n",
                name, ours.words.found - t.words.found, ours.seconds / t.seconds,
                oursCold.seconds / t.seconds);
        }
    }
    std::printf("\nA0 scan at 400 dpi (18728 x 13244), one run\n");
    // Each depth runs first without and then with the text layer, so the difference between the
    // two lines is what the recogniser adds to the peak.
    benchMemory(work, "1-bit G4, no text layer", 1, false);
    benchMemory(work, "1-bit G4, text layer", 1, true);
    benchMemory(work, "8-bit LZW, no text layer", 8, false);
    benchMemory(work, "8-bit LZW, text layer", 8, true);
    return 0;
}
