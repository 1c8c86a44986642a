// The dispatcher with the real office suite, distiller and view settings, and a stand-in for the
// converter.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "config/records.h"
#include "export/dispatcher.h"
#include "export/export_context.h"
#include "support/recording_messages.h"
#include "support/sample_files.h"
#include "support/temp_dir.h"
#include "test_tools.h"

using namespace vpub;
using vpub::test::TempDir;

namespace {

struct EndToEnd {
    TempDir dir;
    test::RecordingMessages messages;
    ExportContext context;
    ExportCall call{context};
    PublisherSettings settings;
    FileTypeList types = {
        {QStringLiteral(".RTF"), QStringLiteral("DISTILLER"), QStringLiteral(".PDF"), {}},
        {QStringLiteral(".DOC"), QStringLiteral("DISTILLER"), QStringLiteral(".PDF"), {}},
        {QStringLiteral(".XLS"), QStringLiteral("DISTILLER"), QStringLiteral(".PDF"), {}},
        {QStringLiteral(".DWG"), QStringLiteral("ZUZAVIZAR"), QStringLiteral(".TIF"), {}}};
    QString output;
    QString error;
    // Starts as false, so a test that expects success cannot pass without an export.
    bool ok = false;

    EndToEnd() {
        call.services.messages = &messages;
        context.centralPath = dir.file(QStringLiteral("central"));
        settings.FILE_STORE_PATH = dir.file(QStringLiteral("store"));
        settings.TIME_OUT = 30;
    }
    // Asks for no output path and gives no progress target, so the name is always derived from the
    // input and the type table. The "77" is what the drawing test finds again in the converter's
    // input.
    void exportFile(const QString& input) {
        const ExportResult r =
            fnExportDocument(call, input, dir.file(QStringLiteral("local/TEMP")), types, QString(),
                             settings, QStringLiteral("77"), nullptr);
        output = r.outputPath;
        ok = r.ok;
        error = r.reason;
    }
    QStringList store() const { return test::filesIn(dir.file(QStringLiteral("store"))); }
    // Looks for both kinds of intermediate file, since OFFICE_EXPORT decides which one is made. A
    // work folder that was never created gives an empty list.
    QStringList postScriptLeft() const {
        return QDir(dir.file(QStringLiteral("local/TEMP")))
            .entryList({QStringLiteral("*.ps"), QStringLiteral("*.pdf")}, QDir::Files);
    }
};

}  // namespace

TEST(ExportEndToEnd, WordDocumentBecomesAPdfInTheStore) {
    EndToEnd e;
    e.exportFile(e.dir.write(QStringLiteral("docs/Pump, data: 'B'.rtf"), test::rtfDocument(2)));
    EXPECT_TRUE(e.ok) << e.error.toStdString();
    // Comma, colon and apostrophes become "-" and blanks stay: "Pump, data: 'B'" turns into "PUMP-
    // DATA- -B-".
    EXPECT_EQ(e.output, e.dir.file(QStringLiteral("store/PUMP- DATA- -B-.PDF")));
    EXPECT_EQ(test::pdfInfo(e.output).pages, 2);
    EXPECT_EQ(e.store(), QStringList{QStringLiteral("PUMP- DATA- -B-.PDF")});
    EXPECT_TRUE(e.postScriptLeft().isEmpty());
}

TEST(ExportEndToEnd, WorkbookBecomesAPdfInTheStore) {
    EndToEnd e;
    // The workbook starts as a flat spreadsheet in plain text, which the office suite itself
    // converts into the .xls that the export then reads.
    const QString fods =
        e.dir.write(QStringLiteral("made/parts list.fods"), test::flatSpreadsheet());
    const QString xls =
        test::convertWithOffice(fods, QStringLiteral("xls"), e.dir.file(QStringLiteral("docs")));
    // Stops here if the preparation failed, so that this is not taken for an error of the export.
    ASSERT_FALSE(xls.isEmpty());
    e.exportFile(xls);
    EXPECT_TRUE(e.ok) << e.error.toStdString();
    EXPECT_EQ(e.output, e.dir.file(QStringLiteral("store/PARTS LIST.PDF")));
    EXPECT_EQ(test::pdfInfo(e.output).pages, 1);
}

