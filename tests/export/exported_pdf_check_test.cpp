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

// Returns the output path whether or not Ghostscript made a PDF, so callers test the content
// before they rely on it. The names in.ps and out.pdf are fixed: a second call with the same
// folder overwrites the first result. `options` stand before the input file because Ghostscript
// applies its arguments in order.
QString distil(const TempDir& dir, const QByteArray& postScript, const QStringList& options = {}) {
    const QString ps = dir.write(QStringLiteral("in.ps"), postScript);
    const QString pdf = dir.file(QStringLiteral("out.pdf"));
    QProcess gs;
    gs.start(QStringLiteral("gs"), QStringList{QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"),
                                               QStringLiteral("-dBATCH"), QStringLiteral("-dSAFER"),
                                               QStringLiteral("-sDEVICE=pdfwrite"),
                                               QStringLiteral("-sOutputFile=") + pdf} +
                                       options + QStringList{ps});
    gs.waitForFinished(60000);
    return pdf;
}

// An unreadable file comes back as no bytes, so a distiller run that wrote nothing fails at the
// caller's check for "%PDF-".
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
    // A count of -1 means unknown, as fnSourcePageCount gives for a source that states no pages,
    // and must not be reported as a mismatch with the 3 pages.
    EXPECT_EQ(fnCheckExportedPdf(pdf, -1), QString());
    EXPECT_EQ(fnSourcePageCount(pdf), 3);

    const qsizetype flate = good.indexOf("/FlateDecode");
    // "stream\n" has seven characters, so adding 7 lands on the first byte of the compressed data.
    const qsizetype data = good.indexOf("stream\n", flate) + 7;
    ASSERT_GT(flate, 0);
    struct Case {
        const char* name;
        QByteArray bytes;
        int pages;
        const char* reason;
    };
    QByteArray flipped = good;
    // Changes eight bytes from the fifth on, which leaves the two-byte zlib header whole. XOR
    // keeps the length, so the offsets in the cross-reference table still hold and just the data
    // is wrong.
    for (qsizetype i = data + 4; i < data + 12; ++i) flipped[i] = char(flipped[i] ^ 0x55);
    QByteArray moved = good;
    // Moves what follows three bytes on, while the offsets written in the file stay as they were
    // and now point too early.
    moved.insert(good.indexOf(" 0 obj") - 1, "\n\n\n");
    QByteArray renumbered = good;  // the first object's number changed in place
    const qsizetype digit = good.indexOf(" 0 obj") - 1;
    // The last digit goes to a neighbour, 5 to 6 but 9 to 8, as one more than '9' is no digit.
    // Nothing moves, so the table leads to an object header that bears another number.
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
    // In the second source the embedded a.eps states 1 page, which must be passed over in favour
    // of the 5 in the trailer. Without a %%Pages: line the two %%Page: comments are counted; a
    // bare showpage counts for nothing and gives -1.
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

// A colour picture (stored as JPEG) on the first page, a 1-bit one (stored as CCITT G4, as the
// distiller stores such pictures) on the second.
const QByteArray kPictures = R"(%!PS-Adobe-3.0
%%Pages: 2
%%EndComments
%%Page: 1 1
/s 900 string def 0 1 899 { s exch dup 7 mul 255 mod put } for
gsave 72 400 translate 300 200 scale
300 200 8 [300 0 0 -200 0 200] { s } false 3 colorimage grestore
showpage
%%Page: 2 2
/m 100 string def 0 1 99 { m exch dup 37 mul 256 mod put } for
72 400 translate 400 300 scale
800 600 1 [800 0 0 -600 0 600] { m } image
showpage
%%EOF
)";

// Image data that readers decode with a warning, or not all of, is damage like a bad checksum.
TEST(ExportedPdfCheck, JpegAndFaxImageDataIsDecoded) {
    TempDir dir;
    // Left to itself the distiller may choose another filter for the colour picture; these options
    // fix it to JPEG, which the first case below needs.
    const QString pdf = distil(dir, kPictures,
                               {QStringLiteral("-dAutoFilterColorImages=false"),
                                QStringLiteral("-dColorImageFilter=/DCTEncode")});
    const QByteArray good = readAll(pdf);
    ASSERT_TRUE(good.contains("/DCTDecode") && good.contains("/CCITTFaxDecode"));
    EXPECT_EQ(fnCheckExportedPdf(pdf, 2), QString());

    // Damage inside the image data, the file's layout left as it is.
    const auto damaged = [&](const char* filter, qsizetype into, const QByteArray& bytes) {
        QByteArray b = good;
        const qsizetype data = b.indexOf("stream", b.indexOf(filter)) + 7;
        b.replace(data + into, bytes.size(), bytes);
        return b;
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    // FF D9 is JPEG's end-of-image marker, so the decoder meets it 5000 bytes in with rows still
    // to come. Eight zero bytes make 64 zero bits in a row, longer than in any G4 code.
    const QList<Case> cases = {
        {"JPEG data ended early by a marker", damaged("/DCTDecode", 5000, "\xFF\xD9"),
         ": its JPEG data is damaged: Corrupt JPEG data: premature end of data segment"},
        {"G4 data with codes that are none", damaged("/CCITTFaxDecode", 15000, QByteArray(8, 0)),
         ": its CCITT data is damaged: row "},
    };
    for (const Case& c : cases) {
        const QString path = dir.write(QStringLiteral("damaged.pdf"), c.bytes);
        const QString reason = fnCheckExportedPdf(path, 2);
        EXPECT_TRUE(reason.startsWith(QLatin1String("Exported file is unreadable: object ")) &&
                    reason.contains(QLatin1String(c.reason)))
            << c.name << ": " << reason.toStdString();
    }
}

// The pages are those of the page tree, as readers show them: a distiller that leaves out a
// page its PostScript never showed still writes that page's object.
TEST(ExportedPdfCheck, PagesAreThoseOfThePageTree) {
    TempDir dir;
    QByteArray ps = test::postScriptPages(3);
    // The third page is still drawn but no longer put out. If the sample's text did not match,
    // nothing would be replaced and the count of 2 below would fail.
    ps.replace("(Test page 3) show showpage", "(Test page 3) show");
    const QString pdf = distil(dir, ps);
    ASSERT_TRUE(readAll(pdf).startsWith("%PDF-"));
    EXPECT_EQ(fnSourcePageCount(pdf), 2);
    EXPECT_EQ(fnCheckExportedPdf(pdf, 3),
              QStringLiteral("Exported file is unreadable: it has 2 pages instead of 3"));
}
