// Times zuzavizar per page beside a standard tool doing the same job on the same file, and
// measures its peak memory on a 1-bit A0 scan at 400 dpi. Prints every figure and the ratios.
//   TIFF -> PDF:  zuzavizar vs tiff2pdf -z (G4 pages pass through, others Flate compressed)
//   a batch of small drawings: zuzavizar started per drawing and kept running (--serve) vs
//                 tiff2pdf per drawing
//   TIFF -> JPEG: zuzavizar vs tiffcp (page to a plain TIFF) + Qt's JPEG writer, quality 90
//   the check of the finished file: its share of a conversion, measured inside the same
//                 conversions (the converter's job run in this process), for PDF and JPEG
//                 from TIFF and for PDF from a vector PDF (copied, turned) and from PostScript
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

#include "converter/convert.h"
#include "filecheck/pdf_check.h"
#include "support/peak_memory.h"

// POSIX leaves the declaration of environ to the program. runProgram passes it to posix_spawn so
// that the tools it starts get the same environment as this process.
extern char** environ;

namespace {

// The status stays -1 when the program could not be started or was ended by a signal, so 0 means a
// normal exit with success and nothing else.
struct Run {
    double seconds = 0;
    int status = -1;
};

// Starts the program directly (no shell) and waits for it.
Run runProgram(const QString& program, const QStringList& arguments) {
    // The byte arrays own the text that argv points at, so they must live, unchanged, until
    // posix_spawn has returned.
    std::vector<QByteArray> bytes{QFile::encodeName(program)};
    for (const QString& a : arguments) bytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    // The pointers are taken in a second pass, once the vector has stopped growing, and the list
    // must end with a null pointer because no count is handed over.
    for (QByteArray& b : bytes) argv.push_back(b.data());
    argv.push_back(nullptr);
    Run run;
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    // posix_spawn takes argv[0] as a path and does not search PATH, which is why callers look a
    // tool up with findExecutable first. The clock already runs here, so the cost of starting the
    // process is part of the figure.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return run;
    int status = 0;
    // Waiting here both ends the measured time and collects the child, so that no finished process
    // is left behind by the many rounds.
    waitpid(pid, &status, 0);
    run.seconds = clock.nsecsElapsed() / 1e9;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Best of a few rounds: the figure least disturbed by other work on the machine.
double bestOf(int rounds, const std::function<double()>& once) {
    // The start value only has to be larger than any real figure, in whatever unit the callback
    // returns: most callers give seconds, benchReading gives milliseconds.
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) best = std::min(best, once());
    return best;
}

// Mixes the bits of x so that neighbouring pixels get unrelated values. The arithmetic is unsigned
// and wraps, and nothing random goes in, so the same sheet comes out pixel for pixel in each run
// and figures from different runs can be compared.
quint32 hash(quint32 x) {
    x ^= x >> 16;
    x *= 0x7feb352d;
    x ^= x >> 15;
    x *= 0x846ca68b;
    return x ^ (x >> 16);
}

// A drawing-like 1-bit row: a frame grid, and blocks of text-like marks between the lines.
void drawingRow(uchar* row, int width, int y, int page) {
    // Grid lines are 3 pixels thick and 400 apart, both down and across, so rows 0 to 2, 400 to
    // 402 and so on are black from edge to edge.
    const bool gridRow = y % 400 < 3;
    for (int x = 0; x < width; ++x) {
        bool black = gridRow || x % 400 < 3;
        const int cellX = x / 400, cellY = y / 400;
        // Marks fill one grid cell in three, along diagonals that shift with the page number.
        // Inside a cell, 10 rows of 14 and 7 columns of 9 may carry ink, which leaves gaps like
        // those between lines and letters. Halving x and y in the hash makes specks up to 2 x 2
        // pixels, and about one in five is black.
        if (!black && (cellX + cellY + page) % 3 == 0 && y % 14 < 10 && x % 9 < 7)
            black = hash(quint32((y / 2) * 7919 + (x / 2) + page * 104729)) % 5 == 0;
        // Pixels are packed with the leftmost in the highest bit: x = 10 falls in byte 1, under
        // the mask 1 << 5. A set bit means black, which matches the MINISWHITE tag in writeTiff.
        // White pixels must be cleared explicitly because the caller uses one buffer for all rows
        // of a page.
        if (black)
            row[x >> 3] |= uchar(1 << (7 - (x & 7)));
        else
            row[x >> 3] &= uchar(~(1 << (7 - (x & 7))));
    }
}

// A scanned-photo-like colour row: gradients, with a little noise in every fourth pixel.
void colourRow(uchar* row, int width, int y, int height, int page) {
    for (int x = 0; x < width; ++x) {
        const quint32 h = hash(quint32(y * 131071 + x + page));
        // The shift leaves 24 bits, so the cast to int cannot turn negative and the noise stays
        // between -2 and 2. All three channels of a pixel get the same noise.
        const int noise = h % 4 == 0 ? int(h >> 8) % 5 - 2 : 0;
        // The clamp matters at the edges of the gradient: at x = 0 a noise of -2 would wrap to 254
        // as a uchar and put a bright dot in a dark column. In the middle of a 1654 pixel row, x =
        // 827 gives 827 * 255 / 1654 = 127.
        row[3 * x] = uchar(std::clamp(x * 255 / width + noise, 0, 255));
        row[3 * x + 1] = uchar(std::clamp(y * 255 / height + noise, 0, 255));
        row[3 * x + 2] = uchar(std::clamp(128 + (x + y + page * 50) % 97 + noise, 0, 255));
    }
}

// Describes one test page. The colour flag also settles the coding in writeTiff: 8-bit RGB with
// LZW when set, 1-bit with G4 otherwise.
struct Sheet {
    int width, height, dpi;
    bool colour;
    int rowsPerStrip;  // 0: one strip per page
};

// Writes a file of equal-sized pages row by row, so even the A0 sheet needs just one row in memory
// here. The page number goes into the pattern, so the pages of a file differ.
void writeTiff(const QString& path, const Sheet& s, int pages) {
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    for (int p = 0; p < pages; ++p) {
        // libtiff starts each directory with fresh tags, so the whole set is given again for each
        // page, and before its first scanline. The casts matter because TIFFSetField takes
        // variable arguments and cannot convert a value of the wrong type.
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(s.width));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(s.height));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(s.colour ? 8 : 1));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(s.colour ? 3 : 1));
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, s.colour ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, s.colour ? COMPRESSION_LZW : COMPRESSION_CCITTFAX4);
        // The strip height decides how much a reader meets as one compressed piece. With 0 the
        // whole page is a single strip; with 64 an A3 page of 4961 rows has 78 strips, the last
        // one shorter.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP,
                     uint32_t(s.rowsPerStrip > 0 ? s.rowsPerStrip : s.height));
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(s.dpi));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(s.dpi));
        if (pages > 1) {
            TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
            TIFFSetField(tif, TIFFTAG_PAGENUMBER, uint16_t(p), uint16_t(pages));
        }
        // The 1-bit size is rounded up to whole bytes: 3508 pixels need (3508 + 7) / 8 = 439
        // bytes, the last one half used. A colour row of 1654 pixels takes 4962 bytes.
        QByteArray row(s.colour ? s.width * 3 : (s.width + 7) / 8, '\0');
        auto* data = reinterpret_cast<uchar*>(row.data());
        for (int y = 0; y < s.height; ++y) {
            if (s.colour)
                colourRow(data, s.width, y, s.height, p);
            else
                drawingRow(data, s.width, y, p);
            TIFFWriteScanline(tif, data, uint32_t(y), 0);
        }
        // Closes the current page and begins a new directory, which is what makes the next turn of
        // the loop a further page and not an overwrite of this one.
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
}

