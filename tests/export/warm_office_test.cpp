// The office instance kept running for a run: Office documents go to one instance through the
// helper, print the same pages as a process per document, and a document that hangs or crashes
// the instance costs only itself.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <csignal>

#include <gtest/gtest.h>

#include "config/records.h"
#include "export/distiller.h"
#include "export/export_context.h"
#include "export/kept_programs.h"
#include "export/office_print.h"
#include "export/warm_office.h"
#include "platform/stop_signal.h"
#include "reporting/reporter.h"
#include "support/recording_messages.h"
#include "support/sample_files.h"
#include "support/temp_dir.h"
#include "test_tools.h"

using namespace vpub;
using vpub::test::TempDir;

namespace {

struct RecordingTarget : ProgressTarget {
    QStringList lines;
    void setText(const QString& text, int) override { lines.append(text); }
};

// Documents in "docs", PostScript files in "work", PDF files in "store". With `helper` set the
// context keeps an office instance through it ("" for the real one, found beside the tests).
struct WarmFixture {
    TempDir dir;
    test::RecordingMessages messages;
    Reporter reporter;
    RecordingTarget progress;
    ExportContext context;
    ExportCall call{context};
    PublisherSettings settings;
    std::unique_ptr<KeptPrograms> warm;

    explicit WarmFixture(std::optional<QString> helper, int restartAfter = 200) {
        reporter.blnInteractive = true;
        call.services.messages = &messages;
        call.services.reporter = &reporter;
        settings.FILE_STORE_PATH = dir.file(QStringLiteral("store"));
        // The life of the kept instance, shown on the route that prints (the stand-in helper
        // prints PostScript whatever it is asked for).
        settings.OFFICE_EXPORT = QStringLiteral("POSTSCRIPT");
        // Of the programs a run keeps, only the office instance.
        context.tools.keepConverterRunning = false;
        context.tools.keepDistillerRunning = false;
        if (helper) {
            context.tools.officeHelperProgram = *helper;
            warm = std::make_unique<KeptPrograms>(call, restartAfter);
        }
    }
    WarmOffice& office() { return *call.warmOffice; }
    QString ps(const QString& name) const { return dir.file(QStringLiteral("work/") + name); }
    QString document(const QString& name, const QByteArray& bytes) {
        return dir.write(QStringLiteral("docs/") + name, bytes);
    }
    // "" when printed, else why not.
    QString print(const QString& input, const QString& name) {
        const ExportResult r = fnPrintWordToPostScript(call, input, ps(name), settings, &progress);
        return r.ok ? QString() : r.reason;
    }
    QString printExcel(const QString& input, const QString& name) {
        const ExportResult r = fnPrintExcelToPostScript(call, input, ps(name), settings);
        return r.ok ? QString() : r.reason;
    }
    test::PdfInfo distilled(const QString& name) {
        const ExportResult pdf = fnCreatePDF(call, settings, ps(name),
                                             dir.file(QStringLiteral("store/") + name + ".PDF"));
        EXPECT_TRUE(pdf.ok) << pdf.reason.toStdString();
        return test::pdfInfo(pdf.outputPath);
    }
    QStringList workLeft() const {
        return QDir(dir.file(QStringLiteral("work")))
            .entryList({QStringLiteral(".office-job-*")}, QDir::AllEntries | QDir::Hidden);
    }
    QStringList notices() const {
        return progress.lines.filter(QStringLiteral("is not kept running"));
    }
};

// A stand-in for the helper: it greets with its own process id as the instance's, then prints
// each job into its output as a small PostScript file, except documents whose names say to hang
// (with a child of their own), to crash, or to fail.
const QByteArray kFakeHelper = R"sh(here=$(dirname "$0")
echo $$ >> "$here/starts"
echo "ready $$ "
while IFS= read -r job; do
  out=$(printf '%s' "$job" | sed -n 's/.*"output":"\([^"]*\)".*/\1/p')
  case "$job" in
    *HANG*) sleep 600 & echo $! > "$here/child.pid"; wait ;;
    *CRASH*) kill -SEGV $$ ;;
    *FAIL*) echo 'failed the document could not be loaded' ;;
    *) printf '%%!PS-Adobe-3.0\n%%%%Pages: 1\nshowpage\n%%%%EOF\n' > "$out"; echo ok ;;
  esac
