// The strict G4 reading and the read-back check of finished outputs, on files written by the
// converter's own writers and then damaged.
#include <tiffio.h>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QImageWriter>
#include <QRandomGenerator>

#include "converter/conversion_error.h"
#include "converter/output_check.h"
#include "converter/pdf_writer.h"
#include "converter/readers.h"
#include "converter/tiff_io.h"
#include "filecheck/ccitt.h"
#include "support/temp_dir.h"

namespace vpub::converter {
namespace {

using test::TempDir;

// A 1-bit page with every kind of run: empty and full rows, single pixels, runs past the
// longest make-up code, random runs, and changes at both edges.
QImage runsPage() {
    const int width = 3000, height = 120;
    QImage mono(width, height, QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});  // 1 is black, as G4 stores it
    mono.fill(0u);
    QRandomGenerator random(29);
    for (int y = 0; y < height; ++y) {
        const int kind = y % 6;
        for (int x = 0; x < width; ++x) {
            bool black = false;
            if (kind == 1) black = true;
            if (kind == 2) black = (x + y) % 2 == 0;
            if (kind == 3) black = x >= 5 && x < 5 + 2700;  // one run beyond 2560
            if (kind == 4) black = x == 0 || x == width - 1;
            if (kind == 5) black = random.bounded(7) < 3;
            if (black) mono.setPixel(x, y, 1);
        }
    }
    return mono;
}

QString writeG4Tiff(const TempDir& dir, const QImage& page) {
    const QString path = dir.file(QStringLiteral("runs.tif"));
    TiffWriter writer(path);
    writer.addPage({page, 300, 300, false, 0, {}}, 0, 1);
    writer.close();
    return path;
}

struct Strip {
    QByteArray data;
    QByteArray rows;  // as libtiff decodes them
};

Strip readStrip(const QString& path) {
    Strip out;
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif) return out;
    out.data.resize(qsizetype(TIFFRawStripSize(tif, 0)));
    TIFFReadRawStrip(tif, 0, out.data.data(), out.data.size());
    uint32_t height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    const tmsize_t rowBytes = TIFFScanlineSize(tif);
    out.rows.resize(qsizetype(rowBytes) * height);
    for (uint32_t y = 0; y < height; ++y)
        TIFFReadScanline(tif, out.rows.data() + y * rowBytes, y, 0);
    TIFFClose(tif);
    return out;
}

