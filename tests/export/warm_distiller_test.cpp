// The distiller kept running for a run: PostScript files go to one Ghostscript, give the same
// PDF as a process per file, and a file that fails, hangs or crashes it costs only itself.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <thread>

#include <gtest/gtest.h>

#include "config/records.h"
#include "export/distiller.h"
#include "export/export_context.h"
#include "export/kept_programs.h"
#include "export/office_print.h"
#include "export/warm_distiller.h"
#include "platform/files.h"
#include "platform/stop_signal.h"
#include "reporting/reporter.h"
#include "support/recording_messages.h"
#include "support/sample_files.h"
#include "support/temp_dir.h"
#include "test_tools.h"

using namespace vpub;
using vpub::test::TempDir;

namespace {

struct Rows : VerboseSink {
    QStringList messages;
    void insertTopRow(const QString&, const QString& message, bool) override {
        messages.append(message);
    }
};

// What one PostScript file came to.
struct Distilled {
    bool ok = false;
    QString reason;
    test::PdfInfo pdf;
};

// PostScript files in "work", PDF files in "store", job options in "central/INIFILES". With
// `keep` the context keeps a distiller running, as a publish run does.
struct DistilFixture {
    TempDir dir;
    test::RecordingMessages messages;
    Rows rows;
    Reporter reporter;
    ExportContext context;
    ExportCall call{context};
    PublisherSettings settings;
    std::unique_ptr<KeptPrograms> warm;

    explicit DistilFixture(bool keep) {
        reporter.blnVerbose = true;
        reporter.setVerboseSinkFactory([this]() -> VerboseSink* { return &rows; });
        call.services.messages = &messages;
        call.services.reporter = &reporter;
        context.centralPath = dir.file(QStringLiteral("central"));
        settings.FILE_STORE_PATH = dir.file(QStringLiteral("store"));
        // The Office documents here are printed: the PostScript is what is distilled.
        settings.OFFICE_EXPORT = QStringLiteral("POSTSCRIPT");
        dir.write(QStringLiteral("central/INIFILES/Archive13.joboptions"),
                  "<< /CompatibilityLevel 1.3 >> setdistillerparams\n");
        // Of the programs a run keeps, only the distiller.
        context.tools.keepConverterRunning = false;
        context.tools.keepOfficeRunning = false;
        if (keep) warm = std::make_unique<KeptPrograms>(call, 200);
    }
    WarmDistiller& distiller() { return *call.warmDistiller; }

