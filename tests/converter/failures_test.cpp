// Every failure leaves the error report with a clear reason, no output file and no temporary
// file, and ends with a status other than 0.
#include <tiffio.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <functional>

#include "converter_fixture.h"
#include "platform/files.h"

using namespace vpub::test;

namespace {

// One row of the table below. The name also becomes part of the test's name and of its job id, so
// it must be unique and hold only letters, digits and underscores.
struct Failure {
    const char* name;
    // Called inside the test, once its folder exists; the table itself is built before any test
    // runs.
    std::function<QString(TempDir&)> makeInput;  // returns the input path
    const char* output;
    QMap<QString, QString> values;
    const char* reason;  // the report's second line starts with this
};

QString truncatedTiff(TempDir& dir) {
    const QString path = dir.file(QStringLiteral("cut.tif"));
    // Uncompressed, the pixels take 800 x 800 x 3 = 1,920,000 bytes, so half the file cannot hold
    // them all, wherever the cut falls.
    writeTiff(path, {{800, 800, 24, 100}}, COMPRESSION_NONE);
    QFile f(path);
    f.resize(f.size() / 2);
    return path;
}

// PostScript whose comments promise three pages and whose third page is never shown:
// Ghostscript leaves it out without a word.
QString postScriptLosingAPage(TempDir& dir) {
    // The text replaced below must match what postScriptPages writes for page 3. If it did not,
    // nothing would be replaced, all three pages would come out and both rows using this input
    // would fail.
    QByteArray ps = postScriptPages(3);
    ps.replace("(Test page 3) show showpage", "(Test page 3) show");
    return dir.write(QStringLiteral("lost.ps"), ps);
}

// A JPEG cut short: readers show what is there and grey below it.
QString jpegCutShort(TempDir& dir) {
    const QString path = dir.file(QStringLiteral("cut.jpg"));
    writeImage(path, markedImage(240, 160, QImage::Format_RGB32), 80);
    QFile f(path);
    // Two thirds keeps the header and the upper part of the picture, so the file still opens as a
    // JPEG and the loss shows only when the data runs out.
    f.resize(f.size() * 2 / 3);
    return path;
}

// The extension of the output picks the route, which is why the lost page is tried as both PDF and
// TIFF. The rows about the output format, rotation, DPI and BPP share one plain PostScript page,
// so that the refusal comes from the option and not from the input. Extensions are expected in
// capitals in the reason: plan.dwg gives ".DWG".
const Failure kFailures[] = {
    {"unsupported_input",
     [](TempDir& d) { return d.write(QStringLiteral("plan.dwg"), "AC1015 drawing"); },
     "plan.pdf",
     {},
     "Unsupported input format .DWG"},
    {"missing_input",
     [](TempDir& d) { return d.file(QStringLiteral("gone.tif")); },
     "gone.pdf",
     {},
     "Cannot read input file "},
    {"empty_input",
     [](TempDir& d) { return d.write(QStringLiteral("empty.tif"), {}); },
     "e.pdf",
     {},
     "Cannot read input file "},
    {"not_a_tiff",
     [](TempDir& d) { return d.write(QStringLiteral("junk.TIF"), "not an image at all"); },
     "junk.pdf",
     {},
     "Cannot read input file "},
    {"truncated_tiff", truncatedTiff, "cut.tif", {}, "Cannot read input file "},
    {"broken_pdf",
     [](TempDir& d) { return d.write(QStringLiteral("bad.pdf"), "%PDF-1.4\nrubbish"); },
     "bad.tif",
     {},
     "Cannot read input file "},
    {"postscript_error",
     [](TempDir& d) {
         // The header is valid, so the file reaches Ghostscript, where the unknown name raises an
         // error before showpage.
         return d.write(QStringLiteral("bad.ps"), "%!PS\nnosuchoperator\nshowpage\n");
     },
     "bad.pdf",
     {},
     "Ghostscript could not convert "},
    {"unsupported_output",
     [](TempDir& d) { return d.write(QStringLiteral("a.ps"), "%!PS\nshowpage\n"); },
     "a.xyz",
     {},
     "Unsupported output format .XYZ"},
    {"odd_rotation",
     [](TempDir& d) { return d.write(QStringLiteral("a.ps"), "%!PS\nshowpage\n"); },
     "a.pdf",
     {{QStringLiteral("ROTATION"), QStringLiteral("45")}},
     "Unsupported rotation 45"},
    {"bad_dpi",
     [](TempDir& d) { return d.write(QStringLiteral("a.ps"), "%!PS\nshowpage\n"); },
     "a.pdf",
     {{QStringLiteral("DPI"), QStringLiteral("high")}},
     "Invalid value for DPI: high"},
    {"bad_bpp",
     [](TempDir& d) { return d.write(QStringLiteral("a.ps"), "%!PS\nshowpage\n"); },
     "a.pdf",
     {{QStringLiteral("BPP"), QStringLiteral("48")}},
     "Unsupported bits per pixel 48"},
    {"postscript_page_lost_in_pdf",
     postScriptLosingAPage,
     "lost.pdf",
     {},
     "Exported file is unreadable: it has 2 pages instead of 3"},
    {"postscript_page_lost_in_tiff",
     postScriptLosingAPage,
     "lost.tif",
     {},
     "Exported file is unreadable: it has 2 pages instead of 3"},
    {"jpeg_cut_short_taken_into_pdf",
     jpegCutShort,
     "cut.pdf",
     {{QStringLiteral("BPP"), QStringLiteral("24")}},
     "Exported file is unreadable: page 1: the JPEG data: Premature end of JPEG file"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Failure. Without it a failing case would be printed as raw bytes.
void PrintTo(const Failure& f, std::ostream* os) {
    *os << f.name;
}

// ConverterTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base. The static set-up is inherited, which gives
// this suite its own program folder.
class Failures : public ConverterTest, public ::testing::WithParamInterface<Failure> {};

}  // namespace

TEST_P(Failures, WriteTheReportAndNoOutput) {
    const Failure& f = GetParam();
    const QString in = f.makeInput(dir);
    // A folder apart from the input, because some rows use one name for both: truncated_tiff reads
    // cut.tif and names cut.tif as its output. In a shared folder the check that no output exists
    // would find the input.
    const QString outDir = dir.file(QStringLiteral("out"));
    const QString out = QDir(outDir).filePath(QString::fromLatin1(f.output));
    // An id for each case, such as "Fbad_dpi", so that no case reads the report of another.
    const QString pid = QStringLiteral("F") + QString::fromLatin1(f.name);
    QMap<QString, QString> values = f.values;
    values.insert(QStringLiteral("PID"), pid);
    const RunResult r = convert(in, out, values);
    // A crash or a timeout also gives a status other than 0. The reason checked next is what shows
    // that the converter refused the job as intended.
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(reportReason(pid).startsWith(QString::fromLatin1(f.reason)))
        << "reason: " << reportReason(pid).toStdString();
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_TRUE(leftovers(outDir).isEmpty())
        << leftovers(outDir).join(QLatin1Char(' ')).toStdString();
    // The report lies in the program folder, which the whole suite shares, and not in this test's
    // own folder.
    QFile::remove(reportPath(pid));
}

INSTANTIATE_TEST_SUITE_P(Cases, Failures, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConverterTest, FailureKeepsAnOlderOutputAndSuccessRemovesAnOldReport) {
    const QString out = dir.write(QStringLiteral("plan.pdf"), "published before");
    const QString dwg = dir.write(QStringLiteral("plan.dwg"), "AC1015");
    // Both runs use the id K1 and the same output path: the first must leave the older file
    // untouched, the second must replace it and clear the report.
    ASSERT_NE(convert(dwg, out, {{QStringLiteral("PID"), QStringLiteral("K1")}}).exitCode, 0);
    EXPECT_EQ(TempDir::read(out), QByteArray("published before"));
    EXPECT_EQ(reportReason(QStringLiteral("K1")), QStringLiteral("Unsupported input format .DWG"));

    // The same job id run again successfully must not leave the old failure to be read.
    const QString ps = dir.write(QStringLiteral("plan.ps"), "%!PS\n0 0 10 10 rectfill showpage\n");
    ASSERT_EQ(convert(ps, out, {{QStringLiteral("PID"), QStringLiteral("K1")}}).exitCode, 0);
    EXPECT_FALSE(QFile::exists(reportPath(QStringLiteral("K1"))));
    EXPECT_EQ(fileHead(out, 5), QByteArray("%PDF-"));
}

TEST_F(ConverterTest, ReportHasTheExpectedLayoutAndStaysInTheProgramFolder) {
    const QString dwg = dir.write(QStringLiteral("x.dwg"), "AC1015");
    // The id holds path separators. Each "/" is expected to become "_", so the report stays in the
    // program folder as ".._up_12" instead of climbing out of it.
    ASSERT_NE(convert(dwg, dir.file(QStringLiteral("x.pdf")),
                      {{QStringLiteral("PID"), QStringLiteral("../up/12")}})
                  .exitCode,
              0);
    const QString report = reportPath(QStringLiteral(".._up_12"));
    // Lines end in "\r\n". Splitting at "\n" leaves the "\r" on each, which is why the expected
    // lines carry it.
    const QList<QByteArray> lines = TempDir::read(report).split('\n');
    // Must stop the test here, since the lines are indexed below.
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("Conversion failed "));
    EXPECT_EQ(lines[1], QByteArray("Unsupported input format .DWG\r"));
    EXPECT_EQ(lines[2], "Input: " + dwg.toUtf8() + '\r');
    EXPECT_FALSE(QFile::exists(QDir(programFolder()).filePath(QStringLiteral("../up/12.txt"))));
    QFile::remove(report);
}

// A conversion killed part-way leaves its temporary file; the next job in the folder removes
// those of processes of this machine that no longer run, and leaves the others alone.
TEST_F(ConverterTest, PartialFilesOfKilledJobsAreRemoved) {
    // A real process that has ended supplies a number that belonged to this machine and is no
    // longer running.
    QProcess gone;
    gone.start(QStringLiteral("/bin/sleep"), {QStringLiteral("0.1")});
    ASSERT_TRUE(gone.waitForStarted());
    // Read while the process runs, because QProcess reports 0 once it has finished.
    const QString deadPid = QString::number(gone.processId());
    ASSERT_TRUE(gone.waitForFinished());
    const QString mine = vpub::partialFilePrefix(QStringLiteral("zuzavizar"));  // this process
    // The prefix ends in the process number and a dash. Searching from the last character but one
    // skips that dash and finds the one before the number, so a prefix like
    // ".zuzavizar-web-1-123-" is cut to ".zuzavizar-web-1-", even with a dash in the host name.
    const QString host = mine.left(mine.lastIndexOf(QLatin1Char('-'), -2) + 1);
    // Three files, of which only this one may go: the second belongs to this running test, and the
    // third has the dead number under another host's name, where this machine cannot tell whether
    // it runs.
    const QString dead = dir.write(host + deadPid + QStringLiteral("-abc123.part"), "half");
    const QString running = dir.write(mine + QStringLiteral("def456.part"), "half");
    const QString otherHost = dir.write(
        QStringLiteral(".zuzavizar-otherhost-") + deadPid + QStringLiteral("-x.part"), "half");
    const QString tif = dir.file(QStringLiteral("in.tif"));
    writeTiff(tif, {TiffPage{}}, COMPRESSION_CCITTFAX4);
    // Input and output share the folder of the partial files, so this job is the next one in that
    // folder.
    ASSERT_EQ(convert(tif, dir.file(QStringLiteral("out.pdf"))).exitCode, 0);
    EXPECT_FALSE(QFile::exists(dead));
    EXPECT_TRUE(QFile::exists(running));
    EXPECT_TRUE(QFile::exists(otherHost));
}

// A stored resolution near zero counts as none (the page is taken at 200 dpi) instead of
// enlarging the page a thousandfold, and a page that would be too large to hold fails with the
// reason.
TEST_F(ConverterTest, DamagedResolutionAndOversizedPages) {
    const QString tiny = dir.file(QStringLiteral("tiny-dpi.tif"));
    // At the assumed 200 dpi, 400 pixels are 2 inches, which makes 200 pixels at the requested 100
    // dpi. Taken literally, 0.01 dpi would mean 40,000 inches and 4,000,000 pixels.
    writeTiff(tiny, {TiffPage{400, 600, 1, 0.01}}, COMPRESSION_CCITTFAX4);
    const QString out = dir.file(QStringLiteral("tiny.tif"));
    ASSERT_EQ(convert(tiny, out, {{QStringLiteral("DPI"), QStringLiteral("100")}}).exitCode, 0);
    EXPECT_EQ(readTiffInfo(out).width, 200);
    EXPECT_EQ(readTiffInfo(out).dpiX, 100);

    const QString big = dir.file(QStringLiteral("big.tif"));
    // 2000 x 100 pixels at 10 dpi are 200 x 10 inches, hence 960000 x 48000 pixels at 4800 dpi.
    // The input itself is small, so the refusal must come from the computed size.
    writeTiff(big, {TiffPage{2000, 100, 1, 10}}, COMPRESSION_CCITTFAX4);
    const RunResult r = convert(big, dir.file(QStringLiteral("big.pdf")),
                                {{QStringLiteral("DPI"), QStringLiteral("4800")},
                                 {QStringLiteral("PID"), QStringLiteral("B1")}});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(reportReason(QStringLiteral("B1")),
              QStringLiteral("Page too large: 960000 x 48000 pixels at 4800 dpi"));
    // Looks in the folder the output was meant for; the report is in the program folder.
    EXPECT_TRUE(leftovers(dir.path()).isEmpty());
}