// Looks in the folder of this program, not in PATH, so the converter measured is the one built
// beside it. A QCoreApplication must exist before the call.
QString zuzavizar() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("zuzavizar"));
}

// The whole job is a single argument made of bracketed settings; benchBatch takes that one string
// as a line for --serve. Both paths go into one arg call, so a path that happens to contain %2 is
// not filled in a second time.
QStringList jobArguments(const QString& in, const QString& out) {
    return {QStringLiteral("[BACKCOLOUR=16777215][BPP=0][DOCTYPE=Auto][DPI=0][FILEIN=%1]"
                           "[FILEOUT=%2][PID=bench][ROTATION=0][REDLINES=False][TYPEX=False]")
                .arg(in, out)};
}

// A failure is printed and the benchmark goes on, so a figure has to be read together with any "!"
// line above it.
double timed(const QString& program, const QStringList& arguments, const char* what) {
    const Run r = runProgram(program, arguments);
    if (r.status != 0) std::printf("  ! %s exited with %d\n", what, r.status);
    return r.seconds;
}

void printRow(const char* name, int pages, double ours, double theirs, const char* tool) {
    std::printf(
        "%-34s zuzavizar %8.1f ms/page   %-16s %8.1f ms/page   ratio %5.2fx (goal <= 1.5x)\n", name,
        ours * 1000 / pages, tool, theirs * 1000 / pages, ours / theirs);
}