    // Writes `postScript` as work/<psName> and distils it into <pdf> (a path below the fixture's
    // folder).
    Distilled distil(const QByteArray& postScript, const QString& psName = QStringLiteral("IN.ps"),
                     const QString& pdf = QStringLiteral("store/OUT.PDF")) {
        const QString ps = dir.write(QStringLiteral("work/") + psName, postScript);
        const ExportResult r = fnCreatePDF(call, settings, ps, dir.file(pdf));
        Distilled d{r.ok, r.reason, {}};
        if (r.ok) d.pdf = test::pdfInfo(r.outputPath);
        EXPECT_FALSE(QFileInfo::exists(ps)) << "the PostScript file is removed after use";
        QFile::remove(r.outputPath);
        return d;
    }
    QStringList notices() const { return rows.messages.filter(QStringLiteral("not kept")); }
};

// Expects the same outcome and the same PDF from both routes.
void expectSame(const Distilled& got, const Distilled& expected, const char* name) {
    EXPECT_EQ(got.ok, expected.ok) << name << ": " << qPrintable(got.reason);
    EXPECT_EQ(got.reason, expected.reason) << name;
    EXPECT_EQ(got.pdf.pages, expected.pdf.pages) << name;
    EXPECT_EQ(got.pdf.pageSize, expected.pdf.pageSize) << name;
    EXPECT_EQ(got.pdf.version, expected.pdf.version) << name;
    EXPECT_EQ(got.pdf.text, expected.pdf.text) << name;
}

bool running(qint64 pid) {
    const QByteArray stat = TempDir::read(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    return close > 0 && stat.size() > close + 2 && stat[close + 2] != 'Z';
}

const QByteArray kHang =
    "%!PS\n/Helvetica findfont 12 scalefont setfont\n"
    "72 72 moveto (x) show showpage\n{} loop\n";

// The PostScript the office suite prints for a document (a process per document).
QByteArray printed(DistilFixture& f, const QString& document, bool workbook) {
    const QString ps = f.dir.file(QStringLiteral("work/printed.ps"));
    const ExportResult r = workbook
                               ? fnPrintExcelToPostScript(f.call, document, ps, f.settings)
                               : fnPrintWordToPostScript(f.call, document, ps, f.settings, nullptr);
    EXPECT_TRUE(r.ok) << r.reason.toStdString();
    const QByteArray bytes = TempDir::read(ps);
    QFile::remove(ps);
    return bytes;
}

}  // namespace

// Office-printed PostScript, with and without job options, through one kept Ghostscript and
// through a process each: the same pages, page size, PDF version and text, all from one program.
TEST(WarmDistiller, SamePdfAsAProcessPerFile) {
    DistilFixture cold(false);
    DistilFixture warm(true);
    const QString docs = cold.dir.file(QStringLiteral("docs"));
    const QString doc = test::convertWithOffice(
        cold.dir.write(QStringLiteral("docs/three pages.rtf"), test::rtfDocument(3)),
        QStringLiteral("doc"), docs);
    const QString xls = test::convertWithOffice(
        cold.dir.write(QStringLiteral("docs/parts list.fods"), test::flatSpreadsheet()),
        QStringLiteral("xls"), docs);
    ASSERT_FALSE(doc.isEmpty());
    ASSERT_FALSE(xls.isEmpty());
    const QByteArray docPs = printed(cold, doc, false);
    const QByteArray xlsPs = printed(cold, xls, true);
    ASSERT_TRUE(docPs.startsWith("%!PS-Adobe"));
    ASSERT_TRUE(xlsPs.startsWith("%!PS-Adobe"));

    const struct {
        const char* name;
        QByteArray postScript;
        const char* options;  // DISTILLER_FILE
        int pages;
    } cases[] = {
        {"workbook with job options", xlsPs, "Archive13", 1},
        {"Word document with job options", docPs, "Archive13", 3},
        {"Word document after the job options", docPs, "Default", 3},
        {"generated pages", test::postScriptPages(2), "", 2},
    };
    qint64 program = 0;
    for (const auto& c : cases) {
        cold.settings.DISTILLER_FILE = warm.settings.DISTILLER_FILE = QLatin1String(c.options);
        const Distilled expected = cold.distil(c.postScript);
        const Distilled got = warm.distil(c.postScript);
        EXPECT_EQ(expected.pdf.pages, c.pages) << c.name;
        EXPECT_FALSE(expected.pdf.text.trimmed().isEmpty()) << c.name;
        expectSame(got, expected, c.name);
        if (program == 0) program = warm.distiller().pid();
        EXPECT_EQ(warm.distiller().pid(), program) << c.name;
    }
    EXPECT_NE(program, 0);
    EXPECT_EQ(warm.distiller().starts(), 1);
    EXPECT_TRUE(warm.notices().isEmpty()) << qPrintable(warm.notices().join('\n'));
    EXPECT_TRUE(test::filesIn(warm.dir.file(QStringLiteral("store"))).isEmpty());
}

// What a PostScript file does to the interpreter is judged as a process of its own judges it:
// the same failure text, or the same PDF. A failure costs the file alone: the next file goes to
// the same program. A file that quits the interpreter ends it, and the next file starts another.
TEST(WarmDistiller, EachFileEndsAsInAProcessOfItsOwn) {
    const struct {
        const char* name;
        QByteArray postScript;
        bool ok;
        bool sameProgramAfter;
    } cases[] = {
        {"undefined name", "%!PS\n72 72 moveto (x) show undefinedoperator showpage\n", false, true},
        {"wrong operand", "%!PS\n/Helvetica findfont 12 scalefont setfont 1 (a) add\n", false,
         true},
        {"string never closed", "%!PS\n(never closed\n", false, true},
        {"file it may not read", "%!PS\n(/etc/passwd) (r) file pop\n", false, true},
        {"nothing drawn", "%!PS\n% an empty page\n", true, true},
        {"no showpage", "%!PS\n/Helvetica findfont 12 scalefont setfont 72 72 moveto (Tail) show\n",
         true, true},
        {"plain stop",
         "%!PS\n/Helvetica findfont 12 scalefont setfont 72 72 moveto (One) show "
         "showpage stop 72 72 moveto (Two) show showpage\n",
         true, true},
        {"quits",
         "%!PS\n/Helvetica findfont 12 scalefont setfont 72 72 moveto (Quit) show "
         "showpage quit\n",
         true, false},
    };
    DistilFixture cold(false);
    DistilFixture warm(true);
    const Distilled good = cold.distil(test::postScriptPages(2));
    ASSERT_TRUE(good.ok);
    for (const auto& c : cases) {
        ASSERT_TRUE(warm.distil(test::postScriptPages(1)).ok) << c.name;
        const qint64 program = warm.distiller().pid();
        const Distilled expected = cold.distil(c.postScript);
        EXPECT_EQ(expected.ok, c.ok) << c.name << ": " << qPrintable(expected.reason);
        if (!c.ok) {
            EXPECT_TRUE(expected.reason.startsWith(QLatin1String("PDF Export failed: Error: /")))
                << c.name << ": " << qPrintable(expected.reason);
        }
        expectSame(warm.distil(c.postScript), expected, c.name);
        expectSame(warm.distil(test::postScriptPages(2)), good, c.name);
        EXPECT_EQ(warm.distiller().pid() == program, c.sameProgramAfter) << c.name;
        EXPECT_TRUE(test::filesIn(warm.dir.file(QStringLiteral("store"))).isEmpty()) << c.name;
    }
    EXPECT_EQ(warm.distiller().starts(), 2);
}

// A file that hangs is stopped at the time-out, one that crashes the program fails alone; each
// takes the program with it, and the next file starts a new one. A program that ended while idle
// is replaced before the next file reaches it.
TEST(WarmDistiller, HangOrCrashCostsOnlyTheFileInHand) {
    const struct {
        const char* name;
        QByteArray postScript;
        int killAfterMs;  // 0: nobody kills the program
        bool killIdle;    // killed between the files
        const char* failure;
    } cases[] = {
        {"hangs", kHang, 0, false, "PDF Export timed out"},
        {"crashes the program", kHang, 300, false, "PDF Export failed: "},
        {"program died while idle", test::postScriptPages(1), 0, true, nullptr},
    };
    DistilFixture f(true);
    f.context.tools.distillerTimeoutMs = 2500;
    for (const auto& c : cases) {
        ASSERT_TRUE(f.distil(test::postScriptPages(1)).ok) << c.name;
        const qint64 program = f.distiller().pid();
        ASSERT_NE(program, 0);
        if (c.killIdle) {
            ::kill(static_cast<pid_t>(program), SIGKILL);
            for (int i = 0; i < 100 && running(program); ++i) QThread::msleep(20);
        }
        std::thread killer;
        if (c.killAfterMs > 0)
            killer = std::thread([&] {
                QThread::msleep(c.killAfterMs);
                ::kill(static_cast<pid_t>(program), SIGSEGV);
            });
        const Distilled d = f.distil(c.postScript);
        if (killer.joinable()) killer.join();
        if (c.failure) {
            EXPECT_FALSE(d.ok) << c.name;
            EXPECT_TRUE(d.reason.startsWith(QLatin1String(c.failure)))
                << c.name << ": " << qPrintable(d.reason);
        } else {
            EXPECT_TRUE(d.ok) << c.name << ": " << qPrintable(d.reason);
        }
        EXPECT_FALSE(running(program)) << c.name;
        EXPECT_TRUE(test::filesIn(f.dir.file(QStringLiteral("store"))).isEmpty()) << c.name;

        const Distilled next = f.distil(test::postScriptPages(2));
        EXPECT_TRUE(next.ok) << c.name << ": " << qPrintable(next.reason);
        EXPECT_EQ(next.pdf.pages, 2) << c.name;
        EXPECT_NE(f.distiller().pid(), program) << c.name;
        EXPECT_NE(f.distiller().pid(), 0) << c.name;
    }
}

// Asked to stop while a file is distilled: the program is ended with its process group and the
// file fails as stopped, leaving no partial PDF.
TEST(WarmDistiller, StopSignalEndsTheProgram) {
    DistilFixture f(true);
    ASSERT_TRUE(f.distil(test::postScriptPages(1)).ok);
    const qint64 program = f.distiller().pid();
    setStopSignal(SIGTERM);
    const Distilled d = f.distil(kHang);
    setStopSignal(0);
    EXPECT_EQ(d.reason, QStringLiteral("PDF Export stopped"));
    EXPECT_FALSE(running(program));
    EXPECT_TRUE(test::filesIn(f.dir.file(QStringLiteral("store"))).isEmpty());
}

// File and folder names that mean something to PostScript, to pdfwrite or to a line protocol
// reach the program as names and nothing else. Folders that Ghostscript cannot be told about
// exactly (":" ends a permitted path, "*" is a wildcard) go to a process of their own.
TEST(WarmDistiller, AwkwardNamesArePassedAsNames) {
    const struct {
        const char* psName;
        const char* pdf;
        bool sameProgram;  // the program that distilled the file before
    } cases[] = {
        {"plan (rev A).ps", "store/PLAN (REV A).PDF", true},
        {"plan) show (.ps", "store/PLAN) (.PDF", true},
        {"100% %d %s.ps", "store/100% %d %02d.PDF", true},
        {"line\nbreak.ps", "store/LINE\nBREAK.PDF", true},
        {"<41> quit.ps", "store/  spaces  and <41> quit.PDF", true},
        {"plan.ps", "store/new %d (x) [y]/PLAN.PDF", true},  // another folder, the same program
        {"plan.ps", "store/drive:c/PLAN.PDF", true},
        {"plan.ps", "store/any*/PLAN.PDF", true},
    };
    DistilFixture f(true);
    ASSERT_TRUE(f.distil(test::postScriptPages(1)).ok);
    for (const auto& c : cases) {
        const qint64 program = f.distiller().pid();
        const QString pdf = f.dir.file(QString::fromUtf8(c.pdf));
        const QString ps = f.dir.write(QStringLiteral("work/") + QString::fromUtf8(c.psName),
                                       test::postScriptPages(2));
        const ExportResult r = fnCreatePDF(f.call, f.settings, ps, pdf);
        EXPECT_TRUE(r.ok) << c.psName << ": " << qPrintable(r.reason);
        EXPECT_EQ(test::pdfInfo(pdf).pages, 2) << c.psName;
        EXPECT_EQ(test::filesIn(QFileInfo(pdf).absolutePath()),
                  QStringList{QFileInfo(pdf).fileName()})
            << c.psName;
        EXPECT_EQ(f.distiller().pid() == program, c.sameProgram) << c.pdf;
        EXPECT_NE(f.distiller().pid(), 0) << c.pdf;
        QFile::remove(pdf);
    }
    EXPECT_EQ(f.distiller().starts(), 1);

    // The export takes a backslash for a folder separator, as in stored paths, so none reaches
    // the program from there; the program itself takes one as part of a name.
    const QString folder = f.dir.file(QStringLiteral("odd\\folder"));
    const QString ps =
        f.dir.write(QStringLiteral("odd\\folder/in\\put) (.ps"), test::postScriptPages(3));
    const QString out = folder + QLatin1Char('/') + partialFilePrefix(QStringLiteral("vpub")) +
                        QStringLiteral("x.pdf");
    const auto done = f.distiller().run(
        {QStandardPaths::findExecutable(QStringLiteral("gs")), ps, QString(), out}, 20000, nullptr,
        {});
    ASSERT_TRUE(done.has_value());
    EXPECT_TRUE(done->ok()) << done->stdOut.constData();
    EXPECT_EQ(test::pdfInfo(out).pages, 3);
}

// A file that redefines operators, leaves operands, dictionaries and graphics states behind,
// changes the page size and the PDF version, prints a line that looks like the program's answer,
// or defines something in global VM leaves the next file as a process of its own would see it.
TEST(WarmDistiller, FileLeavesNothingForTheNext) {
    const QByteArray leaks = R"ps(%!PS
/showpage { } def
/setpagedevice { pop } bind def
/null 0 def
1 2 3 mark (left on the stack)
gsave gsave 0.5 setgray 2 2 scale 45 rotate
5 dict begin 7 dict begin
systemdict /setpagedevice get << /PageSize [842 1191] >> exch exec
<< /CompatibilityLevel 1.3 >> setdistillerparams
/Helvetica findfont 30 scalefont setfont 72 72 moveto (Leaking) show
systemdict /showpage get exec
(no line end) print
(\nready ok\n) print
)ps";
    const QByteArray global =
        "%!PS\ncurrentglobal true setglobal globaldict /showpage { } put "
        "setglobal\n" +
        test::postScriptPages(1);
    // A font that draws nothing, under the name of the one the next file uses.
    const QByteArray globalFont =
        "%!PS\ntrue setglobal /Helvetica << /FontType 3 /FontMatrix [0.001 0 0 0.001 0 0]\n"
        "/FontBBox [0 0 1000 1000] /Encoding StandardEncoding\n"
        "/BuildChar { pop pop 500 0 setcharwidth } >> definefont pop false setglobal\n" +
        test::postScriptPages(1);
    const QByteArray globalResource =
        "%!PS\ntrue setglobal /vpub.left 3 dict /ProcSet defineresource pop false setglobal\n" +
        test::postScriptPages(1);
    DistilFixture cold(false);
    DistilFixture warm(true);
    const struct {
        const char* name;
        QByteArray postScript;
        bool sameProgramAfter;
    } cases[] = {
        {"local definitions and state", leaks, true},
        {"definition in global VM", global, false},
        {"font in global VM", globalFont, false},
        {"resource in global VM", globalResource, false},
    };
    const Distilled expected = cold.distil(test::postScriptPages(2));
    for (const auto& c : cases) {
        ASSERT_TRUE(warm.distil(test::postScriptPages(1)).ok);
        const qint64 program = warm.distiller().pid();
        const Distilled leaking = warm.distil(c.postScript);
        expectSame(leaking, cold.distil(c.postScript), c.name);
        EXPECT_TRUE(leaking.ok) << c.name << ": " << qPrintable(leaking.reason);
        expectSame(warm.distil(test::postScriptPages(2)), expected, c.name);
        EXPECT_EQ(warm.distiller().pid() == program, c.sameProgramAfter) << c.name;
    }
    EXPECT_EQ(cold.distil(leaks).pdf.pageSize, QStringLiteral("842 x 1191 pts (A3)"));
}

