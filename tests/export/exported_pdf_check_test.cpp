// The read-back check of a distilled PDF, on a PDF Ghostscript makes and then damaged.
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include "export/exported_pdf_check.h"
#include "support/sample_files.h"
#include "support/temp_dir.h"

using namespace vpub;
using vpub::test::TempDir;

namespace {

QString distil(const TempDir& dir, const QByteArray& postScript) {
    const QString ps = dir.write(QStringLiteral("in.ps"), postScript);
    const QString pdf = dir.file(QStringLiteral("out.pdf"));
    QProcess gs;
    gs.start(QStringLiteral("gs"),
             {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
              QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=pdfwrite"),
              QStringLiteral("-sOutputFile=") + pdf, ps});
    gs.waitForFinished(60000);
    return pdf;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(ExportedPdfCheck, SoundPdfPassesAndDamageIsNamed) {
    TempDir dir;
    const QString pdf = distil(dir, test::postScriptPages(3));
    const QByteArray good = readAll(pdf);
    ASSERT_TRUE(good.startsWith("%PDF-"));
    EXPECT_EQ(fnCheckExportedPdf(pdf, 3), QString());
    EXPECT_EQ(fnCheckExportedPdf(pdf, -1), QString());
    EXPECT_EQ(fnSourcePageCount(pdf), 3);

    const qsizetype flate = good.indexOf("/FlateDecode");
    const qsizetype data = good.indexOf("stream\n", flate) + 7;
    ASSERT_GT(flate, 0);
    struct Case {
        const char* name;
        QByteArray bytes;
        int pages;
        const char* reason;
    };
    QByteArray flipped = good;
    for (qsizetype i = data + 4; i < data + 12; ++i) flipped[i] = char(flipped[i] ^ 0x55);
    QByteArray moved = good;
    moved.insert(good.indexOf(" 0 obj") - 1, "\n\n\n");
    QByteArray renumbered = good;  // the first object's number changed in place
    const qsizetype digit = good.indexOf(" 0 obj") - 1;
    renumbered[digit] = renumbered[digit] == '9' ? '8' : char(renumbered[digit] + 1);
    const QList<Case> cases = {
        {"a page short", good, 4, "it has 3 pages instead of 4"},
        {"Flate data changed", flipped, 3, ": its Flate data is damaged"},
        {"objects moved", moved, 3, "its cross-reference table is missing"},
        {"an object renumbered", renumbered, 3,
         "its cross-reference table does not point at object"},
        {"cut short", good.left(good.size() / 2), 3, "it has no cross-reference table"},
        {"not a PDF", "%!PS\n", 3, "it is not a PDF file"},
    };
    for (const Case& c : cases) {
        const QString path = dir.write(QStringLiteral("damaged.pdf"), c.bytes);
        const QString reason = fnCheckExportedPdf(path, c.pages);
        EXPECT_TRUE(reason.startsWith(QLatin1String("Exported file is unreadable: ")) &&
                    reason.contains(QLatin1String(c.reason)))
            << c.name << ": " << reason.toStdString();
    }
}

TEST(ExportedPdfCheck, PagesOfThePostScriptSource) {
    TempDir dir;
    struct Case {
        const char* name;
        QByteArray ps;
        int pages;
    };
    const QList<Case> cases = {
        {"stated", test::postScriptPages(4), 4},
        {"at the end",
         "%!PS-Adobe-3.0\n%%Pages: (atend)\n%%EndComments\n%%BeginDocument: a.eps\n"
         "%%Pages: 1\n%%EndDocument\n%%Trailer\n%%Pages: 5\n%%EOF\n",
         5},
        {"page comments only", "%!PS\n%%Page: 1 1\nshowpage\n%%Page: 2 2\nshowpage\n", 2},
        {"nothing said", "%!PS\nshowpage\n", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fnSourcePageCount(dir.write(QStringLiteral("s.ps"), c.ps)), c.pages) << c.name;
}