// Both programs read the same input file, and each round overwrites the output of the one before,
// so the sizes printed at the end belong to the last round of each.
void benchPdf(const QDir& work, const char* name, const Sheet& sheet, int pages) {
    const QString in = work.filePath(QStringLiteral("pdf-in.tif"));
    writeTiff(in, sheet, pages);
    const QString tiff2pdf = QStandardPaths::findExecutable(QStringLiteral("tiff2pdf"));
    const QString ours = work.filePath(QStringLiteral("ours.pdf"));
    const QString theirs = work.filePath(QStringLiteral("theirs.pdf"));
    const double a =
        bestOf(3, [&] { return timed(zuzavizar(), jobArguments(in, ours), "zuzavizar"); });
    const double b = bestOf(3, [&] {
        return timed(tiff2pdf, {QStringLiteral("-z"), QStringLiteral("-o"), theirs, in},
                     "tiff2pdf");
    });
    printRow(name, pages, a, b, "tiff2pdf -z");
    std::printf("%-34s output sizes: zuzavizar %lld KB, tiff2pdf %lld KB\n", "",
                QFile(ours).size() / 1024, QFile(theirs).size() / 1024);
}

// What every run pays before any page: starting the process and converting a tiny page.
void benchStart(const QDir& work) {
    // With a page this small nearly all the time is fixed cost. Per-page figures from benchPdf
    // include a tenth of that cost, since they spread one start over 10 pages.
    const QString in = work.filePath(QStringLiteral("tiny.tif"));
    writeTiff(in, {64, 64, 100, false, 0}, 1);
    const QString tiff2pdf = QStandardPaths::findExecutable(QStringLiteral("tiff2pdf"));
    const QString ours = work.filePath(QStringLiteral("tiny-ours.pdf"));
    const QString theirs = work.filePath(QStringLiteral("tiny-theirs.pdf"));
    const double a =
        bestOf(5, [&] { return timed(zuzavizar(), jobArguments(in, ours), "zuzavizar"); });
    const double b = bestOf(5, [&] {
        return timed(tiff2pdf, {QStringLiteral("-o"), theirs, in}, "tiff2pdf");
    });
    std::printf("%-34s zuzavizar %8.1f ms/run    %-16s %8.1f ms/run    (fixed cost of a run)\n",
                "process start, 64 x 64 page", a * 1000, "tiff2pdf", b * 1000);
}

