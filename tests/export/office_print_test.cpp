/*
 * Prints small office documents through the Word, Excel and presentation routes and checks the
 * file that comes out, the progress lines and the reason given for a failure. A fixture holds the
 * folders, settings and services of one test; its print helpers write to `ps` and keep a failure's
 * reason in `why`. PostScript results are then distilled, so that pages are counted in a finished
 * PDF. The tests of the suite's own PDF export switch the route before they print, and one
 * compares the result with a direct conversion. Word failures are expected to stay silent, while
 * Excel ones show a message.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "config/records.h"
#include "export/distiller.h"
#include "export/export_context.h"
#include "export/office_print.h"
#include "export/office_run.h"
#include "reporting/reporter.h"
#include "support/pdf_facts.h"
#include "support/recording_messages.h"
#include "support/sample_files.h"
#include "support/temp_dir.h"
#include "test_tools.h"

using namespace vpub;
using vpub::test::TempDir;

namespace {

// Keeps the progress texts in the order they arrive and drops the number passed with them. Tests
// that print several documents clear `lines` between them.
struct RecordingTarget : ProgressTarget {
    QStringList lines;
    void setText(const QString& text, int) override { lines.append(text); }
};

// Documents in "docs", the work folder "work" for the PostScript file, the store in "store".
struct OfficeFixture {
    TempDir dir;
    test::RecordingMessages messages;
    Reporter reporter;
    RecordingTarget progress;
    ExportContext context;
    // Members are built in the order they are declared, so `context` has to stand above the call
    // made from it. Tests change `context.tools` later and expect the call to follow.
    ExportCall call{context};
    PublisherSettings settings;
    QString ps;
    QString why;

    OfficeFixture() {
        reporter.blnInteractive = true;
        call.services.messages = &messages;
        call.services.reporter = &reporter;
        settings.FILE_STORE_PATH = dir.file(QStringLiteral("store"));
        // The route these tests print by; PdfExport tests the suite's own PDF export.
        settings.OFFICE_EXPORT = QStringLiteral("POSTSCRIPT");
        // Both the target of the next print and the source for pdfPages. Tests assign another path
        // here to print into a different folder or to write a PDF.
        ps = dir.file(QStringLiteral("work/DOC.ps"));
    }
    bool printPresentation(const QString& input) {
        return keepReason(fnPrintPresentationToPostScript(call, input, ps, settings, &progress));
    }
    QString document(const QString& name, const QByteArray& bytes) {
        return dir.write(QStringLiteral("docs/") + name, bytes);
    }
    // The same content in another format, made by the office suite.
    QString converted(const QString& source, const QString& format) {
        const QString made =
            test::convertWithOffice(source, format, dir.file(QStringLiteral("made")));
        // A failed conversion marks the test as failed but does not end it: the caller goes on
        // with an empty name, and its own checks then fail as well.
        EXPECT_FALSE(made.isEmpty()) << "cannot make a ." << format.toStdString() << " sample";
        return made;
    }
    bool printWord(const QString& input) {
        return keepReason(fnPrintWordToPostScript(call, input, ps, settings, &progress));
    }
    // Unlike the other two, this print function takes no progress target, which is why tests
    // expect `lines` to stay empty after a workbook.
    bool printExcel(const QString& input) {
        return keepReason(fnPrintExcelToPostScript(call, input, ps, settings));
    }
    // The result must name `ps` as its output even when the print failed. `why` is written on
    // failure and left alone on success, so a test that prints repeatedly clears it first or may
    // see an older reason.
    bool keepReason(const ExportResult& printed) {
        EXPECT_EQ(printed.outputPath, ps);
        if (!printed.ok) why = printed.reason;
        return printed.ok;
    }
    // Distils the printed PostScript file and counts the pages of the PDF.
    int pdfPages() {
        // The PDF has a fixed name, so each call replaces the last one's. A failed distillation
        // gives -1, which matches no page count a test expects.
        const ExportResult pdf =
            fnCreatePDF(call, settings, ps, dir.file(QStringLiteral("store/DOC.PDF")));
        return pdf.ok ? test::pdfInfo(pdf.outputPath).pages : -1;
    }
    // Hidden entries are included because the profile folder's name starts with a dot. A work
    // folder that was never created lists as empty, the same as one that was cleaned up.
    QStringList workFiles() const {
        return QDir(dir.file(QStringLiteral("work")))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // Ten bytes are just enough for "%!PS-Adobe"; the PDF test cuts them down to the five of
    // "%PDF-".
    QByteArray psStart() const { return TempDir::read(ps).left(10); }
};

// A compound-file header whose only sector (the directory's) holds `directory`: whole, but no
// document inside.
QByteArray fakeCompoundFile(const QByteArray& directory = {}) {
    QByteArray header(512, '\0');
    header.replace(0, 8, QByteArray::fromHex("D0CF11E0A1B11AE1"));
    header[0x1C] = char(0xFE);
    header[0x1D] = char(0xFF);
    // The sector size is stored as a power of two: 2^9 = 512, the size of the one sector built
    // below. The header's remaining fields stay zero, so the directory is sector 0, which follows
    // the header directly.
    header[0x1E] = 9;
    QByteArray sector(512, '\0');
    // Replaces as many bytes as it puts in, so the sector keeps its 512 bytes as long as
    // `directory` is no longer than that.
    sector.replace(0, directory.size(), directory);
    return header + sector;
}

// What an Office package protected by a password is: a compound file holding the encrypted
// package beside the description of its encryption.
QByteArray encryptedPackage() {
    QByteArray names;
    for (const QString& name :
         {QStringLiteral("EncryptionInfo"), QStringLiteral("EncryptedPackage")}) {
        // A directory entry takes 128 bytes and starts with its name in UTF-16. "EncryptionInfo"
        // fills 28 of them and "EncryptedPackage" 32; the rest stay zero. Two entries make 256
        // bytes, which fit the single sector.
        QByteArray entry(128, '\0');
        const QByteArray utf16(reinterpret_cast<const char*>(name.utf16()), name.size() * 2);
        entry.replace(0, utf16.size(), utf16);
        names += entry;
    }
    return fakeCompoundFile(names);
}

}  // namespace

TEST(PrintWord, ShowsEachStepAndPrintsPostScriptOfEveryPage) {
    OfficeFixture f;
    const QString input = f.document(QStringLiteral("two pages.rtf"), test::rtfDocument(2));
    ASSERT_TRUE(f.printWord(input)) << f.why.toStdString();
    EXPECT_EQ(f.psStart(), QByteArray("%!PS-Adobe"));
    // Has to stop the test on a wrong count, since the lines are read by index below. The full
    // list is printed to show which step is missing or extra.
    ASSERT_EQ(f.progress.lines.size(), 5) << f.progress.lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(f.progress.lines[0], QStringLiteral("About to Start Word"));
    // The version depends on the installed suite, so just its form is checked: three numbers with
    // dots between them, as in 7.4.7, and anything after that.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^Word Version is \d+\.\d+\.\d+)"))
                    .match(f.progress.lines[1])
                    .hasMatch())
        << f.progress.lines[1].toStdString();
    EXPECT_EQ(f.progress.lines[2], QStringLiteral("Opening ") + input);
    EXPECT_EQ(f.progress.lines[3], QStringLiteral("Printing to ") + f.ps);
    EXPECT_EQ(f.progress.lines[4], QStringLiteral("Closing Word"));
    EXPECT_TRUE(f.messages.shown.isEmpty());
    EXPECT_EQ(f.pdfPages(), 2);
}

TEST(PrintWord, WordProcessingFormats) {
    OfficeFixture f;
    const QString rtf = f.document(QStringLiteral("sample.rtf"), test::rtfDocument(2));
    for (const QString& format :
         {QStringLiteral("doc"), QStringLiteral("docx"), QStringLiteral("odt")}) {
        const QString input = f.converted(rtf, format);
        EXPECT_TRUE(f.printWord(input)) << format.toStdString() << ": " << f.why.toStdString();
        // Every format prints to the same `ps`, so its pages have to be counted before the next
        // one is printed.
        EXPECT_EQ(f.pdfPages(), 2) << format.toStdString();
    }
    // One profile made for all of them, and no job folder left behind.
    EXPECT_EQ(f.workFiles().size(), 1) << f.workFiles().join(QLatin1Char(' ')).toStdString();
    // The dot in front is why workFiles lists hidden entries. As this is the one entry left, the
    // PostScript file must be gone too once its PDF is made. value(0) gives an empty string for an
    // empty list, so the check fails without a crash.
    EXPECT_TRUE(f.workFiles().value(0).startsWith(QStringLiteral(".office-profile-")));
}

TEST(PrintExcel, SpreadsheetFormats) {
    OfficeFixture f;
    const QString fods = f.document(QStringLiteral("parts.fods"), test::flatSpreadsheet());
    QStringList inputs = {fods};
    for (const QString& format :
         {QStringLiteral("xls"), QStringLiteral("xlsx"), QStringLiteral("ods")})
        inputs << f.converted(fods, format);
    for (const QString& input : inputs) {
        EXPECT_TRUE(f.printExcel(input)) << input.toStdString() << ": " << f.why.toStdString();
        EXPECT_EQ(f.pdfPages(), 1) << input.toStdString();
    }
    EXPECT_TRUE(f.messages.shown.isEmpty());
    EXPECT_TRUE(f.progress.lines.isEmpty()) << "the workbook route shows no steps";
}

// A workbook prints every sheet but its hidden ones, in every workbook format, as the office
// suite's own PDF export shows it; also where a work folder holds a profile template that an
// earlier release made without that setting.
TEST(PrintExcel, EveryVisibleSheetIsPrinted) {
    OfficeFixture f;
    const QString fods = f.document(QStringLiteral("book.fods"), test::flatWorkbook());
    // The suite's direct export sets the page count that the print route must reach. Pinning it to
    // 3 below keeps a changed sample or a failed export from lowering the standard unnoticed.
    const int expected = test::pdfInfo(f.converted(fods, QStringLiteral("pdf"))).pages;
    ASSERT_EQ(expected, 3) << "the office suite's export: three visible sheets";
    QStringList inputs = {fods};
    for (const QString& format :
         {QStringLiteral("xls"), QStringLiteral("xlsx"), QStringLiteral("ods")})
        inputs << f.converted(fods, format);
    for (const QString& input : inputs) {
        EXPECT_TRUE(f.printExcel(input)) << input.toStdString() << ": " << f.why.toStdString();
        EXPECT_EQ(f.pdfPages(), expected) << input.toStdString();
    }

    QString why;
    const QString version = fnOfficeVersion(f.call, why);
    ASSERT_FALSE(version.isEmpty()) << why.toStdString();
    // The folder has to carry the version the suite itself reports, or the print would not take it
    // for the template of this suite.
    const QString old = QStringLiteral("work2/.office-profile-") + version;
    // A settings list with no items in it: a valid profile file that lacks the setting about
    // sheets.
    f.dir.write(old + QStringLiteral("/user/registrymodifications.xcu"),
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<oor:items "
                "xmlns:oor=\"http://openoffice.org/2001/registry\"/>\n");
    // The profile is kept in the folder of the output file, so printing into work2 makes the run
    // meet the old template. The `work` folder already has a good one from the prints above.
    f.ps = f.dir.file(QStringLiteral("work2/BOOK.ps"));
    // The inputs were added in the order fods, xls, xlsx, ods, so this is the xls workbook.
    EXPECT_TRUE(f.printExcel(inputs[1])) << f.why.toStdString();
    EXPECT_EQ(f.pdfPages(), expected);
    // The check is on the folder's name, so a template remade under the old name would fail it
    // too.
    EXPECT_FALSE(QFileInfo::exists(f.dir.file(old))) << "the earlier template is replaced";
}

TEST(PrintWord, BadDocumentsFailSilentlyWithTheirReason) {
    OfficeFixture f;
    const QString realDoc = f.converted(
        f.document(QStringLiteral("real.rtf"), test::rtfDocument(3)), QStringLiteral("doc"));
    const QString realDocx = f.converted(
        f.document(QStringLiteral("realx.rtf"), test::rtfDocument(3)), QStringLiteral("docx"));
    // Real documents are read back as bytes so that the cases below can cut them short.
    const QByteArray doc = TempDir::read(realDoc);
    const QByteArray docx = TempDir::read(realDocx);
    struct Case {
        QString name;
        QByteArray content;
        const char* why;
    };
    // The content decides, not the extension: a PNG named .doc is refused as no Word document.
    // Samples with zero bytes state their length, or they would end at the first zero. Cutting 30
    // bytes off the docx takes the zip's end record, which is at least 22 bytes long. The hollow
    // file has a sound header, so it gets past the first checks and fails in the suite itself.
    const QList<Case> cases = {
        {QStringLiteral("empty.doc"), QByteArray(), "The document is empty: "},
        {QStringLiteral("noise.doc"), QByteArray("\x13\x37\0\x42\xff\0\x01", 7).repeated(300),
         "Not a Word document: "},
        {QStringLiteral("picture.doc"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
         "Not a Word document: "},
        {QStringLiteral("scan.rtf"), "%PDF-1.4\n1 0 obj\n", "Not a Word document: "},
        {QStringLiteral("cut.doc"), doc.left(doc.size() / 2),
         "The document is incomplete or damaged: "},
        {QStringLiteral("cut.docx"), docx.left(docx.size() - 30),
         "The document is incomplete or damaged: "},
        {QStringLiteral("cut.rtf"), test::rtfDocument(2).left(40),
         "The document is incomplete or damaged: "},
        {QStringLiteral("hollow.doc"), fakeCompoundFile(),
         "The office suite could not open or print "},
        // Nobody can type a password in a batch run: refused at once, before the suite starts.
        {QStringLiteral("locked.docx"), encryptedPackage(),
         "The document is protected by a password: "},
        {QStringLiteral("locked.odt"), test::passwordProtectedOpenDocument(),
         "The document is protected by a password: "},
    };
    for (const Case& c : cases) {
        f.progress.lines.clear();
        // A case that wrongly succeeded would leave the reason of the one before it, hence the
        // reset.
        f.why.clear();
        const QString input = f.document(c.name, c.content);
        EXPECT_FALSE(f.printWord(input)) << c.name.toStdString();
        EXPECT_TRUE(f.why.startsWith(QLatin1String(c.why)) && f.why.contains(input))
            << c.name.toStdString() << ": " << f.why.toStdString();
        EXPECT_FALSE(QFileInfo::exists(f.ps)) << c.name.toStdString();
        // This line belongs to a finished print; seeing it here would mean that the failure was
        // noticed too late or not at all.
        EXPECT_FALSE(f.progress.lines.contains(QStringLiteral("Closing Word")));
    }
    f.why.clear();
    EXPECT_FALSE(f.printWord(f.dir.file(QStringLiteral("docs/missing.doc"))));
    EXPECT_TRUE(f.why.startsWith(QStringLiteral("Unable to read "))) << f.why.toStdString();
    EXPECT_TRUE(f.messages.shown.isEmpty()) << "Word failures are silent";
}

TEST(PrintExcel, BadWorkbookShowsItsReason) {
    OfficeFixture f;
    const QString input =
        f.document(QStringLiteral("photo.xls"), QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF", 10));
    EXPECT_FALSE(f.printExcel(input));
    // One message and no more, with its text read by index below, so a wrong count ends the test.
    ASSERT_EQ(f.messages.shown.size(), 1);
    EXPECT_EQ(f.messages.shown[0].text, QStringLiteral("Not an Excel workbook: ") + input);
    EXPECT_EQ(f.messages.shown[0].buttons, MsgButtons::Ok);
    EXPECT_FALSE(QFileInfo::exists(f.ps));
}

TEST(PrintOffice, MissingOfficeSuite) {
    OfficeFixture f;
    f.context.tools.officeProgram = f.dir.file(QStringLiteral("no/soffice"));
    const QString input = f.document(QStringLiteral("a.rtf"), test::rtfDocument(1));
    EXPECT_FALSE(f.printWord(input));
    // The version line comes second in a good run. With no program to ask for its version, the
    // steps end after the first.
    EXPECT_EQ(f.progress.lines, QStringList{QStringLiteral("About to Start Word")});
    EXPECT_TRUE(f.why.startsWith(QStringLiteral("Unable to start the office suite ") +
                                 f.context.tools.officeProgram))
        << f.why.toStdString();
    EXPECT_TRUE(f.messages.shown.isEmpty());

    EXPECT_FALSE(f.printExcel(input));
    ASSERT_EQ(f.messages.shown.size(), 1);
    // The Excel failure has just overwritten `why`, so this compares the message with the reason
    // of the same print, not with Word's.
    EXPECT_EQ(f.messages.shown[0].text, f.why);
}

TEST(PrintOffice, TimeOutStopsTheOfficeSuiteAndLeavesNothing) {
    OfficeFixture f;
    // A suite that never finishes, with a child of its own as the real one's start script has
    // (a real suite may print this small document within any time-out a test could afford).
    f.context.tools.officeProgram =
        f.dir.write(QStringLiteral("hanging/soffice"),
                    "#!/bin/sh\n"
                    "for a; do [ \"$a\" = --version ] && echo 'LibreOffice 7.4.7.2 40(Build:2)' && "
                    "exit 0; done\n"
                    "sh -c 'sleep 60' \"$0\" &\nwait\n");
    // The script needs the execute right to be started at all; without it the test would meet the
    // failure to start instead of the time-out.
    QFile::setPermissions(f.context.tools.officeProgram,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // 300 ms against the script's 60 seconds of sleep.
    f.context.tools.officeTimeoutMs = 300;
    const QString input = f.document(QStringLiteral("a.rtf"), test::rtfDocument(1));
    // The script answers --version at once, so the run gets past that step and it is the print
    // that hangs, as the reason below says.
    EXPECT_FALSE(f.printWord(input));
    EXPECT_TRUE(f.why.startsWith(QStringLiteral("The office suite did not finish printing ")))
        << f.why.toStdString();
    EXPECT_TRUE(f.workFiles().isEmpty()) << f.workFiles().join(QLatin1Char(' ')).toStdString();
    // The script hands its own path to the child shell, which puts the test folder's path on the
    // child's command line, where this search can find it. Stopping just the script would leave
    // the child running.
    EXPECT_FALSE(test::processWithArgument(f.dir.path())) << "an office process was left running";
}

TEST(PrintOffice, AwkwardNamesReadOnlyInputAndAnUnknownPrinter) {
    OfficeFixture f;
    // A printer name the system does not know must not stop a print that goes to a file.
    f.settings.DISTILLER_NAME = QStringLiteral("No Such Printer");
    const QString input =
        f.document(QStringLiteral("100% \"Zürich\", plan: 'A' -x.rtf"), test::rtfDocument(2));
    // With the write right gone, the print has to manage without changing its input.
    QFile::setPermissions(input, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // The folder does not exist yet and has to be made by the print. The quotes, comma, colon and
    // umlauts must survive on the way to the suite and, in pdfPages, to the distiller.
    f.ps = f.dir.file(QStringLiteral("new work/ÄÖÜ, 'A': \"x\".ps"));
    EXPECT_TRUE(f.printWord(input)) << f.why.toStdString();
    EXPECT_EQ(f.psStart(), QByteArray("%!PS-Adobe"));
    EXPECT_EQ(f.pdfPages(), 2);
}

TEST(PrintOffice, WorkFolderThatCannotBeCreated) {
    OfficeFixture f;
    // A file in the folder's place makes creating anything below it fail for every user, which
    // taking away rights would not do for root.
    f.dir.write(QStringLiteral("work"), "a file where the folder should be");
    f.ps = f.dir.file(QStringLiteral("work/TEMP/DOC.ps"));
    EXPECT_FALSE(f.printWord(f.document(QStringLiteral("a.rtf"), test::rtfDocument(1))));
    EXPECT_EQ(f.why, QStringLiteral("Unable to create the folder ") +
                         f.dir.file(QStringLiteral("work/TEMP")));
}

// The suite's own PDF export, by a process of its own for each document: the progress lines name
// the PDF that is written, and it reads as the suite's export of the document in its own
// format: the same pages at the same sizes, the same words, links and bookmarks.
TEST(PdfExport, EachKindReadsAsTheSuitesOwnExport) {
    OfficeFixture f;
    f.settings.OFFICE_EXPORT = QStringLiteral("PDF");
    // `ps` now names a PDF, since the print helpers and psStart work on that path whatever the
    // format.
    f.ps = f.dir.file(QStringLiteral("work/DOC.pdf"));
    struct Case {
        const char* flat;
        QByteArray content;
        const char* format;
        OfficeKind kind;
        const char* word;  // one word the document surely shows
    };
    const Case cases[] = {
        {"text.fodt", test::flatTextDocument(), "docx", OfficeKind::Word, "effort"},
        {"text.fodt", test::flatTextDocument(), "odt", OfficeKind::Word, "different"},
        {"book.fods", test::flatChartWorkbook(), "xlsx", OfficeKind::Excel, "metres"},
        {"slides.fodp", test::flatWidePresentation(), "pptx", OfficeKind::Presentation, "spring"},
        {"cjk.fodt", test::flatCjkDocument(), "docx", OfficeKind::Word, "世界"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.flat) + " as " + c.format);
        f.progress.lines.clear();
        const QString input = f.converted(f.document(QString::fromUtf8(c.flat), c.content),
                                          QString::fromLatin1(c.format));
        // The reference is made from the converted `input`, not from the flat document. What the
        // first conversion changed is then the same on both sides, and a difference comes from the
        // export alone.
        const test::PdfFacts expected =
            test::readPdfFacts(f.converted(input, QStringLiteral("pdf")));
        ASSERT_TRUE(expected.read);
        // The kind picks the print function; what is neither Word nor Excel goes to the
        // presentation one.
        const bool done = c.kind == OfficeKind::Word    ? f.printWord(input)
                          : c.kind == OfficeKind::Excel ? f.printExcel(input)
                                                        : f.printPresentation(input);
        ASSERT_TRUE(done) << f.why.toStdString();
        EXPECT_EQ(f.psStart().left(5), QByteArray("%PDF-"));
        // The workbook route is given no progress target, so there is no line to look for.
        if (c.kind != OfficeKind::Excel) {
            EXPECT_TRUE(f.progress.lines.contains(QStringLiteral("Printing to ") + f.ps))
                << f.progress.lines.join(QLatin1Char('|')).toStdString();
        }
        const test::PdfFacts written = test::readPdfFacts(f.ps);
        EXPECT_EQ(written.pageSizes, expected.pageSizes);
        EXPECT_EQ(written.words, expected.words)
            << test::listDifference(expected.words, written.words).toStdString();
        // Two PDFs without text would have equal word lists; one known word rules that out. It is
        // read as UTF-8 because the CJK case is outside Latin-1.
        EXPECT_TRUE(written.words.contains(QString::fromUtf8(c.word)));
        EXPECT_EQ(written.links, expected.links);
        EXPECT_EQ(written.bookmarks, expected.bookmarks);
        // The cases share one output path, so a file left here could pass for the result of the
        // next one.
        QFile::remove(f.ps);
    }
    EXPECT_TRUE(f.messages.shown.isEmpty());
}

// A document protected by a password fails at once, on either route, and leaves nothing.
TEST(PdfExport, PasswordProtectedDocumentsFailAtOnce) {
    for (const char* route : {"PDF", "POSTSCRIPT"}) {
        // A new fixture for each route gives it a work folder of its own, so leftovers of one
        // cannot be blamed on the other.
        OfficeFixture f;
        f.settings.OFFICE_EXPORT = QLatin1String(route);
        const QString input =
            f.document(QStringLiteral("locked.odt"), test::passwordProtectedOpenDocument());
        EXPECT_FALSE(f.printWord(input)) << route;
        EXPECT_EQ(f.why, QStringLiteral("The document is protected by a password: ") + input)
            << route;
        // Not even a profile folder may be there, which a successful print does leave behind.
        EXPECT_TRUE(f.workFiles().isEmpty()) << route;
    }
}
