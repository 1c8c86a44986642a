/*
 * Turns small PostScript files into PDFs through fnCreatePDF, using the distiller program named in
 * the context, and checks on its own how fnJobOptionsPath finds a settings file. DistillerFixture
 * prepares a two-page job and a target in the store; a test alters the file, settings or tools,
 * calls run, and then inspects the result, the files in the store and the PDF as read back by
 * test::pdfInfo. The PostScript file is used up by the job, so a second run on one fixture would
 * need it written again.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "config/records.h"
#include "export/distiller.h"
#include "export/export_context.h"
#include "support/recording_messages.h"
#include "support/sample_files.h"
#include "support/temp_dir.h"
#include "test_tools.h"

using namespace vpub;
using vpub::test::TempDir;

namespace {

// A printed PostScript file in "work", the store in "store", job options in "central/INIFILES".
struct DistillerFixture {
    TempDir dir;
    test::RecordingMessages messages;
    ExportContext context;
    ExportCall call{context};
    PublisherSettings settings;
    QString ps;
    // Path asked for before run, path reported after it; the two differ when the request is empty.
    QString pdf;
    QString error;
    bool ok = true;

    // Sets paths without making the store or INIFILES folder, so a successful run also shows that
    // a missing store folder is created.
    DistillerFixture() {
        call.services.messages = &messages;
        context.centralPath = dir.file(QStringLiteral("central"));
        settings.FILE_STORE_PATH = dir.file(QStringLiteral("store"));
        ps = dir.write(QStringLiteral("work/PLAN.ps"), test::postScriptPages(2));
        pdf = dir.file(QStringLiteral("store/PLAN.PDF"));
    }
    void run() {
        const ExportResult r = fnCreatePDF(call, settings, ps, pdf);
        pdf = r.outputPath;
        ok = r.ok;
        error = r.reason;
    }
    // Lists the whole folder, so a temporary file left under another name is noticed as well as
    // the PDF itself.
    QStringList storeFiles() const { return test::filesIn(dir.file(QStringLiteral("store"))); }
};

}  // namespace

// An empty result stands for "no job options". Nothing exists under /central, so a plain name
// gives a path whether or not the file is there; fnCreatePDF reports a missing one later.
TEST(JobOptions, DefaultMeansNone) {
    const QString central = QStringLiteral("/central");
    EXPECT_EQ(fnJobOptionsPath(central, QString()), QString());
    EXPECT_EQ(fnJobOptionsPath(central, QStringLiteral("default")), QString());
    EXPECT_EQ(fnJobOptionsPath(central, QStringLiteral(" DEFAULT ")), QString());
    EXPECT_EQ(fnJobOptionsPath(central, QStringLiteral("Press")),
              QStringLiteral("/central/INIFILES/Press.joboptions"));
    // A path of another machine, or a relative one, counts by its name only.
    EXPECT_EQ(fnJobOptionsPath(central, QStringLiteral("C:\\Settings\\..\\Press")),
              QStringLiteral("/central/INIFILES/Press.joboptions"));
    EXPECT_EQ(fnJobOptionsPath(central, QStringLiteral("../../etc/x")),
              QStringLiteral("/central/INIFILES/x.joboptions"));
}

TEST(JobOptions, FullPathOfAnExistingFileIsUsedAsItStands) {
    TempDir dir;
    const QString central = dir.file(QStringLiteral("central"));
    const QString custom = dir.write(QStringLiteral("jobs/Custom.joboptions"), "<< >>\n");
    const QString inCentral = central + QStringLiteral("/INIFILES/Custom.joboptions");
    // A full path is used only when it leads to a regular file, with or without the extension
    // typed. A missing file, a folder and a device such as /dev/null fall back to their last name
    // under INIFILES. A bare "Custom" goes there too, although jobs/Custom.joboptions exists.
    const struct {
        QString setting, expected;
    } cases[] = {
        {dir.file(QStringLiteral("jobs/Custom")), custom},  // named without its extension
        {custom, custom},
        {QStringLiteral(" ") + custom + QStringLiteral(" "), custom},
        {dir.file(QStringLiteral("jobs/Missing")),
         central + QStringLiteral("/INIFILES/Missing.joboptions")},
        {dir.file(QStringLiteral("jobs")), central + QStringLiteral("/INIFILES/jobs.joboptions")},
        {QStringLiteral("/dev/null"), central + QStringLiteral("/INIFILES/null.joboptions")},
        {QStringLiteral("Custom"), inCentral},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fnJobOptionsPath(central, c.setting), c.expected) << c.setting.toStdString();
}

TEST(CreatePdf, PostScriptBecomesAPdfOfTheSamePages) {
    DistillerFixture f;
    f.run();
    EXPECT_TRUE(f.ok);
    EXPECT_EQ(f.error, QString());
    const test::PdfInfo info = test::pdfInfo(f.pdf);
    EXPECT_EQ(info.pages, 2);
    // The text of the second page shows that its content arrived, not just a page of the right
    // number.
    EXPECT_TRUE(info.text.contains(QStringLiteral("Test page 2")));
    EXPECT_FALSE(QFileInfo::exists(f.ps)) << "the PostScript file is removed after use";
    EXPECT_EQ(f.storeFiles(), QStringList{QStringLiteral("PLAN.PDF")});
    EXPECT_TRUE(f.messages.shown.isEmpty());
}

TEST(CreatePdf, JobOptionsAreFedBeforeTheDocument) {
    DistillerFixture f;
    f.dir.write(QStringLiteral("central/INIFILES/Archive13.joboptions"),
                "<< /CompatibilityLevel 1.3 >> setdistillerparams\n");
    f.settings.DISTILLER_FILE = QStringLiteral("Archive13");
    f.run();
    EXPECT_TRUE(f.ok) << f.error.toStdString();
    EXPECT_EQ(test::pdfInfo(f.pdf).version, QStringLiteral("1.3"));

    // The control run: without job options the version must differ from 1.3, otherwise the check
    // above would prove nothing about the options file.
    DistillerFixture defaults;
    defaults.settings.DISTILLER_FILE = QStringLiteral("Default");
    defaults.run();
    EXPECT_TRUE(defaults.ok);
    EXPECT_NE(test::pdfInfo(defaults.pdf).version, QStringLiteral("1.3"));
}

TEST(CreatePdf, JobOptionsNamedByAFullPath) {
    DistillerFixture f;
    const QString options = f.dir.write(QStringLiteral("elsewhere/Custom.joboptions"),
                                        "<< /CompatibilityLevel 1.3 >> setdistillerparams\n");
    f.settings.DISTILLER_FILE = f.dir.file(QStringLiteral("elsewhere/Custom"));
    f.run();
    EXPECT_TRUE(f.ok) << f.error.toStdString();
    EXPECT_EQ(test::pdfInfo(f.pdf).version, QStringLiteral("1.3"));
    EXPECT_TRUE(f.messages.shown.isEmpty());
    // The settings file belongs to the user and must survive the job, unlike the PostScript file.
    EXPECT_TRUE(QFileInfo::exists(options));
}

TEST(CreatePdf, MissingJobOptionsOrDistillerAreReported) {
    DistillerFixture options;
    options.settings.DISTILLER_FILE = QStringLiteral("Press Quality");
    options.run();
    EXPECT_FALSE(options.ok);
    EXPECT_EQ(options.error, QStringLiteral("The distiller settings file was not found: ") +
                                 options.context.centralPath +
                                 QStringLiteral("/INIFILES/Press Quality.joboptions"));

    DistillerFixture program;
    // The path leads into a folder the test never makes, so starting the distiller has to fail.
    program.context.tools.ghostscriptProgram = program.dir.file(QStringLiteral("no/gs"));
    program.run();
    EXPECT_FALSE(program.ok);
    ASSERT_EQ(program.messages.shown.size(), 1);
    // The message is a fixed sentence followed directly by the reason, with no blank between them.
    EXPECT_EQ(program.messages.shown[0].text,
              QStringLiteral("Error occurred while processing file.The distiller program ") +
                  program.context.tools.ghostscriptProgram + QStringLiteral(" was not found"));
    EXPECT_TRUE(program.error.endsWith(QStringLiteral(" was not found")));
    for (const DistillerFixture* f : {&options, &program}) EXPECT_TRUE(f->storeFiles().isEmpty());
}

TEST(CreatePdf, BadPostScriptFailsWithoutLeavingAPdf) {
    struct Case {
        // The PNG header is given with its length of 16 because it contains zero bytes; as a plain
        // C string it would end at the first of them, after 8 bytes.
        QByteArray content;
        const char* error;
    };
    // Half of this file still starts as valid PostScript but has lost its end, so it must be told
    // apart from a file that is not PostScript at all.
    const QByteArray good = test::postScriptPages(2);
    const QList<Case> cases = {
        {QByteArray(), "The PostScript file is empty: "},
        {QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "Not a PostScript file: "},
        {good.left(good.size() / 2), "The PostScript file is incomplete: "},
        {"%!PS\n72 72 moveto (x) show undefinedoperator showpage\n",
         "PDF Export failed: Error: /undefined"},
    };
    for (const Case& c : cases) {
        DistillerFixture f;
        f.dir.write(QStringLiteral("work/PLAN.ps"), c.content);
        // An older export under the same name could be mistaken for the result of the failed job
        // if it were left in place.
        f.dir.write(QStringLiteral("store/PLAN.PDF"), "%PDF- an older export");
        f.run();
        EXPECT_FALSE(f.ok) << c.error;
        EXPECT_TRUE(f.error.startsWith(QLatin1String(c.error))) << f.error.toStdString();
        // The older PDF went before the job, and the failed job wrote nothing in its place.
        EXPECT_TRUE(f.storeFiles().isEmpty())
            << f.storeFiles().join(QLatin1Char(' ')).toStdString();
    }
}

// The job shows a page before it loops for ever, so the distiller may already have written part of
// a PDF when the limit of 1000 ms stops it. Neither that part nor the PostScript file may remain.
TEST(CreatePdf, JobThatNeverEndsIsStoppedAndLeavesNothing) {
    DistillerFixture f;
    f.context.tools.distillerTimeoutMs = 1000;
    f.dir.write(QStringLiteral("work/PLAN.ps"),
                "%!PS\n/Helvetica findfont 12 scalefont setfont\n"
                "72 72 moveto (x) show showpage\n{} loop\n");
    f.run();
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(f.error, QStringLiteral("PDF Export timed out"));
    EXPECT_TRUE(f.storeFiles().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(f.ps));
}

TEST(CreatePdf, AwkwardNamesAndAMissingStoreFolder) {
    DistillerFixture f;
    f.ps =
        f.dir.write(QStringLiteral("work/100% \"Zürich\", plan: 'A'.ps"), test::postScriptPages(1));
    // Ghostscript reads "%" in an output name as the start of a page number format, so "100%" and
    // "%d" must reach it escaped or not at all. The quotes, comma and umlaut test how the name is
    // passed on, and the folder itself does not exist yet.
    f.pdf = f.dir.file(QStringLiteral("store/new %d folder/100% \"ZÜRICH\", PLAN: 'A'.PDF"));
    f.run();
    EXPECT_TRUE(f.ok) << f.error.toStdString();
    EXPECT_EQ(test::pdfInfo(f.pdf).pages, 1);
    EXPECT_EQ(test::filesIn(QFileInfo(f.pdf).absolutePath()).size(), 1);
}

// The stem comes from the PostScript file, so work/PLAN.ps gives store/PLAN.pdf, with a small
// extension, unlike the path the fixture asks for.
TEST(CreatePdf, EmptyPdfPathUsesTheStoreFolderAndTheStem) {
    DistillerFixture f;
    f.pdf.clear();
    f.run();
    EXPECT_TRUE(f.ok);
    EXPECT_EQ(f.pdf, f.dir.file(QStringLiteral("store/PLAN.pdf")));
    EXPECT_EQ(test::pdfInfo(f.pdf).pages, 2);

    DistillerFixture noStore;
    noStore.pdf.clear();
    // Blanks alone count as no folder; taken literally they would name a folder relative to the
    // current one.
    noStore.settings.FILE_STORE_PATH = QStringLiteral("  ");
    noStore.run();
    EXPECT_FALSE(noStore.ok);
    EXPECT_EQ(noStore.error,
              QStringLiteral("No folder for exported files (FILE_STORE_PATH) is set"));
    EXPECT_TRUE(noStore.pdf.isEmpty());
}

TEST(CreatePdf, StoreFolderThatCannotBeCreated) {
    DistillerFixture f;
    f.dir.write(QStringLiteral("store"), "a file where the folder should be");
    // The parent is a plain file, so "sub" cannot be made below it. The box and the returned
    // reason use different wording, and both are checked.
    f.pdf = f.dir.file(QStringLiteral("store/sub/PLAN.PDF"));
    f.run();
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(f.error, QStringLiteral("Unable to create the folder ") +
                           f.dir.file(QStringLiteral("store/sub")));
    ASSERT_EQ(f.messages.shown.size(), 1);
    EXPECT_TRUE(f.messages.shown[0].text.startsWith(QStringLiteral("Unable create path ")));
}

// The distiller's PDF is read back before it takes its name: a PDF that lacks pages of its
// PostScript file fails the job and leaves nothing in the store.
TEST(CreatePdf, PdfWithoutEveryPageOfItsPostScriptFails) {
    DistillerFixture f;
    QByteArray ps = test::postScriptPages(2);
    // Changes just the page count the file declares. The pages themselves come from the showpage
    // operators, so the distiller still produces two.
    ps.replace("%%Pages: 2", "%%Pages: 3");
    f.dir.write(QStringLiteral("work/PLAN.ps"), ps);
    f.run();
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(f.error, QStringLiteral("Exported file is unreadable: it has 2 pages instead of 3"));
    EXPECT_TRUE(f.storeFiles().isEmpty());
}