// Small one-page drawings one after another, as a publish run meets them: a process started
// for each, one kept running and fed a job per line, and tiff2pdf started for each.
void benchBatch(const QDir& work, int drawings) {
    // All three ways convert this one input, so they differ in how the work is started and not in
    // what is drawn. The size is A4 at 200 dpi.
    const QString in = work.filePath(QStringLiteral("batch-in.tif"));
    writeTiff(in, {1654, 2339, 200, false, 0}, 1);
    const QString tiff2pdf = QStandardPaths::findExecutable(QStringLiteral("tiff2pdf"));
    // Output names are numbered within a batch and used again by the next round and the next
    // method, so files are overwritten and the folder does not grow with the rounds.
    const auto out = [&work](int i) {
        return work.filePath(QStringLiteral("batch-%1.pdf").arg(i));
    };
    const double cold = bestOf(3, [&] {
        // The clock covers the whole batch, and the single times that timed returns are dropped.
        // That keeps this figure comparable with the served one, where a single job has no process
        // of its own.
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < drawings; ++i)
            timed(zuzavizar(), jobArguments(in, out(i)), "zuzavizar");
        return clock.nsecsElapsed() / 1e9;
    });
    const double warm = bestOf(3, [&] {
        QElapsedTimer clock;
        clock.start();
        // A new serving process is started in each round, inside the measured time, so its start
        // and its end are shared out over the drawings of the batch.
        QProcess serving;
        serving.start(zuzavizar(), {QStringLiteral("--serve")});
        serving.waitForStarted();
        // Starting at -1 makes the greeting raise the count to 0 without being compared with "ok";
        // from then on the count equals the number of jobs answered.
        int answers = -1;  // the greeting comes first
        for (int i = 0; i < drawings; ++i) {
            serving.write(jobArguments(in, out(i)).first().toUtf8() + '\n');
            // One job at a time, as a worker hands them over.
            while (answers < i) {
                while (!serving.canReadLine()) serving.waitForReadyRead(60000);
                const QByteArray line = serving.readLine().trimmed();
                if (answers >= 0 && line != "ok")
                    std::printf("  ! served job: %s\n", line.constData());
                ++answers;
            }
        }
        // Closing the channel gives the converter its end of input. Waiting for it to finish keeps
        // the work on the last job inside the measured time.
        serving.closeWriteChannel();
        serving.waitForFinished(60000);
        return clock.nsecsElapsed() / 1e9;
    });
    const double reference = bestOf(3, [&] {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < drawings; ++i)
            timed(tiff2pdf, {QStringLiteral("-o"), out(i), in}, "tiff2pdf");
        return clock.nsecsElapsed() / 1e9;
    });
    std::printf(
        "%-34s a process per drawing %6.1f ms   kept running %6.1f ms   tiff2pdf %6.1f ms\n",
        "A4 200 dpi G4, ms per drawing", cold * 1000 / drawings, warm * 1000 / drawings,
        reference * 1000 / drawings);
    std::printf(
        "%-34s kept running vs a process each %5.2fx faster; vs tiff2pdf ratio %5.2fx "
        "(goal <= 1.5x)\n",
        "", cold / warm, warm / reference);
}