// Every code of both colours and every mode, checked against libtiff's own decoding of the
// same data; damage is named with its row.
TEST(G4Reading, DecodesWhatLibtiffWritesAndStopsAtDamage) {
    TempDir dir;
    const QImage page = runsPage();
    const Strip strip = readStrip(writeG4Tiff(dir, page));
    ASSERT_FALSE(strip.data.isEmpty());
    const G4Rows rows = decodeG4(strip.data, page.width(), page.height());
    EXPECT_TRUE(rows.ok()) << rows.problem.toStdString();
    EXPECT_EQ(rows.rows, strip.rows);

    struct Damage {
        const char* name;
        QByteArray data;
        int columns;
        const char* problem;
    };
    const QList<Damage> cases = {
        {"cut short", strip.data.left(strip.data.size() / 2), page.width(), "the data ends"},
        {"narrower than coded", strip.data, page.width() - 2, "pixels wide instead of 2998"},
        {"not G4 at all", QByteArray(64, '\0'), page.width(), "row 1: a code that is not"},
    };
    for (const Damage& d : cases) {
        const G4Rows damaged = decodeG4(d.data, d.columns, page.height());
        EXPECT_FALSE(damaged.ok()) << d.name;
        EXPECT_TRUE(damaged.problem.contains(QLatin1String(d.problem)))
            << d.name << ": " << damaged.problem.toStdString();
    }
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void rewrite(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The reason the check gives, or "" when it passes.
template <typename Check>
QString checkReason(Check check) {
    try {
        check();
    } catch (const ConversionError& e) {
        return e.reason();
    }
    return {};
}

QImage colourPage() {
    QImage image(120, 80, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x * 2, y * 3, 90));
    return image;
}

// A PDF of two pages from the converter's writer passes its check; each kind of damage a file
// can take on its way to the disk is caught and named.
TEST(OutputCheck, PdfDamageIsFoundAndNamed) {
    TempDir dir;
    const QString path = dir.file(QStringLiteral("out.pdf"));
    const QImage mono = runsPage();
    const QByteArray fax = readStrip(writeG4Tiff(dir, mono)).data;
    QList<WrittenPage> written;
    {
        PdfImageWriter writer(path, QDateTime::fromSecsSinceEpoch(0));
        writer.addPage(SourcePage{colourPage(), 100, 100, false, 0, {}}, 0);
        EncodedImage g4;
        g4.data = fax;
        g4.width = mono.width();
        g4.height = mono.height();
        g4.dpiX = g4.dpiY = 300;
        writer.addPage(g4, 0);
        writer.addPage(SourcePage{mono, 300, 300, false, 0, {}}, 90);
        writer.finish();
        written = writer.written();
    }
    ASSERT_EQ(written.size(), 3);
    EXPECT_EQ(checkReason([&] { checkImagePdf(path, written); }), QString());
    const QByteArray good = readAll(path);
    const qsizetype faxAt = good.indexOf(fax.left(64));
    const qsizetype flateAt = good.indexOf("stream\n") + 7 + 40;
    const qsizetype xrefAt = good.lastIndexOf("xref\n0 ");

    struct Case {
        const char* name;
        std::function<QByteArray(QByteArray)> damage;
        const char* reason;
    };
    const QList<Case> cases = {
        {"a byte of Flate data changed",
         [&](QByteArray b) {
             b[flateAt] = char(b[flateAt] ^ 0x5A);
             return b;
         },
         "page 1: the image data is damaged"},
        {"a byte of G4 data changed",
         [&](QByteArray b) {
             b[faxAt + 10] = char(b[faxAt + 10] ^ 0x10);
             return b;
         },
         "page 2: the image data is not the data that was written"},
        {"cut short", [&](QByteArray b) { return b.left(b.size() * 2 / 3); },
         "cross-reference table is missing"},
        {"an object not where the table says",
         [&](QByteArray b) { return b.replace("\n4 0 obj\n", "\n9 0 obj\n"); },
         "object 4 is not where the table says"},
        {"a page lost from the tree",
         [&](QByteArray b) {
             const qsizetype kids = b.indexOf("/Kids [") + 7;
             const qsizetype end = b.indexOf(" 0 R ", kids) + 5;
             return b.replace(kids, end - kids, QByteArray(end - kids, ' '));
         },
         "its page count is damaged"},
        {"no cross-reference table",
         [&](QByteArray b) {
             b[xrefAt] = 'X';
             return b;
         },
         "cross-reference table is missing"},
    };
    for (const Case& c : cases) {
        rewrite(path, c.damage(good));
        const QString reason = checkReason([&] { checkImagePdf(path, written); });
        EXPECT_TRUE(reason.startsWith(QLatin1String("Exported file is unreadable: ")) &&
                    reason.contains(QLatin1String(c.reason)))
            << c.name << ": " << reason.toStdString();
    }

    // Pixels other than those meant, and pages missing against the source.
    rewrite(path, good);
    QList<WrittenPage> other = written;
    other[2].crc ^= 1;
    EXPECT_EQ(checkReason([&] { checkImagePdf(path, other); }),
              QStringLiteral("Exported file is unreadable: page 3: the image decodes to other "
                             "pixels than were written"));
    EXPECT_EQ(checkReason([&] { checkImagePdf(path, written + written.mid(0, 1)); }),
              QStringLiteral("Exported file is unreadable: it has 3 pages instead of 4"));
}

// TIFF output is read back through libtiff row by row.
TEST(OutputCheck, TiffDamageIsFoundAndNamed) {
    TempDir dir;
    const QString path = dir.file(QStringLiteral("out.tif"));
    QList<WrittenPage> written;
    {
        TiffWriter writer(path);
        writer.addPage(SourcePage{colourPage(), 100, 100, false, 0, {}}, 0, 2);
        writer.addPage(SourcePage{runsPage(), 300, 300, false, 0, {}}, 1, 2);
        writer.close();
        written = writer.written();
    }
    EXPECT_EQ(checkReason([&] { checkTiff(path, written); }), QString());
    const QByteArray good = readAll(path);
    QByteArray changed = good;
    for (qsizetype i = 200; i < 260; ++i) changed[i] = char(changed[i] ^ 0x33);  // LZW data
    rewrite(path, changed);
    EXPECT_TRUE(checkReason([&] {
                    checkTiff(path, written);
                }).startsWith(QLatin1String("Exported file is unreadable: page 1: ")));
    rewrite(path, good.left(good.size() / 2));
    EXPECT_TRUE(checkReason([&] {
                    checkTiff(path, written);
                }).startsWith(QLatin1String("Exported file is unreadable: ")));
}

QByteArray jpegOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.write(image);
    return bytes;
}

