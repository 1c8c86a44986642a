// The searchable text of Office documents published through PostScript and the distiller,
// against the office suite's own PDF export of the same files.
#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "config/records.h"
#include "export/distiller.h"
#include "export/export_context.h"
#include "export/office_print.h"
#include "export/postscript_text.h"
#include "support/sample_files.h"
#include "support/temp_dir.h"
#include "test_tools.h"

using namespace vpub;
using vpub::test::TempDir;

namespace {

// Text in the fonts documents name most (each mapped to its metric-compatible free font), with
// ligatures (Calibri's fi, ffi, fl), accents, and Greek and Cyrillic letters whose outlines
// are the same as Latin ones in these fonts.
QByteArray richDocument() {
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}{\\f2 Calibri;}"
           "{\\f3 Courier New;}}\\f0\\fs24\n"
           "Pump housing revision B: valve flange, gasket and 12 bolts.\\par\n"
           "{\\f1 Arial text: offline workflow, efficient fitting, Z\\u252?rich caf\\u233?.}\\par\n"
           "{\\f2 Calibri office first flight: fluffy waffles affirm the official "
           "certificate.}\\par\n"
           "{\\f2\\b Bold heading} {\\f0\\i italic remark} {\\f3 PART-0042 x 3}\\par\n"
           "{\\f1 \\u913?\\u955?\\u966?\\u945? \\u1055?\\u1088?\\u1080?\\u1074?\\u1077?\\u1090? "
           "Alpha Omega}\\par\n"
           "\\page Second page: assembly drawing, material list, approval.\\par\n}\n";
}

QStringList words(const QString& text) {
    QStringList list = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    list.sort();
    return list;
}

// The words of `a` that `b` lacks, each as often as it lacks it.
std::string lacking(QStringList a, const QStringList& b) {
    for (const QString& w : b) a.removeOne(w);
    return a.join(QLatin1Char(' ')).toStdString();
}

struct Published {
    TempDir dir;
    ExportContext context;
    ExportCall call{context};
    PublisherSettings settings;

    Published() {
        settings.FILE_STORE_PATH = dir.file(QStringLiteral("store"));
        // The route that prints to PostScript, whose fonts lack their characters as printed.
        settings.OFFICE_EXPORT = QStringLiteral("POSTSCRIPT");
        QDir().mkpath(settings.FILE_STORE_PATH);
    }

    // The words of the PDF that the Office route publishes for the document.
    QStringList route(const QString& input, bool workbook) {
        const QString ps = dir.file(QStringLiteral("work/DOC.ps"));
        const ExportResult printed =
            workbook ? fnPrintExcelToPostScript(call, input, ps, settings)
                     : fnPrintWordToPostScript(call, input, ps, settings, nullptr);
        EXPECT_TRUE(printed.ok) << printed.reason.toStdString();
        const ExportResult pdf =
            fnCreatePDF(call, settings, ps, dir.file(QStringLiteral("store/DOC.PDF")));
        EXPECT_TRUE(pdf.ok) << pdf.reason.toStdString();
        return words(test::pdfInfo(pdf.outputPath).text);
    }
    // The words of the office suite's own export.
    QStringList reference(const QString& input) {
        const QString pdf =
            test::convertWithOffice(input, QStringLiteral("pdf"), dir.file(QStringLiteral("ref")));
        EXPECT_FALSE(pdf.isEmpty());
        return words(test::pdfInfo(pdf).text);
    }
};

}  // namespace

TEST(OfficeText, PublishedPdfHasTheWordsOfTheSuitesOwnExport) {
    Published p;
    const QString rtf = p.dir.write(QStringLiteral("docs/rich.rtf"), richDocument());
    const QString docx =
        test::convertWithOffice(rtf, QStringLiteral("docx"), p.dir.file(QStringLiteral("docs")));
    const QString fods = p.dir.write(QStringLiteral("docs/book.fods"), test::flatWorkbook());
    const QString xls =
        test::convertWithOffice(fods, QStringLiteral("xls"), p.dir.file(QStringLiteral("docs")));
    struct Case {
        QString input;
        bool workbook;
    };
    for (const Case& c : {Case{rtf, false}, Case{docx, false}, Case{xls, true}}) {
        const QStringList expected = p.reference(c.input);
        ASSERT_GT(expected.size(), 10) << c.input.toStdString();
        const QStringList published = p.route(c.input, c.workbook);
        EXPECT_EQ(lacking(expected, published), "") << c.input.toStdString();
        EXPECT_EQ(lacking(published, expected), "") << c.input.toStdString();
    }
}

// A font gets its characters only from the very file it was made from: the same file under
// another name serves, a file that differs in one byte or a missing one does not, and the
// PostScript then stays exactly as printed. A font that has its characters is left alone.
TEST(OfficeText, FontsGetTheirCharactersOnlyFromTheirOwnFile) {
    Published p;
    const QString rtf = p.dir.write(QStringLiteral("docs/plain.rtf"), test::rtfDocument(1));
    const QString ps = p.dir.file(QStringLiteral("work/DOC.ps"));
    const ExportResult word = fnPrintWordToPostScript(p.call, rtf, ps, p.settings, nullptr);
    ASSERT_TRUE(word.ok) << word.reason.toStdString();
    const QByteArray restored = TempDir::read(ps);
    ASSERT_TRUE(restored.contains("/GlyphNames2Unicode"));
    EXPECT_EQ(fnRestoreFontText(ps), 0);
    EXPECT_EQ(TempDir::read(ps), restored);

    // The file as the suite printed it.
    const QByteArray printed =
        QString::fromLatin1(restored)
            .remove(QRegularExpression(QStringLiteral(
                "/FontInfo << /GlyphNames2Unicode <<\n(/glyph\\d+ <[0-9A-F]+>\n)*>> >> def\n")))
            .toLatin1();
    const auto source = QRegularExpression(QStringLiteral("source font file: '([^']*)'"))
                            .match(QString::fromLatin1(printed));
    ASSERT_TRUE(source.hasMatch());
    const QByteArray font = TempDir::read(source.captured(1));
    QByteArray damaged = font;
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 1);
    struct Case {
        const char* name;
        QString file;  // the font file the comment names
        bool restores;
    };
    const QList<Case> cases = {
        {"the file itself", source.captured(1), true},
        {"a copy", p.dir.write(QStringLiteral("fonts/copy.ttf"), font), true},
        {"one byte changed", p.dir.write(QStringLiteral("fonts/damaged.ttf"), damaged), false},
        {"missing", p.dir.file(QStringLiteral("fonts/missing.ttf")), false},
    };
    for (const Case& c : cases) {
        const QByteArray input =
            QString::fromLatin1(printed).replace(source.captured(1), c.file).toLatin1();
        p.dir.write(QStringLiteral("work/DOC.ps"), input);
        EXPECT_EQ(fnRestoreFontText(ps) > 0, c.restores) << c.name;
        EXPECT_EQ(TempDir::read(ps) == input, !c.restores) << c.name;
        if (c.restores) {
            EXPECT_EQ(TempDir::read(ps),
                      QString::fromLatin1(restored).replace(source.captured(1), c.file).toLatin1())
                << c.name;
        }
    }
}