// One page per run: a JPEG holds the first page only.
void benchJpeg(const QDir& work, const char* name, const Sheet& sheet) {
    const QString in = work.filePath(QStringLiteral("jpeg-in.tif"));
    writeTiff(in, sheet, 1);
    const QString tiffcp = QStandardPaths::findExecutable(QStringLiteral("tiffcp"));
    const QString ours = work.filePath(QStringLiteral("ours.jpg"));
    const QString plain = work.filePath(QStringLiteral("plain.tif"));
    const QString theirs = work.filePath(QStringLiteral("theirs.jpg"));
    const double a =
        bestOf(3, [&] { return timed(zuzavizar(), jobArguments(in, ours), "zuzavizar"); });
    // Two steps make up the reference: tiffcp, started as a process, unpacks the page into a plain
    // TIFF, then Qt reads that file and writes the JPEG in this process. The clock spans both,
    // including the intermediate file.
    const double b = bestOf(3, [&] {
        QElapsedTimer clock;
        clock.start();
        timed(tiffcp,
              {QStringLiteral("-c"), QStringLiteral("none"), in + QStringLiteral(",0"), plain},
              "tiffcp");
        QImage image = QImageReader(plain).read();
        // A 1-bit image is widened to 8-bit grey before it goes to the JPEG writer, and the cost
        // of that counts as part of the reference.
        if (image.format() == QImage::Format_Mono)
            image = image.convertToFormat(QImage::Format_Grayscale8);
        QImageWriter writer(theirs, "jpeg");
        writer.setQuality(90);
        if (!writer.write(image)) std::printf("  ! Qt's JPEG writer failed\n");
        return clock.nsecsElapsed() / 1e9;
    });
    printRow(name, 1, a, b, "tiffcp + Qt");
}

// The conversion's own job in this process, which times its check of the finished file apart
// from the rest; best of 3 conversions (the least disturbed).
void benchCheckJob(const char* name, vpub::converter::Job job, int pages) {
    // The job came in by value, so these fields are filled in here without changing the caller's
    // copy, which benchVectorChecks goes on to use for the next route.
    job.processId = QStringLiteral("bench");
    job.created = QDateTime::currentDateTime();
    vpub::converter::ConversionReport best;
    // The largest possible total makes the first finished conversion the best so far. The report
    // is then kept whole, so the check time and the total always come from the same conversion and
    // are never the best of two different ones.
    best.totalNs = std::numeric_limits<qint64>::max();
    for (int i = 0; i < 3; ++i) {
        try {
            const vpub::converter::ConversionReport t = vpub::converter::convert(job);
            if (t.totalNs < best.totalNs) best = t;
        } catch (const std::exception& e) {
            // A conversion that throws ends this row without figures; the benchmarks after it
            // still run.
            std::printf("  ! %s: %s\n", name, e.what());
            return;
        }
    }
    // The share is taken against the conversion without its check, not against the total. A total
    // of 115 ms with 15 ms of checking leaves 100 ms and prints 15.0%; against the total it would
    // be 13.0%.
    const double rest = double(best.totalNs - best.checkNs);
    std::printf(
        "%-34s conversion %8.1f ms/page   check %6.1f ms/page   check adds %5.1f%% (goal <= "
        "15%%)\n",
        name, rest / 1e6 / pages, best.checkNs / 1e6 / pages, 100.0 * best.checkNs / rest);
}

// The output argument is used as the file name extension, and "jpg" also makes the page count 1,
// so that the time is not divided by pages that were never written.
void benchCheck(const QDir& work, const char* name, const Sheet& sheet, int pages,
                const char* output = "pdf") {
    const QString in = work.filePath(QStringLiteral("check-in.tif"));
    writeTiff(in, sheet, pages);
    vpub::converter::Job job;
    job.fileIn = in;
    job.fileOut = work.filePath(QStringLiteral("check-out.") + QLatin1String(output));
    // A JPEG holds the first page only.
    benchCheckJob(name, job, std::strcmp(output, "jpg") == 0 ? 1 : pages);
}

