// Every input kind through every output kind: the output is of the right format, has the right
// pages, size and resolution, and shows the page the right way up.
#include <tiffio.h>

#include <QFile>
#include <QImageReader>

#include "converter_fixture.h"

using namespace vpub::test;

namespace {

// Runs small generated documents through the converter and reads the results back with independent
// readers, comparing page count, size in points or pixels, resolution and depth. The inputs carry
// a dark mark in the top left corner, so the position of the dark centre in an output tells
// whether the page was turned or mirrored on the way. Conversions are checked with ASSERT on the
// exit code before their output is opened, since the later checks mean nothing without that file.
// Job settings such as BPP and DPI travel as a string map built by a small helper, and single-page
// raster inputs share one parameterised test.
const QMap<QString, QString> kNoValues;

// A key given twice keeps its last value, because insert replaces an existing entry.
QMap<QString, QString> values(std::initializer_list<std::pair<QString, QString>> list) {
    QMap<QString, QString> m;
    for (const auto& [k, v] : list) m.insert(k, v);
    return m;
}

// Takes the centre as fractions of the page's width and height. A half turn, a quarter turn or a
// mirroring moves a mark from the top left into another quadrant, so one test catches them all. A
// negative x is refused.
bool isTopLeft(QPointF c) {
    return c.x() >= 0 && c.x() < 0.5 && c.y() < 0.5;
}

// Reads a JPEG and its stored resolution.
QImage readJpeg(const QString& path) {
    // A failed read gives a null image of size 0 x 0, so the callers' size checks fail on it.
    QImageReader reader(path, "jpeg");
    return reader.read();
}

}  // namespace

TEST_F(ConverterTest, MultiPageG4TiffToPdfTiffAndJpeg) {
    const QString in = dir.file(QStringLiteral("scan.tif"));
    // The pages differ in orientation, so swapped pages or a first page's size used for both would
    // show up in the size checks below.
    writeTiff(in, {{400, 600, 1, 200}, {600, 400, 1, 200}}, COMPRESSION_CCITTFAX4);
    const auto v = values({{QStringLiteral("BPP"), QStringLiteral("1")},
                           {QStringLiteral("DPI"), QStringLiteral("200")}});

    const QString pdf = dir.file(QStringLiteral("scan.PDF"));
    ASSERT_EQ(convert(in, pdf, v).exitCode, 0);
    EXPECT_EQ(fileHead(pdf, 5), QByteArray("%PDF-"));
    ASSERT_EQ(readPdfInfo(pdf).pages, 2);
    // Page sizes are in points, 72 to the inch: 400 / 200 * 72 = 144 and 600 / 200 * 72 = 216.
    // toSize rounds to whole points, which absorbs small fractions.
    EXPECT_EQ(readPdfInfo(pdf, 0).pageSize.toSize(), QSize(144, 216));  // 400 x 600 at 200 dpi
    EXPECT_EQ(readPdfInfo(pdf, 1).pageSize.toSize(), QSize(216, 144));
    EXPECT_TRUE(isTopLeft(darkCentre(renderPdfPage(pdf, 0, 50))));

    // The space and the mixed case check that neither disturbs the file name or the choice of
    // format by suffix.
    const QString tif = dir.file(QStringLiteral("scan out.Tif"));
    ASSERT_EQ(convert(in, tif, v).exitCode, 0);
    // Index 1 is the second page, hence the landscape 600 x 400 below.
    const TiffInfo t = readTiffInfo(tif, 1);
    EXPECT_EQ(t.pages, 2);
    EXPECT_EQ(QSize(t.width, t.height), QSize(600, 400));
    EXPECT_EQ(t.bits, 1);
    EXPECT_EQ(t.compression, COMPRESSION_CCITTFAX4);
    EXPECT_EQ(t.photometric, PHOTOMETRIC_MINISWHITE);
    EXPECT_DOUBLE_EQ(t.dpiX, 200);
    EXPECT_TRUE(isTopLeft(darkCentre(readTiffPage(tif, 1))));

    const QString jpg = dir.file(QStringLiteral("scan.jpg"));
    ASSERT_EQ(convert(in, jpg, v).exitCode, 0);
    const QImage j = readJpeg(jpg);
    // A JPEG holds one picture, and the size shows that it is the first page.
    EXPECT_EQ(j.size(), QSize(400, 600));
    // JPEG has no 1-bit samples, so BPP=1 comes out as grey.
    EXPECT_TRUE(j.isGrayscale());
    // Qt keeps whole dots per metre, so 200 dpi comes back as 7874 * 0.0254 = 199.9996 and needs a
    // tolerance.
    EXPECT_NEAR(j.dotsPerMeterX() * 0.0254, 200, 1);
    EXPECT_TRUE(isTopLeft(darkCentre(j)));
}