// Without a program that answers as Ghostscript does on its input, every file goes to a process
// of its own, and the run says once why the distiller is not kept running.
TEST(WarmDistiller, FallsBackToAProcessPerFileWhenTheProgramDoesNotAnswer) {
    TempDir bin;
    // Each stand-in is Ghostscript when given files, and something else when given its input.
    const auto standIn = [&bin](const char* name, const QByteArray& onInput) {
        return test::writeScript(bin, QString::fromLatin1(name),
                                 "for a; do last=$a; done\n"
                                 "if [ \"$last\" = - ]; then\n" +
                                     onInput + "\nfi\nexec gs \"$@\"");
    };
    const struct {
        const char* name;
        QString program;
        const char* reason;
    } cases[] = {
        {"refuses its input", standIn("refuses", "echo 'Unknown switch -'; exit 1"),
         "did not answer as Ghostscript does: Unknown switch -"},
        {"echoes its input", standIn("echoes", "exec cat"),
         "did not answer as Ghostscript does: /vpub."},
        {"ends at once", standIn("ends", "exit 0"), "ended without answering as Ghostscript does"},
    };
    for (const auto& c : cases) {
        DistilFixture f(true);
        f.context.tools.ghostscriptProgram = c.program;
        for (int n = 1; n <= 2; ++n) {
            const Distilled d = f.distil(test::postScriptPages(n));
            EXPECT_TRUE(d.ok) << c.name << ": " << qPrintable(d.reason);
            EXPECT_EQ(d.pdf.pages, n) << c.name;
        }
        ASSERT_EQ(f.notices().size(), 1) << c.name << ": " << qPrintable(f.rows.messages.join('|'));
        EXPECT_TRUE(f.notices().first().contains(QLatin1String(c.reason)))
            << c.name << ": " << qPrintable(f.notices().first());
        EXPECT_TRUE(f.distiller().unavailableReason().contains(QLatin1String(c.reason)));
        EXPECT_EQ(f.distiller().pid(), 0) << c.name;
        EXPECT_EQ(f.distiller().starts(), 1) << c.name;
    }
}