// A CAD plot as PostScript: an A1 sheet of short lines, labels and a shaded title block per page.
QByteArray vectorDrawing(int pages) {
    // Each page seeds the generator with its own number, so pages differ from one another but a
    // page is the same in each run. Lines start between 40 and 2339 across and 40 and 1639 up and
    // move at most 40 points either way, so they reach 2379 and 1679 at most and stay on the 2384
    // x 1684 sheet.
    QByteArray ps = "%!PS-Adobe-3.0\n%%Pages: " + QByteArray::number(pages) +
                    "\n%%EndComments\n/Helvetica findfont 7 scalefont setfont 0.3 setlinewidth\n";
    for (int p = 1; p <= pages; ++p) {
        ps += "%%Page: " + QByteArray::number(p) + " " + QByteArray::number(p) +
              "\n<< /PageSize [2384 1684] >> setpagedevice " + QByteArray::number(p) +
              " srand\n"
              "20000 { rand 2300 mod 40 add rand 1600 mod 40 add moveto\n"
              "  rand 81 mod 40 sub rand 81 mod 40 sub rlineto stroke } repeat\n"
              "600 { rand 2300 mod 40 add rand 1600 mod 40 add moveto (PUMP P-101 DN50) show }"
              " repeat\n"
              "gsave 1900 40 translate 440 200 scale 220 100 8 [220 0 0 -100 0 100]\n"
              "{ 220 string dup 0 1 219 { 2 copy rand 256 mod put pop } for } image grestore\n"
              "showpage\n";
    }
    return ps + "%%EOF\n";
}

// The part of a vector PDF's check that reads the file as it stands (the rest draws every page).
void benchReading(const QString& pdf, int pages) {
    // Returns milliseconds where the other callbacks return seconds, which is why the result is
    // printed without a factor of 1000. The PDF must already be there: it is the output of the
    // benchCheckJob call just before.
    const double ms = bestOf(3, [&] {
        QElapsedTimer clock;
        clock.start();
        const vpub::PdfFileCheck read = vpub::fnCheckPdfFile(pdf);
        if (!read.problem.isEmpty()) std::printf("  ! %s\n", qPrintable(read.problem));
        return clock.nsecsElapsed() / 1e6;
    });
    std::printf(
        "%-34s of the check, reading the PDF as it stands %5.1f ms/page; the rest draws "
        "every page\n",
        "", ms / pages);
}

// The vector routes: a PDF copied as it is, turned by Ghostscript, and PostScript distilled.
void benchVectorChecks(const QDir& work) {
    const QString ps = work.filePath(QStringLiteral("plot.ps"));
    QFile file(ps);
    if (!file.open(QIODevice::WriteOnly) || file.write(vectorDrawing(3)) < 0) return;
    // Closing writes out what QFile still holds in its buffer; gs opens the same path next and
    // would otherwise read a PostScript file that is cut short.
    file.close();
    const QString pdf = work.filePath(QStringLiteral("plot.pdf"));
    // The input for the two PDF routes is made here, outside any measured time. When gs is not
    // installed the path is empty, the status is not 0, and the vector figures are left out while
    // the rest of the program goes on.
    if (runProgram(QStandardPaths::findExecutable(QStringLiteral("gs")),
                   {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                    QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=pdfwrite"),
                    QStringLiteral("-sOutputFile=") + pdf, ps})
            .status != 0) {
        std::printf("  ! gs could not make the vector drawing\n");
        return;
    }
    // One job serves all three routes and each writes plot-out.pdf, so order matters: benchReading
    // has to follow directly on the conversion whose file it is meant to read, and the rotation
    // must go back to 0 before the PostScript route.
    vpub::converter::Job job;
    job.fileIn = pdf;
    job.fileOut = work.filePath(QStringLiteral("plot-out.pdf"));
    benchCheckJob("A1 vector PDF, copied as it is", job, 3);
    job.rotation = 90;
    benchCheckJob("A1 vector PDF, turned 90 degrees", job, 3);
    benchReading(job.fileOut, 3);
    job.rotation = 0;
    job.fileIn = ps;
    benchCheckJob("A1 vector PostScript -> PDF", job, 3);
    benchReading(job.fileOut, 3);
}