// JPEG data cut short or broken inside its scan, as libjpeg takes it: with a warning, the rest
// of the picture grey. The output must hold the bytes written and decode without a warning.
TEST(OutputCheck, JpegDamageIsFoundAndNamed) {
    TempDir dir;
    const QImage page = colourPage();
    const QByteArray good = jpegOf(page);
    ASSERT_GT(good.size(), 1000);
    QByteArray broken = good;  // an end of image in the middle of the scan data
    broken[good.size() / 2] = char(0xFF);
    broken[good.size() / 2 + 1] = char(0xD9);
    struct Case {
        const char* name;
        QByteArray written;  // what the writer meant to go into the file
        QByteArray stored;   // what the file holds
        QSize size;
        const char* reason;  // what is wrong with page 1; "" when it passes
    };
    const QList<Case> cases = {
        {"sound", good, good, page.size(), ""},
        {"cut short on its way to the disk", good, good.left(good.size() / 2), page.size(),
         "the JPEG data is not the data that was written"},
        {"written cut short", good.left(good.size() * 2 / 3), good.left(good.size() * 2 / 3),
         page.size(), "Premature end of JPEG file"},
        {"scan data ended by a marker", broken, broken, page.size(),
         "Corrupt JPEG data: premature end of data segment"},
        {"another size than meant", good, good, page.size() / 2,
         "the image is 120 x 80 pixels instead of 60 x 40"},
    };
    for (const Case& c : cases) {
        const QString path = dir.write(QStringLiteral("out.jpg"), c.stored);
        const WrittenPage meant{WrittenPage::Check::Decodes, c.size.width(), c.size.height(),
                                checksum(c.written)};
        EXPECT_EQ(checkReason([&] { checkJpeg(path, meant); }),
                  *c.reason ? QStringLiteral("Exported file is unreadable: page 1: ") +
                                  QLatin1String(c.reason)
                            : QString())
            << c.name;
    }

    // JPEG data taken over into a PDF is decoded the same way.
    const QString pdf = dir.file(QStringLiteral("out.pdf"));
    EncodedImage cut;
    cut.codec = EncodedImage::Codec::Jpeg;
    cut.data = good.left(good.size() * 2 / 3);
    cut.width = page.width();
    cut.height = page.height();
    cut.components = 3;
    cut.dpiX = cut.dpiY = 100;
    PdfImageWriter writer(pdf, QDateTime::fromSecsSinceEpoch(0));
    writer.addPage(cut, 0);
    writer.finish();
    EXPECT_EQ(checkReason([&] { checkImagePdf(pdf, writer.written()); }),
              QStringLiteral("Exported file is unreadable: page 1: the JPEG data: Premature end "
                             "of JPEG file"));
}