TEST(ExportEndToEnd, BrokenDocumentsAndMissingToolsFailCleanly) {
    struct Case {
        const char* name;
        QByteArray content;
        const char* error;
        // Names the tool path to break for this row; nullptr leaves the tools alone, because the
        // document itself is at fault.
        QString ExportTools::*tool;
    };
    // The rows cover a file cut off after 30 bytes, an empty one, a picture named as a workbook,
    // and sound documents whose office suite or distiller is missing. The picture is given with
    // its length because it contains zero bytes.
    const QList<Case> cases = {
        {"cut.rtf", test::rtfDocument(2).left(30),
         "The document is incomplete or damaged: ", nullptr},
        {"empty.doc", QByteArray(), "The document is empty: ", nullptr},
        {"image.xls", QByteArray("GIF89a\x01\0\x01\0", 10), "Not an Excel workbook: ", nullptr},
        {"fine.rtf", test::rtfDocument(1), "Unable to start the office suite ",
         &ExportTools::officeProgram},
        {"fine.rtf", test::rtfDocument(1), "The distiller program ",
         &ExportTools::ghostscriptProgram},
    };
    for (const Case& c : cases) {
        EndToEnd e;
        // An unrelated earlier export must still be the only file in the store after each failure.
        e.dir.write(QStringLiteral("store/OLD.PDF"), "an earlier export");
        if (c.tool) e.context.tools.*c.tool = e.dir.file(QStringLiteral("missing/program"));
        // The distiller is needed for the suite's PDF only when it has job options to apply.
        if (c.tool == &ExportTools::ghostscriptProgram) {
            e.dir.write(QStringLiteral("central/INIFILES/Site.joboptions"),
                        "<< /CompatibilityLevel 1.5 >> setdistillerparams\n");
            e.settings.DISTILLER_FILE = QStringLiteral("Site");
        }
        e.exportFile(e.dir.write(QStringLiteral("docs/") + QLatin1String(c.name), c.content));
        EXPECT_FALSE(e.ok) << c.name;
        EXPECT_TRUE(e.error.startsWith(QLatin1String(c.error)))
            << c.name << ": " << e.error.toStdString();
        EXPECT_EQ(e.store(), QStringList{QStringLiteral("OLD.PDF")}) << c.name;
        EXPECT_TRUE(e.postScriptLeft().isEmpty()) << c.name;
    }
}

// Without job options ("Default" or none) the suite's own PDF is stored as it is: no distiller
// is needed, and none is started. With the PostScript route it still is.
TEST(ExportEndToEnd, WithoutJobOptionsTheSuitesPdfIsStoredAsItIs) {
    // The distiller path is broken in all three cases, so success proves that it was not needed.
    // Only the PostScript case has to fail, since nothing else can turn its file into a PDF.
    const std::pair<const char*, const char*> cases[] = {
        {"PDF", ""}, {"PDF", "default"}, {"POSTSCRIPT", ""}};
    for (const auto& [route, options] : cases) {
        EndToEnd e;
        e.settings.OFFICE_EXPORT = QLatin1String(route);
        e.settings.DISTILLER_FILE = QLatin1String(options);
        e.context.tools.ghostscriptProgram = e.dir.file(QStringLiteral("missing/gs"));
        e.exportFile(e.dir.write(QStringLiteral("docs/memo.rtf"), test::rtfDocument(2)));
        const bool printed = QLatin1String(route) == QLatin1String("POSTSCRIPT");
        EXPECT_EQ(e.ok, !printed) << route << " " << options << ": " << e.error.toStdString();
        // A failed export has no PDF to read back.
        if (!printed) {
            EXPECT_EQ(test::pdfInfo(e.output).pages, 2);
        }
        // Other files in the work folder are allowed; only names ending in .pdf or .ps count as
        // left behind.
        EXPECT_TRUE(test::filesIn(e.dir.file(QStringLiteral("local/TEMP")))
                        .filter(QRegularExpression(QStringLiteral("\\.(pdf|ps)$")))
                        .isEmpty())
            << route << ": the intermediate file is gone";
    }
}

TEST(ExportEndToEnd, DrawingGoesToTheConverterTurnedAsItsViewSettingsSay) {
    EndToEnd e;
    // The doubled backslash leaves the octal escape to the shell's printf, which writes the zero
    // byte that completes a TIFF signature.
    e.context.tools.converterProgram =
        test::writeFakeConverter(e.dir, "printf 'II*\\000tiff' > \"$out\"");
    const QString input = e.dir.write(QStringLiteral("docs/Plan, rev A.dwg"), "drawing");
    // The view settings are found under the drawing's stem in capitals with its comma kept, while
    // the output name has the comma replaced: "PLAN, REV A.XML" but "PLAN- REV A.TIF".
    e.dir.write(QStringLiteral("docs/PLAN, REV A.XML"),
                "<ViewSettings><Rotation Field_Type=\"LONG\">90</Rotation></ViewSettings>");
    e.exportFile(input);
    EXPECT_TRUE(e.ok) << e.error.toStdString();
    EXPECT_EQ(e.output, e.dir.file(QStringLiteral("store/PLAN- REV A.TIF")));
    const QString received =
        QString::fromUtf8(TempDir::read(e.dir.file(QStringLiteral("bin/received.txt"))));
    // The converter must get the input path exactly as it stands on disk; only the output name is
    // cleaned.
    EXPECT_TRUE(received.contains(QLatin1String("[FILEIN=") + input + QLatin1String("][FILEOUT=") +
                                  e.output + QLatin1Char(']')))
        << received.toStdString();
    EXPECT_TRUE(received.contains(QStringLiteral("[ROTATION=90]")));
    // The bracket is left open, so this checks how the value begins and not what may follow it.
    EXPECT_TRUE(received.contains(QStringLiteral("[PID=77")));
}

TEST(ExportEndToEnd, ConverterThatHangsFailsTheExport) {
    EndToEnd e;
    // Far shorter than the converter's sleep of 30, so the limit is what ends the run. Half an
    // output file exists by then and must not stay in the store as if it were an export.
    e.settings.TIME_OUT = 1;
    e.context.tools.converterProgram =
        test::writeFakeConverter(e.dir, "printf 'half' > \"$out\"\nsleep 30");
    e.exportFile(e.dir.write(QStringLiteral("docs/plan.dwg"), "drawing"));
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.error, QStringLiteral("Timed Out"));
    EXPECT_TRUE(e.store().isEmpty());
}