// Runs the converter as a process of its own, so the peak is not mixed with the memory of this
// program. For scale, the A0 bitmap takes 1656 bytes a row over 18724 rows, about 30 MB.
void benchMemory(const QDir& work, const char* name, const Sheet& sheet) {
    const QString in = work.filePath(QStringLiteral("a0.tif"));
    writeTiff(in, sheet, 1);
    const QString out = work.filePath(QStringLiteral("a0.pdf"));
    const vpub::bench::PeakRun run =
        vpub::bench::runMeasuringPeak(zuzavizar(), jobArguments(in, out));
    std::printf("%-34s peak memory %6.1f MB (goal < 300 MB), %.2f s, exit %d, PDF %lld KB\n", name,
                run.peakKb / 1024.0, run.seconds, run.exitCode, QFile(out).size() / 1024);
}

}  // namespace

int main(int argc, char** argv) {
    // Must come first. A status of zero or more ends the program here, before a Qt application or
    // a temporary folder exists; a negative one lets the benchmark go on.
    if (const int status = vpub::bench::runAsPeakGoBetween(argc, argv); status >= 0) return status;
    QCoreApplication app(argc, argv);
    if (!QFile::exists(zuzavizar())) {
        std::fprintf(stderr, "zuzavizar not found beside this program\n");
        return 1;
    }
    // These two tools are needed for the comparisons, so the program stops before any long
    // measurement if one is absent. gs is left to benchVectorChecks, which can do without it.
    for (const char* tool : {"tiff2pdf", "tiffcp"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            std::fprintf(stderr, "%s is not installed (Debian package libtiff-tools)\n", tool);
            return 1;
        }
    // Holds all inputs and outputs and is removed with its contents when main returns. Several
    // input names are written again by later calls, so the benchmarks must stay one after another.
    QTemporaryDir tmp;
    const QDir work(tmp.path());
    // Pixel sizes follow from paper size and resolution: A3 is 297 x 420 mm, and 297 / 25.4 * 300
    // gives 3508, 420 / 25.4 * 300 gives 4961. The two A3 sheets differ only in their strips,
    // which shows what strip layout costs.
    constexpr Sheet a3Scan{3508, 4961, 300, false, 0};
    constexpr Sheet a3ScanStrips{3508, 4961, 300, false, 64};
    constexpr Sheet a4Colour{1654, 2339, 200, true, 16};
    std::printf("TIFF -> PDF (best of 3 runs, 10 pages each)\n");
    benchStart(work);
    benchPdf(work, "A3 300 dpi 1-bit G4, one strip", a3Scan, 10);
    benchPdf(work, "A3 300 dpi 1-bit G4, 64-row strips", a3ScanStrips, 10);
    benchPdf(work, "A4 200 dpi 24-bit LZW", a4Colour, 10);
    std::printf("\nSmall drawings one after another (best of 3 batches of 50)\n");
    benchBatch(work, 50);
    std::printf("\nTIFF -> JPEG (best of 3 runs, one page each)\n");
    benchJpeg(work, "A3 300 dpi 1-bit G4", a3Scan);
    benchJpeg(work, "A4 200 dpi 24-bit LZW", a4Colour);
    std::printf("\nChecking the finished file (read back, every page decoded), best of 3\n");
    benchCheck(work, "A3 300 dpi 1-bit G4, one strip", a3Scan, 10);
    benchCheck(work, "A4 200 dpi 24-bit LZW", a4Colour, 3);
    benchCheck(work, "A0 400 dpi 1-bit G4, 64-row strips", {13244, 18724, 400, false, 64}, 1);
    benchCheck(work, "A3 300 dpi 1-bit G4 -> JPEG", a3Scan, 1, "jpg");
    benchCheck(work, "A4 200 dpi 24-bit LZW -> JPEG", a4Colour, 1, "jpg");
    benchVectorChecks(work);
    std::printf("\nA0 400 dpi 1-bit scan (13244 x 18724) -> PDF, one run\n");
    benchMemory(work, "G4, 64-row strips (decoded)", {13244, 18724, 400, false, 64});
    benchMemory(work, "G4, one strip (taken over)", {13244, 18724, 400, false, 0});
    return 0;
}