// A PDF of line drawings, one content stream a page (Flate-compressed or as it is), laid out
// with a sound cross-reference table.
QByteArray drawingPdf(const QList<QByteArray>& pages, bool compress) {
    QList<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
    QByteArray kids;
    for (qsizetype i = 0; i < pages.size(); ++i) kids += QByteArray::number(3 + 2 * i) + " 0 R ";
    objects << "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) +
                   " >>";
    for (qsizetype i = 0; i < pages.size(); ++i) {
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " +
                       QByteArray::number(4 + 2 * i) + " 0 R >>";
        const QByteArray data = compress ? qCompress(pages[i]).mid(4) : pages[i];
        objects << "<< /Length " + QByteArray::number(data.size()) +
                       (compress ? " /Filter /FlateDecode" : "") + " >>\nstream\n" + data +
                       "\nendstream";
    }
    QByteArray pdf = "%PDF-1.4\n";
    QByteArray table =
        "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype i = 0; i < objects.size(); ++i) {
        table += QByteArray::number(pdf.size()).rightJustified(10, '0') + " 00000 n \n";
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const QByteArray start = QByteArray::number(pdf.size());
    return pdf + table + "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + start + "\n%%EOF\n";
}

// A PDF copied or turned from PDF or PostScript input holds nothing its document does not:
// damage that readers pass over in silence (a Flate checksum), reports beyond those the
// document itself gives, a copy that is not its document's bytes, pages lost.
TEST(OutputCheck, VectorPdfHoldsNoDamageItsDocumentDoesNot) {
    TempDir dir;
    const QList<QByteArray> lines = {"0 0 m 100 100 l S", "10 10 m 50 50 l S"};
    const QByteArray sound = drawingPdf(lines, true);
    QByteArray badChecksum = sound;  // the last byte of the first page's checksum
    const qsizetype end = sound.indexOf("\nendstream");
    badChecksum[end - 1] = char(badChecksum[end - 1] ^ 0x55);
    QByteArray shifted = drawingPdf(lines, false);
    shifted.replace("100 100 l", "100 101 l");
    const QByteArray oneReport = drawingPdf({lines[0] + " xyzzy", lines[1]}, false);
    const QByteArray twoReports = drawingPdf({lines[0] + " xyzzy", lines[1] + " plugh"}, false);
    struct Case {
        const char* name;
        QByteArray document, output;
        bool copied, isDocument;
        int pages;
        QStringList reason;  // parts of the reason; none: it passes
    };
    const QList<Case> cases = {
        {"turned, as sound as its document", sound, sound, false, true, 2, {}},
        {"a copy of other bytes",
         drawingPdf(lines, false),
         shifted,
         true,
         true,
         2,
         {QStringLiteral("it is not the file it was copied from")}},
        {"turned, a Flate checksum wrong",
         sound,
         badChecksum,
         false,
         true,
         2,
         {QStringLiteral("object 4: its Flate data is damaged")}},
        {"turned, the document's own damage", badChecksum, badChecksum, false, true, 2, {}},
        {"a report beside the document's own",
         oneReport,
         twoReports,
         false,
         true,
         2,
         {QStringLiteral("page 2: "), QStringLiteral("'plugh'")}},
        {"the document's own reports", oneReport, oneReport, false, true, 2, {}},
        {"made from PostScript, with a report",
         oneReport,
         oneReport,
         true,
         false,
         2,
         {QStringLiteral("page 1: "), QStringLiteral("'xyzzy'")}},
        {"made from PostScript, a Flate checksum wrong",
         badChecksum,
         badChecksum,
         true,
         false,
         2,
         {QStringLiteral("object 4: its Flate data is damaged")}},
        {"a page lost",
         sound,
         sound,
         false,
         true,
         3,
         {QStringLiteral("it has 2 pages instead of 3")}},
    };
    for (const Case& c : cases) {
        const QString document = dir.write(QStringLiteral("document.pdf"), c.document);
        const QString output = dir.write(QStringLiteral("output.pdf"), c.output);
        const QString reason = checkReason([&] {
            checkVectorPdf(output, VectorSource{document, c.copied, c.pages, c.isDocument});
        });
        if (c.reason.isEmpty()) {
            EXPECT_EQ(reason, QString()) << c.name;
            continue;
        }
        EXPECT_TRUE(reason.startsWith(QLatin1String("Exported file is unreadable: ")))
            << c.name << ": " << reason.toStdString();
        for (const QString& part : c.reason)
            EXPECT_TRUE(reason.contains(part)) << c.name << ": " << reason.toStdString();
    }
}

}  // namespace
}  // namespace vpub::converter