// The program is replaced once its resident memory passes the limit; a job-options file in
// another folder is put in for the job like any other, so the same program takes it.
TEST(WarmDistiller, ReplacedAtItsMemoryLimitNotForOtherFolders) {
    const struct {
        const char* name;
        qint64 memoryLimitKiB;
        QList<int> programOfFile;  // which program (counted from 1) distilled each file
    } cases[] = {
        {"no limit", 0, {1, 1, 1}},
        {"below the limit", 1024 * 1024, {1, 1, 1}},
        {"over the limit", 1, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        DistilFixture f(false);
        f.context.tools.distillerMemoryLimitKiB = c.memoryLimitKiB;
        const KeptPrograms keep(f.call, 200);
        QList<int> programs;
        for (int n = 0; n < 3; ++n) {
            ASSERT_TRUE(f.distil(test::postScriptPages(1)).ok) << c.name;
            programs << f.distiller().starts();
        }
        EXPECT_EQ(programs, c.programOfFile) << c.name;
    }

    DistilFixture f(true);
    ASSERT_TRUE(f.distil(test::postScriptPages(1)).ok);
    const QString options = f.dir.write(QStringLiteral("elsewhere/Custom.joboptions"),
                                        "<< /CompatibilityLevel 1.3 >> setdistillerparams\n");
    f.settings.DISTILLER_FILE = f.dir.file(QStringLiteral("elsewhere/Custom"));
    const Distilled d = f.distil(test::postScriptPages(1));
    EXPECT_TRUE(d.ok) << qPrintable(d.reason);
    EXPECT_EQ(d.pdf.version, QStringLiteral("1.3"));
    EXPECT_EQ(f.distiller().starts(), 1);
    EXPECT_TRUE(QFileInfo::exists(options));
}

// A job may read only its own PostScript and job options and write only its own output:
// not another document's PostScript beside its own, not the run's temporary folder (which
// -dSAFER lets Ghostscript use), not the configuration beside the job options, and not the
// staging name of another document in the store, which it could learn from its OutputFile.
TEST(WarmDistiller, AJobReachesOnlyItsOwnFiles) {
    TempDir runFolder;
    const QByteArray oldTmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(runFolder.path()));
    struct Case {
        const char* what;
        QString file;  // what the job tries to read
        bool jobOptions;
    };
    DistilFixture f(true);
    const QList<Case> cases = {
        {"another document's PostScript", f.dir.write(QStringLiteral("work/OTHER.ps"), "%!PS\n"),
         false},
        {"the run's temporary folder", runFolder.write(QStringLiteral("OTHER.ps"), "%!PS\n"),
         false},
        {"the configuration beside the job options",
         f.dir.write(QStringLiteral("central/INIFILES/Vpublisher.Ini"), "[PUBLISHDB_TYPE]=x\n"),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.settings.DISTILLER_FILE = c.jobOptions ? QStringLiteral("Archive13") : QString();
        const QByteArray probe =
            "%!PS\n/Helvetica findfont 20 scalefont setfont\n72 700 moveto\n{ <" +
            QFile::encodeName(c.file).toHex() +
            "> (r) file 100 string readstring pop pop (READ) } stopped { (UNREAD) } if show\n"
            "/of currentpagedevice /OutputFile get def\n"
            "/other of length 6 add string def other 0 of putinterval\n"
            "other of length (-other) putinterval\n"
            "72 650 moveto { other (w) file dup (x) writestring closefile (WRITTEN) }\n"
            "stopped { (UNWRITTEN) } if show\nshowpage\n";
        const Distilled d = f.distil(probe);
        ASSERT_TRUE(d.ok) << qPrintable(d.reason);
        EXPECT_TRUE(d.pdf.text.contains(QLatin1String("UNREAD"))) << qPrintable(d.pdf.text);
        EXPECT_EQ(test::filesIn(f.dir.file(QStringLiteral("store"))), QStringList())
            << "nothing but its own output in the store";
    }
    EXPECT_EQ(f.distiller().starts(), 1);
    qputenv("TMPDIR", oldTmpdir);
}