done)sh";

QString realHelper() {
    return {};
}

// A presentation of three slides whose last one is hidden from the show.
QByteArray presentationWithAHiddenSlide() {
    QByteArray fodp = test::flatWidePresentation();
    fodp.replace("<office:automatic-styles>",
                 "<office:automatic-styles><style:style style:name=\"hidden\" "
                 "style:family=\"drawing-page\"><style:drawing-page-properties "
                 "presentation:visibility=\"hidden\"/></style:style>");
    fodp.replace("</office:presentation>",
                 "<draw:page draw:name=\"three\" draw:style-name=\"hidden\" "
                 "draw:master-page-name=\"Default\"/></office:presentation>");
    return fodp;
}

}  // namespace

// The same documents through a kept instance and through a process each: the same pages and the
// same text, and every document of the run went to the one instance.
TEST(WarmOffice, PrintsTheSamePagesAsAProcessPerDocument) {
    WarmFixture cold(std::nullopt);
    WarmFixture warm(realHelper());
    const QString doc = test::convertWithOffice(
        cold.document(QStringLiteral("three pages.rtf"), test::rtfDocument(3)),
        QStringLiteral("doc"), cold.dir.file(QStringLiteral("docs")));
    const QString fods = cold.document(QStringLiteral("parts list.fods"), test::flatSpreadsheet());
    const QString xls =
        test::convertWithOffice(fods, QStringLiteral("xls"), cold.dir.file(QStringLiteral("docs")));
    ASSERT_FALSE(doc.isEmpty());
    ASSERT_FALSE(xls.isEmpty());

    ASSERT_EQ(cold.print(doc, QStringLiteral("DOC.ps")), QString());
    ASSERT_EQ(cold.printExcel(xls, QStringLiteral("XLS.ps")), QString());
    ASSERT_EQ(warm.print(doc, QStringLiteral("DOC.ps")), QString());
    const qint64 instance = warm.office().officePid();
    EXPECT_NE(instance, 0) << warm.office().unavailableReason().toStdString();
    ASSERT_EQ(warm.printExcel(xls, QStringLiteral("XLS.ps")), QString());
    EXPECT_EQ(warm.office().officePid(), instance);
    EXPECT_EQ(warm.office().starts(), 1);
    EXPECT_TRUE(warm.notices().isEmpty()) << warm.notices().join(QLatin1Char('\n')).toStdString();

    for (const QString& name : {QStringLiteral("DOC.ps"), QStringLiteral("XLS.ps")}) {
        EXPECT_TRUE(TempDir::read(warm.ps(name)).startsWith("%!PS-Adobe")) << name.toStdString();
        const test::PdfInfo expected = cold.distilled(name);
        const test::PdfInfo got = warm.distilled(name);
        EXPECT_GT(expected.pages, 0) << name.toStdString();
        EXPECT_EQ(got.pages, expected.pages) << name.toStdString();
        EXPECT_FALSE(expected.text.trimmed().isEmpty()) << name.toStdString();
        EXPECT_EQ(got.text, expected.text) << name.toStdString();
    }
    EXPECT_EQ(test::pdfInfo(warm.dir.file(QStringLiteral("store/DOC.ps.PDF"))).pages, 3);
    EXPECT_TRUE(warm.workLeft().isEmpty());
}

// The instance dies between two documents (as a crash while idle): the next document goes to a
// new instance and is printed; a document the instance cannot load fails with the reason and the
// instance goes on.
TEST(WarmOffice, InstanceThatDiedIsReplacedWithoutFailingTheNextDocument) {
    WarmFixture f(realHelper());
    const QString a = f.document(QStringLiteral("a.rtf"), test::rtfDocument(1));
    ASSERT_EQ(f.print(a, QStringLiteral("A.ps")), QString());
    const qint64 first = f.office().officePid();
    ASSERT_NE(first, 0);
    ::kill(static_cast<pid_t>(first), SIGKILL);
    for (int i = 0; i < 100 && f.office().officePid() != 0; ++i) QThread::msleep(50);

    // A name that tests the way it reaches the instance: quotes, a comma, letters beyond ASCII.
    const QString b =
        f.document(QStringLiteral("100% \"Zürich\", plan: 'B' -x.rtf"), test::rtfDocument(2));
    ASSERT_EQ(f.print(b, QStringLiteral("B.ps")), QString());
    EXPECT_EQ(f.office().starts(), 2);
    EXPECT_NE(f.office().officePid(), first);
    EXPECT_NE(f.office().officePid(), 0);
    EXPECT_TRUE(TempDir::read(f.ps(QStringLiteral("B.ps"))).startsWith("%!PS-Adobe"));
    EXPECT_TRUE(f.workLeft().isEmpty());
}