TEST_F(ConverterTest, MultiStripG4TiffIsDecodedAndStaysOneBitInPdf) {
    const QString in = dir.file(QStringLiteral("strips.tif"));
    writeTiff(in, {{800, 1000, 1, 300}}, COMPRESSION_CCITTFAX4, 64);
    const QString pdf = dir.file(QStringLiteral("strips.pdf"));
    ASSERT_EQ(convert(in, pdf).exitCode, 0);
    EXPECT_EQ(readPdfInfo(pdf).pageSize.toSize(), QSize(192, 240));
    EXPECT_TRUE(isTopLeft(darkCentre(renderPdfPage(pdf, 0, 50))));
    // A 1-bit page stored as 8 or 24 bits would be far larger than the 1-bit data.
    EXPECT_LT(QFile(pdf).size(), 800 * 1000 / 8);
}

// One row of the parameter table. The suffix of the file name decides how makeInput writes the
// input, and bits is used only for the TIFF rows; the others are drawn in RGB32.
struct RasterInput {
    const char* name;
    const char* file;
    int bits;  // of the source pixels
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RasterInput. Without it, failures would show the struct as raw bytes.
void PrintTo(const RasterInput& r, std::ostream* os) {
    *os << r.name;
}

class RasterInputs : public ConverterTest, public ::testing::WithParamInterface<RasterInput> {
protected:
    // 300 x 450 pixels at 150 dpi with the corner mark: 2 x 3 inches. GIF stores no
    // resolution and is taken at 200 dpi: it gets 400 x 600 pixels, the same size on paper.
    QString makeInput() {
        const RasterInput p = GetParam();
        const QString path = dir.file(QString::fromLatin1(p.file));
        const QString ext = path.section(QLatin1Char('.'), -1).toLower();
        if (ext == QLatin1String("tif")) {
            writeTiff(path, {{300, 450, p.bits, 150}}, COMPRESSION_LZW, 16);
            return path;
        }
        QImage image = markedImage(300, 450, QImage::Format_RGB32);
        // 150 / 0.0254 = 5905.5, rounded up to a whole number of dots per metre.
        image.setDotsPerMeterX(5906);  // 150 dpi
        image.setDotsPerMeterY(5906);
        // GIF gets the same size on paper at the 200 dpi it is taken at.
        writeImage(path, ext == QLatin1String("gif") ? markedImage(400, 600, QImage::Format_RGB32)
                                                     : image);
        return path;
    }
};

TEST_P(RasterInputs, GiveEachOutputFormat) {
    const QString in = makeInput();
    const auto v = values({{QStringLiteral("BPP"), QStringLiteral("24")},
                           {QStringLiteral("DPI"), QStringLiteral("150")}});
    const QString pdf = dir.file(QStringLiteral("out.pdf"));
    ASSERT_EQ(convert(in, pdf, v).exitCode, 0) << reportReason(QStringLiteral("T1")).toStdString();
    EXPECT_EQ(readPdfInfo(pdf).pages, 1);
    EXPECT_EQ(readPdfInfo(pdf).pageSize.toSize(), QSize(144, 216));
    EXPECT_TRUE(isTopLeft(darkCentre(renderPdfPage(pdf, 0, 50))));

    const QString tif = dir.file(QStringLiteral("out.tiff"));
    ASSERT_EQ(convert(in, tif, v).exitCode, 0);
    const TiffInfo t = readTiffInfo(tif);
    // 2 x 3 inches at 150 dpi give 300 x 450 pixels. The GIF reaches the same size only by being
    // scaled down from 400 x 600.
    EXPECT_EQ(QSize(t.width, t.height), QSize(300, 450));
    // BPP=24 holds for grey sources too, so they also come out with three samples.
    EXPECT_EQ(t.samples, 3);
    EXPECT_NEAR(t.dpiX, 150, 0.5);
    EXPECT_TRUE(isTopLeft(darkCentre(readTiffPage(tif))));

    const QString jpg = dir.file(QStringLiteral("out.JPEG"));
    ASSERT_EQ(convert(in, jpg, v).exitCode, 0);
    const QImage j = readJpeg(jpg);
    EXPECT_EQ(j.size(), QSize(300, 450));
    EXPECT_NEAR(j.dotsPerMeterX() * 0.0254, 150, 1);
    EXPECT_TRUE(isTopLeft(darkCentre(j)));
}

// The lambda turns name into the test's suffix, so names must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, RasterInputs,
                         ::testing::Values(RasterInput{"png", "in.png", 24},
                                           RasterInput{"jpeg", "in.jpg", 24},
                                           RasterInput{"bmp", "in.bmp", 24},
                                           RasterInput{"gif", "in.gif", 8},
                                           RasterInput{"grey_tiff", "grey.tif", 8},
                                           RasterInput{"colour_tiff", "colour.tif", 24}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConverterTest, PdfStaysVectorInPdfAndIsRenderedForTiffAndJpeg) {
    const QString in = dir.file(QStringLiteral("doc.pdf"));
    writePdf(in, 2, QSizeF(595, 842));

    const QString pdf = dir.file(QStringLiteral("copy.pdf"));
    ASSERT_EQ(convert(in, pdf).exitCode, 0);
    EXPECT_EQ(TempDir::read(pdf), TempDir::read(in));  // no turn: the file itself
    EXPECT_EQ(readPdfInfo(pdf).pages, 2);

    const auto v = values({{QStringLiteral("DPI"), QStringLiteral("100")},
                           {QStringLiteral("BPP"), QStringLiteral("1")}});
    const QString tif = dir.file(QStringLiteral("doc.tif"));
    ASSERT_EQ(convert(in, tif, v).exitCode, 0);
    const TiffInfo t = readTiffInfo(tif, 1);
    EXPECT_EQ(t.pages, 2);
    // Partial pixels are rounded up: 595 / 72 * 100 = 826.4 gives 827 and 842 / 72 * 100 = 1169.4
    // gives 1170.
    EXPECT_EQ(QSize(t.width, t.height), QSize(827, 1170));  // A4 at 100 dpi
    EXPECT_EQ(t.bits, 1);
    EXPECT_DOUBLE_EQ(t.dpiX, 100);
    EXPECT_TRUE(isTopLeft(darkCentre(readTiffPage(tif, 1))));

    const QString jpg = dir.file(QStringLiteral("doc.jpg"));
    ASSERT_EQ(convert(in, jpg, values({{QStringLiteral("DPI"), QStringLiteral("50")}})).exitCode,
              0);
    // Rounded up as well: 413.2 x 584.7 gives 414 x 585.
    EXPECT_EQ(readJpeg(jpg).size(), QSize(414, 585));
}

TEST_F(ConverterTest, PostScriptAndEpsGoThroughGhostscript) {
    // PostScript measures y from the bottom, so a square of 60 starting at 340 touches the top of
    // the 400 point page.
    const QString ps = dir.write(QStringLiteral("two pages.ps"),
                                 "%!PS-Adobe-3.0\n"
                                 "<< /PageSize [300 400] >> setpagedevice\n"
                                 "/Helvetica findfont 20 scalefont setfont\n"
                                 "0 340 60 60 rectfill 100 200 moveto (First) show showpage\n"
                                 "0 340 60 60 rectfill 100 200 moveto (Second) show showpage\n");
    const QString pdf = dir.file(QStringLiteral("ps.pdf"));
    ASSERT_EQ(convert(ps, pdf).exitCode, 0) << reportReason(QStringLiteral("T1")).toStdString();
    const PdfInfo info = readPdfInfo(pdf, 1);
    EXPECT_EQ(info.pages, 2);
    EXPECT_EQ(info.pageSize.toSize(), QSize(300, 400));
    EXPECT_EQ(info.text, QStringLiteral("Second"));  // still text: not rasterised

    const QString tif = dir.file(QStringLiteral("ps.tif"));
    // At 72 dpi a point is one pixel, so the raster has the page's own numbers.
    ASSERT_EQ(convert(ps, tif, values({{QStringLiteral("DPI"), QStringLiteral("72")}})).exitCode,
              0);
    const TiffInfo t = readTiffInfo(tif);
    EXPECT_EQ(t.pages, 2);
    EXPECT_EQ(QSize(t.width, t.height), QSize(300, 400));
    EXPECT_TRUE(isTopLeft(darkCentre(readTiffPage(tif))));

    const QString eps = dir.write(QStringLiteral("logo.eps"),
                                  "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 100\n"
                                  "0 50 50 50 rectfill\n");
    const QString epsPdf = dir.file(QStringLiteral("logo.pdf"));
    ASSERT_EQ(convert(eps, epsPdf).exitCode, 0);
    // The program sets no page size, so 200 x 100 has to come from the bounding box comment.
    EXPECT_EQ(readPdfInfo(epsPdf).pageSize.toSize(), QSize(200, 100));
}

// A PostScript document's page comments are what its output is counted against only when they
// agree with each other; otherwise Ghostscript's pages count.
TEST_F(ConverterTest, PostScriptPageCommentsCountOnlyWhenTheyAgree) {
    const QByteArray twoPages = postScriptPages(2);
    QByteArray atEnd = twoPages;
    // This must come before the trailer is added: replace changes every match, so it would
    // otherwise overwrite the count in the trailer too.
    atEnd.replace("%%Pages: 2", "%%Pages: (atend)");
    atEnd.replace("%%EOF", "%%Trailer\n%%Pages: 2\n%%EOF");
    QByteArray overstated = twoPages;
    // The file still has two pages, so success with two pages shows that the stated three was not
    // held against the output.
    overstated.replace("%%Pages: 2", "%%Pages: 3");
    const struct {
        const char* name;
        QByteArray ps;
    } cases[] = {{"stated", twoPages},
                 {"stated at the end", atEnd},
                 {"three stated, two page comments", overstated}};
    for (const auto& c : cases) {
        const QString ps = dir.write(QStringLiteral("doc.ps"), c.ps);
        const QString pdf = dir.file(QStringLiteral("doc.pdf"));
        ASSERT_EQ(convert(ps, pdf).exitCode, 0)
            << c.name << ": " << reportReason(QStringLiteral("T1")).toStdString();
        EXPECT_EQ(readPdfInfo(pdf).pages, 2) << c.name;
    }
}

TEST_F(ConverterTest, JpegGoesIntoPdfUnchangedUnlessItsDepthChanges) {
    QImage image = markedImage(240, 160, QImage::Format_RGB32);
    image.setDotsPerMeterX(3937);  // 100 dpi
    image.setDotsPerMeterY(3937);
    const QString jpg = dir.file(QStringLiteral("photo.jpg"));
    writeImage(jpg, image, 80);

    const QString pdf = dir.file(QStringLiteral("photo.pdf"));
    ASSERT_EQ(convert(jpg, pdf, values({{QStringLiteral("BPP"), QStringLiteral("24")}})).exitCode,
              0);
    // The whole JPEG file must appear as one unbroken run of bytes in the PDF, which decoding and
    // compressing it again would not give.
    EXPECT_TRUE(TempDir::read(pdf).contains(TempDir::read(jpg)));
    // 240 * 0.72 = 172.8 and 160 * 0.72 = 115.2, rounded to the nearest point.
    EXPECT_EQ(readPdfInfo(pdf).pageSize.toSize(), QSize(173, 115));  // 240 x 160 at 100 dpi
    EXPECT_TRUE(isTopLeft(darkCentre(renderPdfPage(pdf, 0, 50))));

    const QString bw = dir.file(QStringLiteral("photo bw.pdf"));
    ASSERT_EQ(convert(jpg, bw, values({{QStringLiteral("BPP"), QStringLiteral("1")}})).exitCode, 0);
    EXPECT_FALSE(TempDir::read(bw).contains(TempDir::read(jpg)));
    // This searches the raw file, so it relies on the picture's dictionary being written
    // uncompressed and with exactly this spacing.
    EXPECT_TRUE(TempDir::read(bw).contains("/BitsPerComponent 1"));
}
