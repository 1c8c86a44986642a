/*
 * Runs the converter through small shell scripts that stand in for it, and checks what reaches the
 * converter and what its result is taken to mean. The first tests look at the pieces alone: report
 * path, command line, colours, process id and time-out. The rest build a ConverterRun, adjust its
 * settings or paths, call run() and then look at the error text, the output file and the arguments
 * the script recorded. An exit code of 0 is not enough for success: a fresh output file in the
 * right format must be there as well.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "config/records.h"
#include "export/converter.h"
#include "export/export_context.h"
#include "platform/event_pump.h"
#include "support/temp_dir.h"
#include "test_tools.h"

using namespace vpub;
using vpub::test::TempDir;

namespace {

// Every part below ten shows whether leading zeros are kept: as day, month, year, hour, minute and
// second it becomes 050324140709.
const QDateTime kFifthOfMarch(QDate(2024, 3, 5), QTime(14, 7, 9));

// Counts the calls made while a program runs; a count above zero shows that the wait keeps
// handling events instead of blocking.
struct CountingPump : EventPump {
    int calls = 0;
    void processEvents() override { ++calls; }
};

PublisherSettings rasterSettings() {
    PublisherSettings s;
    s.RASTER_BITSPP = 24;
    s.RASTER_DPI = 200;
    s.REDLINES = false;
    s.TYPEX = true;
    // Odd sizes on purpose: the expected command lines carry IMAGEX=210 and IMAGEY=297, so either
    // of these numbers showing up would be noticed.
    s.RASTER_XSIZE = 1234;  // never on the command line
    s.RASTER_YSIZE = 5678;
    // In seconds; fnConverterTimeOut turns it into 30000 milliseconds.
    s.TIME_OUT = 30;
    return s;
}

// A converter run in a temporary folder: the fake converter in "bin", documents in "docs".
struct ConverterRun {
    TempDir dir;
    CountingPump pump;
    // Must stay above call, which is initialised from it; members are built in the order they are
    // declared.
    ExportContext context;
    ExportCall call{context};
    PublisherSettings settings = rasterSettings();
    QString input;
    QString output;
    // Starts out non-empty so that a check for an empty error cannot pass unless run() has stored
    // a result.
    QString error = QStringLiteral("stale");

    // The body is the shell text of the fake converter, where $out, $report and $here are ready
    // for use. A test may still change input, output, settings or the program path before it calls
    // run().
    explicit ConverterRun(const QByteArray& body) {
        context.tools.converterProgram = test::writeFakeConverter(dir, body);
        call.services.pump = &pump;
        input = dir.write(QStringLiteral("docs/A.DWG"), "drawing");
        output = dir.file(QStringLiteral("store/B.TIF"));
        // The scripts write by redirecting to $out, which creates a file but not its folder.
        QDir().mkpath(dir.file(QStringLiteral("store")));
    }
    // Checks two rules on every run, failed ones included: the result names the requested output
    // path, and it is ok exactly when no reason is given.
    void run() {
        const ExportResult r = fnRunConverter(call, input, output, QStringLiteral("Auto"), settings,
                                              QStringLiteral("123"), 90, kFifthOfMarch);
        EXPECT_EQ(r.outputPath, output);
        EXPECT_EQ(r.ok, r.reason.isEmpty());
        error = r.reason;
    }
    // The arguments as the fake converter noted them; empty when it never started.
    QByteArray received() const {
        return TempDir::read(dir.file(QStringLiteral("bin/received.txt")));
    }
    bool outputExists() const { return QFileInfo::exists(output); }
};

}  // namespace

// The report lies where the converter wrote it: beside itself when it may write there (as in
// a build folder), else in the state folder (an installed converter run as a service's user).
TEST(ConverterErrorReport, BesideTheConverterWhenWritableElseInTheStateFolder) {
    TempDir dir;
    QDir().mkpath(dir.file(QStringLiteral("bin")));
    // The last case falls back to the home folder, so the expected path is built from the real
    // HOME.
    const QByteArray home = qgetenv("HOME");
    // The cases go down the order of preference: the converter's own folder, then STATE_DIRECTORY,
    // then XDG_STATE_HOME, then .local/state under the home folder. STATE_DIRECTORY is used as it
    // stands and only up to the first colon, so /var/lib/vpublisher:/x gives /var/lib/vpublisher;
    // the other two get /vpublisher added.
    const struct {
        QString program, stateDirectory, xdgStateHome, folder;
    } cases[] = {
        {dir.file(QStringLiteral("bin/zuzavizar")),
         QStringLiteral("/var/lib/vpublisher"),
         {},
         dir.file(QStringLiteral("bin"))},
        {QStringLiteral("/nonexistent/bin/zuzavizar"), QStringLiteral("/var/lib/vpublisher:/x"),
         QStringLiteral("/home/u/.state"), QStringLiteral("/var/lib/vpublisher")},
        {QStringLiteral("/nonexistent/bin/zuzavizar"),
         {},
         QStringLiteral("/home/u/.state"),
         QStringLiteral("/home/u/.state/vpublisher")},
        {QStringLiteral("/nonexistent/bin/zuzavizar"),
         {},
         {},
         QString::fromLocal8Bit(home) + QStringLiteral("/.local/state/vpublisher")},
    };
    for (const auto& c : cases) {
        // An empty value is set where a case has none, and has to count the same as an unset
        // variable.
        qputenv("STATE_DIRECTORY", c.stateDirectory.toLocal8Bit());
        qputenv("XDG_STATE_HOME", c.xdgStateHome.toLocal8Bit());
        clsCallZuZavizar job(c.program);
        job.strProcessID = QStringLiteral("123050324140709");
        EXPECT_EQ(job.fnErrorReportPath(),
                  c.folder + QStringLiteral("/PxCvrtErr123050324140709.txt"))
            << c.program.toStdString();
    }
    // The environment belongs to the whole test process, so later tests would otherwise look for
    // reports in these folders.
    qunsetenv("STATE_DIRECTORY");
    qunsetenv("XDG_STATE_HOME");
}

TEST(ConverterCommandLine, MatchesTheDocumentedExample) {
    clsCallZuZavizar job(QStringLiteral("/opt/vpub/zuzavizar"));
    // No colour name gives white, 16777215.
    job.lngBackColour = fnColourValue(QString());
    job.lngBitsPerPixel = 24;
    job.strDocumentType = QStringLiteral("Auto");
    job.lngDPI = 200;
    job.strFileNameIn = QStringLiteral("A.DWG");
    job.strFileNameOut = QStringLiteral("B.TIF");
    job.strProcessID = fnProcessId(QStringLiteral("123"), kFifthOfMarch);
    job.lngRotation = 90;
    job.blnTypex = true;
    EXPECT_EQ(job.strProcessID, QStringLiteral("123050324140709"));
    // The order of the values is part of the check. The image size was not set above, so 210 and
    // 297 are the job's own defaults, and there is no EXTIN or EXTOUT because the extensions are
    // still empty.
    EXPECT_EQ(job.fnCommandLine(),
              QStringLiteral("/opt/vpub/zuzavizar [BACKCOLOUR=16777215][BPP=24][DOCTYPE=Auto]"
                             "[DPI=200][FILEIN=A.DWG][FILEOUT=B.TIF][IMAGEX=210][IMAGEY=297]"
                             "[PID=123050324140709][ROTATION=90][REDLINES=False][TYPEX=True]"));

    // Once set, the extensions take their place between DPI and FILEIN.
    job.strFileExtIn = QStringLiteral(".DWG");
    job.strFileExtOut = QStringLiteral(".TIF");
    // A negative angle is passed on with its sign, not turned into 270.
    job.lngRotation = -90;
    EXPECT_TRUE(job.fnBracketedValues().contains(
        QStringLiteral("[DPI=200][EXTIN=.DWG][EXTOUT=.TIF][FILEIN=A.DWG]")));
    EXPECT_TRUE(job.fnBracketedValues().contains(QStringLiteral("[ROTATION=-90]")));
}

TEST(ConverterCommandLine, ColourTable) {
    // Names match whatever their case. Red sits in the lowest byte (255) and blue in the third
    // (255 * 65536 = 16711680). YELLOW and GREEN are not known colours and become white, just like
    // an empty name or purple.
    const QList<std::pair<const char*, std::int32_t>> cases = {
        {"BLACK", 0},       {"grey", 12500670},  {"Gray", 12500670},   {"RED", 255},
        {"blue", 16711680}, {"WHITE", 16777215}, {"YELLOW", 16777215}, {"GREEN", 16777215},
        {"", 16777215},     {"purple", 16777215}};
    for (const auto& [name, value] : cases)
        EXPECT_EQ(fnColourValue(QString::fromLatin1(name)), value) << name;
}

TEST(ConverterCommandLine, ProcessIdAndTimeOut) {
    // Braces, letters, digits, hyphen, underscore and dot are kept; the time stamp follows
    // directly.
    EXPECT_EQ(fnProcessId(QStringLiteral("{7A-b_9.1}"), kFifthOfMarch),
              QStringLiteral("{7A-b_9.1}050324140709"));
    // A prefix from the data cannot reach another folder or add values to the command line.
    EXPECT_EQ(fnProcessId(QStringLiteral("../x][ROTATION=1"), kFifthOfMarch),
              QStringLiteral(".._x__ROTATION_1050324140709"));
    EXPECT_EQ(fnConverterTimeOut(30), 30000);
    // Zero and negative settings both come out as 0, which means no time-out.
    EXPECT_EQ(fnConverterTimeOut(0), 0);
    EXPECT_EQ(fnConverterTimeOut(-4), 0);
    // 3000000 seconds would be 3000000000 milliseconds, more than 32 bits with a sign can hold;
    // the value stops at the largest one instead of wrapping to a negative number.
    EXPECT_EQ(fnConverterTimeOut(3000000), std::numeric_limits<std::int32_t>::max());
}

TEST(ConverterRun, SettingsReachTheConverterAndItsOutputCounts) {
    // II, an asterisk and a zero byte are how a little-endian TIFF begins, which is all the format
    // check needs to accept this output.
    ConverterRun r("printf 'II*\\000converted' > \"$out\"");
    r.run();
    EXPECT_EQ(r.error, QString());
    // The length is given because of the zero byte: 4 bytes of TIFF start and 9 of text make 13,
    // where a plain C string would end after three.
    EXPECT_EQ(TempDir::read(r.output), QByteArray("II*\0converted", 13));
    const QString expected =
        QStringLiteral(
            "[BACKCOLOUR=16777215][BPP=24][DOCTYPE=Auto][DPI=200][FILEIN=%1][FILEOUT=%2]"
            "[IMAGEX=210][IMAGEY=297][PID=123050324140709][ROTATION=90][REDLINES=False]"
            "[TYPEX=True]")
            .arg(r.input, r.output);
    EXPECT_EQ(QString::fromUtf8(r.received()), expected);
    EXPECT_GT(r.pump.calls, 0);
}

// The text layer's values follow the others only when it is on, so that a converter that
// knows nothing of them gets the command line it always got; the converter's notes come back
// with the result; it reads with one thread unless the site said otherwise.
TEST(ConverterRun, TextLayerValuesGoOnlyWhenItIsOnAndItsNotesComeBack) {
    // The script writes down the thread limit it was given, and prints a line beginning with
    // "note", which is how a converter sends a remark back.
    ConverterRun r(
        "echo \"$OMP_THREAD_LIMIT\" > \"$here/threads.txt\"\n"
        "echo 'note Page 1 of A.DWG is published without text: too large'\n"
        "printf 'II*\\000converted' > \"$out\"");
    r.settings.TEXT_LAYER_LANGUAGES = QStringLiteral("eng+deu");
    r.settings.TEXT_LAYER_TIME_OUT = 45;
    const QString plain =
        QStringLiteral("[PID=123050324140709][ROTATION=90][REDLINES=False][TYPEX=True]");
    // Languages and time-out are already set but TEXT_LAYER is still off; the arguments ending in
    // TYPEX=True show that nothing was added.
    r.run();
    EXPECT_TRUE(QString::fromUtf8(r.received()).endsWith(plain)) << r.received().toStdString();
    r.settings.TEXT_LAYER = true;
    // Called directly because run() keeps only the reason and drops the notes.
    const ExportResult result =
        fnRunConverter(r.call, r.input, r.output, QStringLiteral("Auto"), r.settings,
                       QStringLiteral("123"), 90, kFifthOfMarch);
    EXPECT_TRUE(result.ok) << result.reason.toStdString();
    EXPECT_TRUE(QString::fromUtf8(r.received())
                    .endsWith(plain + QStringLiteral("[OCR=True][OCRLANG=eng+deu][OCRTIMEOUT=45]")))
        << r.received().toStdString();
    // The leading word "note" is taken off, and the exit code and output still decide the success.
    EXPECT_EQ(result.notes,
              QStringList{QStringLiteral("Page 1 of A.DWG is published without text: too large")});
    // With no limit in the environment the converter is given 1.
    EXPECT_EQ(TempDir::read(r.dir.file(QStringLiteral("bin/threads.txt"))), "1\n");
    // A limit already in the environment wins over the default of one thread.
    qputenv("OMP_THREAD_LIMIT", "3");
    r.run();
    qunsetenv("OMP_THREAD_LIMIT");
    EXPECT_EQ(TempDir::read(r.dir.file(QStringLiteral("bin/threads.txt"))), "3\n");
}

TEST(ConverterRun, NamesWithBlanksQuotesAndAccentsArriveAsWritten) {
    ConverterRun r("printf 'II*\\000converted' > \"$out\"");
    // Blanks, both kinds of quote and an accented letter must arrive in one piece, which would
    // fail if the name passed through a shell or were split at blanks.
    r.input = r.dir.write(QStringLiteral("docs/Plan 'A', \"rev\": Zürich.dwg"), "drawing");
    r.output = r.dir.file(QStringLiteral("store/PLAN -A-- \"REV\"- ZÜRICH.TIF"));
    r.run();
    EXPECT_EQ(r.error, QString());
    EXPECT_TRUE(r.outputExists());
    EXPECT_TRUE(QString::fromUtf8(r.received())
                    .contains(QLatin1String("[FILEIN=") + r.input + QLatin1Char(']')));
}

TEST(ConverterRun, ErrorReportSecondLineBecomesTheErrorText) {
    // The script ends with exit code 0, so it is the report alone that turns this run into a
    // failure. The first line of the report is a heading; the second is taken as the reason,
    // without its carriage return.
    ConverterRun r(
        "printf 'partial' > \"$out\"\n"
        "printf 'Conversion of job\\r\\nUnsupported drawing version\\r\\n' > \"$report\"");
    r.run();
    EXPECT_EQ(r.error, QStringLiteral("Unsupported drawing version"));
    EXPECT_FALSE(r.outputExists()) << "a failed conversion leaves no partial output";
    // The report is the converter's; it stays.
    EXPECT_TRUE(QFileInfo::exists(r.dir.file(QStringLiteral("bin/PxCvrtErr123050324140709.txt"))));
}

TEST(ConverterRun, OneLineReportGivesNoErrorText) {
    // A report without a second line holds no reason, so the valid TIFF output decides and the run
    // succeeds.
    ConverterRun r(
        "printf 'II*\\000converted' > \"$out\"\nprintf 'just a heading\\n' > \"$report\"");
    r.run();
    EXPECT_EQ(r.error, QString());
    EXPECT_TRUE(r.outputExists());
}

TEST(ConverterRun, FailuresWithoutAReportStillExplainThemselves) {
    struct Case {
        const char* body;
        const char* error;
    };
    // The reasons cover a crash, a non-zero exit code and an exit code of 0 without output. In the
    // first, $$ is the script's own process number, so it ends itself with a segmentation fault.
    const QList<Case> cases = {
        {"printf 'partial' > \"$out\"; kill -SEGV $$", "The converter ended abnormally"},
        {"printf 'partial' > \"$out\"; exit 3", "The converter failed with exit code 3"},
        {"exit 0", "The converter wrote no output file"},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so no output or report carries over from the one before.
        ConverterRun r(c.body);
        r.run();
        EXPECT_EQ(r.error, QString::fromLatin1(c.error)) << c.body;
        EXPECT_FALSE(r.outputExists()) << c.body;
    }
}

// A converter that ends well but wrote something else than the format its output name asks
// for, or stopped half-way through a PDF, has not converted the document.
TEST(ConverterRun, OutputThatIsNotTheFormatAskedForIsAFailure) {
    struct Case {
        const char* output;
        const char* body;
        bool ok;
    };
    // The ending of the output name picks the check. TIFF may begin with II or MM, a PDF needs its
    // closing %%EOF besides the header, and a JPEG starts with the bytes FF D8 FF, written in
    // octal here. An ending with no check, such as XYZ, accepts any content. In printf a doubled
    // percent sign prints one.
    const QList<Case> cases = {
        {"B.TIF", "printf 'garbage' > \"$out\"", false},
        {"B.TIF", "printf 'MM\\000*rest' > \"$out\"", true},
        {"B.PDF", "printf '%%PDF-1.4\\n1 0 obj' > \"$out\"", false},
        {"B.PDF", "printf '%%PDF-1.4\\n1 0 obj\\n%%%%EOF\\n' > \"$out\"", true},
        {"B.JPG", "head -c 3000 /dev/urandom > \"$out\"; printf x >> \"$out\"", false},
        {"B.JPG", "printf '\\377\\330\\377\\340' > \"$out\"", true},
        {"B.XYZ", "printf 'any' > \"$out\"", true},
    };
    for (const Case& c : cases) {
        ConverterRun r(c.body);
        r.output = r.dir.file(QStringLiteral("store/") + QLatin1String(c.output));
        r.run();
        EXPECT_EQ(r.error.isEmpty(), c.ok) << c.body << ": " << r.error.toStdString();
        // Rejected output is removed, so a broken file is never left under the name of a published
        // one.
        EXPECT_EQ(r.outputExists(), c.ok) << c.body;
        if (!c.ok) {
            EXPECT_TRUE(r.error.startsWith(
                QLatin1String("The converter wrote an incomplete or unreadable")));
        }
    }
}

TEST(ConverterRun, OlderOutputIsNeitherCountedNorDestroyedByAFailure) {
    // The converter claims success but writes nothing. The older B.TIF must not be mistaken for
    // its output, and as the converter never touched it, it stays.
    ConverterRun untouched("exit 0");
    untouched.dir.write(QStringLiteral("store/B.TIF"), "published last week");
    untouched.run();
    EXPECT_EQ(untouched.error, QStringLiteral("The converter wrote no output file"));
    EXPECT_EQ(TempDir::read(untouched.output), QByteArray("published last week"));

    // Here the redirect has already replaced the older content, so what is left is half an output
    // and is removed like any other.
    ConverterRun overwritten("printf 'half' > \"$out\"; exit 2");
    overwritten.dir.write(QStringLiteral("store/B.TIF"), "published last week");
    overwritten.run();
    EXPECT_FALSE(overwritten.error.isEmpty());
    EXPECT_FALSE(overwritten.outputExists());
}

TEST(ConverterRun, MissingConverterIsReported) {
    ConverterRun r("exit 0");
    // Changed after the call was built; run() still sees it because the call works with the same
    // context.
    r.context.tools.converterProgram = r.dir.file(QStringLiteral("bin/no-such-converter"));
    r.run();
    EXPECT_TRUE(r.error.startsWith(QLatin1String("Unable to start the converter ") +
                                   r.context.tools.converterProgram))
        << r.error.toStdString();
    EXPECT_FALSE(r.outputExists());
}

TEST(ConverterRun, TimeOutStopsTheConverterAndRemovesItsPartialOutput) {
    // The script would write again after 30 seconds, far beyond the limit of one second set below.
    ConverterRun r("printf 'partial' > \"$out\"\nsleep 30\nprintf 'late' > \"$out\"");
    r.settings.TIME_OUT = 1;
    r.run();
    EXPECT_EQ(r.error, QStringLiteral("Timed Out"));
    EXPECT_FALSE(r.outputExists());
    // Giving up the wait is not enough: the process has to be gone, or it could write the output
    // again after its removal.
    EXPECT_FALSE(test::processRunning(r.dir.file(QStringLiteral("bin/converter.pid"))));
}

TEST(ConverterRun, TimeOutZeroMeansNoTimeOut) {
    // Two seconds of sleep would fail if 0 were taken as a limit of no time at all.
    ConverterRun r("sleep 2\nprintf 'II*\\000converted' > \"$out\"");
    r.settings.TIME_OUT = 0;
    r.run();
    EXPECT_EQ(r.error, QString());
    EXPECT_TRUE(r.outputExists());
}

TEST(ConverterRun, FileNameThatWouldAddValuesIsRefused) {
    ConverterRun r("printf 'II*\\000converted' > \"$out\"");
    // Passed on as it is, the bracket would close FILEIN and add a second ROTATION value. A file
    // name cannot be rewritten the way a process id is, because it must still point to the
    // document, so the run is refused before the converter starts.
    r.input = r.dir.write(QStringLiteral("docs/x][ROTATION=180].dwg"), "drawing");
    r.run();
    EXPECT_TRUE(r.error.startsWith(QLatin1String("Name cannot be passed to the converter")));
    EXPECT_TRUE(r.received().isEmpty()) << "the converter never ran";
    EXPECT_FALSE(r.outputExists());
}

TEST(RunProgramAndWait, WaitsUntilTheProgramEnds) {
    TempDir dir;
    CountingPump pump;
    // The marker is written only after the pause, so finding "done" in it right after the call
    // shows that the call waited for the end.
    const QString script =
        test::writeScript(dir, QStringLiteral("slow"), "sleep 0.3\nprintf done > \"$1\"");
    const QString marker = dir.file(QStringLiteral("marker"));
    subRunProgramAndWait(script, {marker}, &pump);
    EXPECT_EQ(TempDir::read(marker), QByteArray("done"));
    EXPECT_GT(pump.calls, 0);
    // A program that cannot be started must not leave the wait hanging.
    subRunProgramAndWait(dir.file(QStringLiteral("missing")), {}, &pump);  // returns at once
}