// A document that hangs the instance fails with the time-out text of a per-document print and
// leaves nothing; one that crashes it or cannot be loaded fails alone. Each next document is
// printed, by a new instance where the last one was lost.
TEST(WarmOffice, DocumentThatHangsOrCrashesTheInstanceFailsAlone) {
    TempDir bin;
    const QString helper = test::writeScript(bin, QStringLiteral("vpub-office-print"), kFakeHelper);
    WarmFixture f(helper);
    f.context.tools.officeTimeoutMs = 1500;
    const QByteArray rtf = test::rtfDocument(1);
    const struct {
        const char* name;
        const char* failure;  // the start of the reason; nullptr: printed
        int starts;           // instances started once the document is done
    } cases[] = {
        {"first.rtf", nullptr, 1},
        {"HANG.rtf", "The office suite did not finish printing ", 1},
        {"after hang.rtf", nullptr, 2},
        {"CRASH.rtf", "The office suite could not open or print ", 2},
        {"after crash.rtf", nullptr, 3},
        {"FAIL.rtf", "The office suite could not open or print ", 3},
        {"after failure.rtf", nullptr, 3},
    };
    for (const auto& c : cases) {
        const QString input = f.document(QString::fromLatin1(c.name), rtf);
        const QString why = f.print(input, QStringLiteral("OUT.ps"));
        if (c.failure) {
            EXPECT_TRUE(why.startsWith(QLatin1String(c.failure)))
                << c.name << ": " << qPrintable(why);
            EXPECT_TRUE(why.contains(input)) << c.name;
            EXPECT_FALSE(QFileInfo::exists(f.ps(QStringLiteral("OUT.ps")))) << c.name;
        } else {
            EXPECT_EQ(why, QString()) << c.name;
            EXPECT_TRUE(TempDir::read(f.ps(QStringLiteral("OUT.ps"))).startsWith("%!PS-Adobe"));
            QFile::remove(f.ps(QStringLiteral("OUT.ps")));
        }
        EXPECT_EQ(f.office().starts(), c.starts) << c.name;
        EXPECT_TRUE(f.workLeft().isEmpty()) << c.name;
    }
    EXPECT_FALSE(test::processRunning(bin.file(QStringLiteral("child.pid"))));
    EXPECT_TRUE(f.notices().isEmpty());
}

// The instance is replaced after OFFICE_RESTART_AFTER documents and when its resident memory
// passes the limit; neither limit set, one instance prints them all.
TEST(WarmOffice, RestartsAfterItsDocumentCountAndMemoryLimit) {
    const struct {
        const char* name;
        int restartAfter;
        qint64 memoryLimitKiB;
        QList<int> instanceOfDocument;  // which instance (counted from 1) printed each document
    } cases[] = {
        {"no limit", 0, 0, {1, 1, 1, 1, 1}},
        {"every two documents", 2, 0, {1, 1, 2, 2, 3}},
        {"memory over the limit", 0, 1, {1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        TempDir bin;
        const QString helper =
            test::writeScript(bin, QStringLiteral("vpub-office-print"), kFakeHelper);
        WarmFixture f(std::nullopt);
        f.context.tools.officeHelperProgram = helper;
        f.context.tools.officeMemoryLimitKiB = c.memoryLimitKiB;
        const KeptPrograms warm(f.call, c.restartAfter);
        QList<qint64> pids;
        QList<int> instances;
        for (int n = 0; n < 5; ++n) {
            const QString input = f.document(QStringLiteral("d%1.rtf").arg(n), "{\\rtf1 x}");
            ASSERT_EQ(f.print(input, QStringLiteral("D%1.ps").arg(n)), QString()) << c.name;
            // The pid the instance reported for the job just printed.
            const QList<QByteArray> started =
                TempDir::read(bin.file(QStringLiteral("starts"))).trimmed().split('\n');
            pids << started.last().toLongLong();
            instances << int(started.size());
        }
        EXPECT_EQ(instances, c.instanceOfDocument) << c.name;
        EXPECT_EQ(f.office().starts(), c.instanceOfDocument.last()) << c.name;
        EXPECT_EQ(QSet<qint64>(pids.begin(), pids.end()).size(), c.instanceOfDocument.last())
            << c.name;
    }
}

// Without a working helper every document is printed by a process of its own, and the run says
// once why the office suite is not kept running.
TEST(WarmOffice, FallsBackToAProcessPerDocumentWhenTheInstanceCannotBeKept) {
    TempDir bin;
    const struct {
        const char* name;
        QString helper;
        const char* reason;
    } cases[] = {
        {"missing helper", bin.file(QStringLiteral("none/vpub-office-print")), "is missing"},
        {"no automation interface",
         test::writeScript(bin, QStringLiteral("no-uno"),
                           "echo 'unavailable the automation interface cannot be loaded: "
                           "No module named uno'; exit 2"),
         "No module named uno"},
        {"helper that cannot run", test::writeScript(bin, QStringLiteral("no-python"), "exit 127"),
         "ended before the instance came up"},
        {"helper that says nothing useful",
         test::writeScript(bin, QStringLiteral("chatty"), "echo hello; sleep 601"), "hello"},
    };
    bool first = true;
    for (const auto& c : cases) {
        WarmFixture f(c.helper);
        const QString a = f.document(QStringLiteral("a.rtf"), test::rtfDocument(2));
        EXPECT_EQ(f.print(a, QStringLiteral("A.ps")), QString()) << c.name;
        EXPECT_TRUE(TempDir::read(f.ps(QStringLiteral("A.ps"))).startsWith("%!PS-Adobe"));
        if (first) {  // the notice comes once, not with every document
            EXPECT_EQ(f.print(a, QStringLiteral("B.ps")), QString()) << c.name;
            first = false;
        }
        ASSERT_EQ(f.notices().size(), 1)
            << c.name << ": " << qPrintable(f.progress.lines.join('|'));
        EXPECT_TRUE(f.notices().first().contains(QLatin1String(c.reason)))
            << c.name << ": " << qPrintable(f.notices().first());
        EXPECT_EQ(f.office().officePid(), 0) << c.name;
        EXPECT_LE(f.office().starts(), 1) << c.name;
    }
    EXPECT_FALSE(test::processWithArgument(QStringLiteral("sleep 601")));
}

// Asked to stop while a document prints: the instance's process group is ended and the document
// fails as stopped.
TEST(WarmOffice, StopSignalEndsTheInstance) {
    TempDir bin;
    const QString helper = test::writeScript(bin, QStringLiteral("vpub-office-print"), kFakeHelper);
    WarmFixture f(helper);
    ASSERT_EQ(
        f.print(f.document(QStringLiteral("a.rtf"), test::rtfDocument(1)), QStringLiteral("A.ps")),
        QString());
    const QString input = f.document(QStringLiteral("HANG.rtf"), test::rtfDocument(1));
    setStopSignal(SIGTERM);
    const QString why = f.print(input, QStringLiteral("OUT.ps"));
    setStopSignal(0);
    EXPECT_TRUE(why.endsWith(QLatin1String(" was stopped"))) << why.toStdString();
    EXPECT_FALSE(test::processRunning(bin.file(QStringLiteral("child.pid"))));
    EXPECT_TRUE(f.workLeft().isEmpty());
}

// The real instance listens on a socket that only this user can reach, and it leaves neither
// its process nor its socket behind once the run's object goes.
TEST(WarmOffice, InstanceIsPrivateAndEndsWithItsOwner) {
    WarmFixture f(realHelper());
    const QString a = f.document(QStringLiteral("a.rtf"), test::rtfDocument(1));
    ASSERT_EQ(f.print(a, QStringLiteral("A.ps")), QString());
    const qint64 pid = f.office().officePid();
    ASSERT_NE(pid, 0);
    const QStringList sockets =
        QDir(QStringLiteral("/tmp"))
            .entryList({QStringLiteral("OSL_PIPE_%1_vpub*").arg(::getuid())}, QDir::System);
    ASSERT_FALSE(sockets.isEmpty());
    for (const QString& name : sockets) {
        const QFileInfo socket(QStringLiteral("/tmp/") + name);
        if (!socket.exists()) continue;
        EXPECT_EQ(socket.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
                  QFile::Permissions())
            << name.toStdString();
    }
    const QString pidFile = f.dir.write(QStringLiteral("office.pid"), QByteArray::number(pid));
    f.warm.reset();
    EXPECT_FALSE(test::processRunning(pidFile));
}

// The instance's PDF export says how many pages the suite drew, as the PDF has them: a
// document's pages, every sheet of a workbook but the hidden one, the slides but those hidden.
TEST(WarmOffice, PdfExportSaysThePagesTheSuiteDrew) {
    WarmFixture f(realHelper());
    const struct {
        const char* name;
        QByteArray content;
        int pages;
    } cases[] = {{"three pages.rtf", test::rtfDocument(3), 3},
                 {"sheets.fods", test::flatWorkbook(), 3},
                 {"slides.fodp", presentationWithAHiddenSlide(), 2}};
    for (const auto& c : cases) {
        const QString input = f.document(QString::fromLatin1(c.name), c.content);
        const QString pdf = f.dir.file(QStringLiteral("work/") + QLatin1String(c.name) + ".pdf");
        const auto exported = f.office().exportPdf(input, pdf, 120000, nullptr);
        ASSERT_TRUE(exported) << f.office().unavailableReason().toStdString();
        EXPECT_EQ(exported->failure, QString()) << c.name;
        EXPECT_EQ(exported->pages, c.pages) << c.name;
        EXPECT_EQ(test::pdfInfo(pdf).pages, c.pages) << c.name;
    }
}

// The suite's PDF, stored as it is, must have the pages the suite said it drew; when it said
// nothing there is nothing to count against.
TEST(WarmOffice, SuitesPdfStoredAsItIsMustHaveThePagesTheSuiteDrew) {
    TempDir bin;
    bin.write(QStringLiteral("two pages.ps"), test::postScriptPages(2));
    const QString helper =
        test::writeScript(bin, QStringLiteral("vpub-office-print"), R"sh(here=$(dirname "$0")
echo "ready $$ "
while IFS= read -r job; do
  out=$(printf '%s' "$job" | sed -n 's/.*"output":"\([^"]*\)".*/\1/p')
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile="$out" "$here/two pages.ps"
  case "$job" in
    *SHORT*) echo 'ok 3' ;;
    *QUIET*) echo 'ok' ;;
    *) echo 'ok 2' ;;
  esac
done)sh");
    WarmFixture f(helper);
    f.settings.OFFICE_EXPORT = QStringLiteral("PDF");
    const struct {
        const char* name;
        const char* reason;  // "" when stored
    } cases[] = {{"FULL", ""},
                 {"SHORT", "Exported file is unreadable: it has 2 pages instead of 3"},
                 {"QUIET", ""}};
    for (const auto& c : cases) {
        const QString name = QLatin1String(c.name);
        const QString input = f.document(name + QLatin1String(".rtf"), test::rtfDocument(2));
        ASSERT_EQ(f.print(input, name + QLatin1String(".pdf")), QString()) << c.name;
        const QString stored = f.dir.file(QStringLiteral("store/") + name + QLatin1String(".PDF"));
        const ExportResult r =
            fnCreatePDF(f.call, f.settings, f.ps(name + QLatin1String(".pdf")), stored);
        EXPECT_EQ(r.ok, !*c.reason) << c.name;
        EXPECT_EQ(r.reason, QLatin1String(c.reason)) << c.name;
        EXPECT_EQ(QFileInfo::exists(stored), !*c.reason) << c.name;
    }
    EXPECT_TRUE(f.call.officePdfPages->isEmpty());
}
