// Rotation, bits per pixel, resolution and background colour as the command line gives them.
#include <tiffio.h>

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include "converter_fixture.h"

using namespace vpub::test;

namespace {

// Where the corner mark lands after a clockwise turn.
QPointF expectedCorner(int degrees) {
    switch ((degrees % 360 + 360) % 360) {
        case 90:
            return {0.75, 0.25};
        case 180:
            return {0.75, 0.75};
        case 270:
            return {0.25, 0.75};
        default:
            return {0.25, 0.25};
    }
}

void expectCorner(QPointF centre, int degrees, const char* route) {
    const QPointF want = expectedCorner(degrees);
    EXPECT_EQ(centre.x() < 0.5, want.x() < 0.5) << route << " turned " << degrees;
    EXPECT_EQ(centre.y() < 0.5, want.y() < 0.5) << route << " turned " << degrees;
}

QMap<QString, QString> turn(int degrees) {
    return {{QStringLiteral("ROTATION"), QString::number(degrees)}};
}

}  // namespace

class Rotations : public ConverterTest, public ::testing::WithParamInterface<int> {};

TEST_P(Rotations, TurnEveryRouteClockwise) {
    const int degrees = GetParam();
    const bool across = degrees % 180 != 0;
    const QString tif = dir.file(QStringLiteral("portrait.tif"));
    writeTiff(tif, {{200, 300, 1, 100}}, COMPRESSION_CCITTFAX4);
    const QString pdf = dir.file(QStringLiteral("portrait.pdf"));
    writePdf(pdf, 1, QSizeF(200, 300));

    const QString tifToTif = dir.file(QStringLiteral("a.tif"));
    ASSERT_EQ(convert(tif, tifToTif, turn(degrees)).exitCode, 0);
    const TiffInfo t = readTiffInfo(tifToTif);
    EXPECT_EQ(QSize(t.width, t.height), across ? QSize(300, 200) : QSize(200, 300));
    expectCorner(darkCentre(readTiffPage(tifToTif)), degrees, "TIFF to TIFF");

    const QString tifToPdf = dir.file(QStringLiteral("b.pdf"));
    ASSERT_EQ(convert(tif, tifToPdf, turn(degrees)).exitCode, 0);
    EXPECT_EQ(readPdfInfo(tifToPdf).pageSize.toSize(), across ? QSize(216, 144) : QSize(144, 216));
    expectCorner(darkCentre(renderPdfPage(tifToPdf, 0, 36)), degrees, "TIFF to PDF");

    const QString pdfToPdf = dir.file(QStringLiteral("c.pdf"));
    ASSERT_EQ(convert(pdf, pdfToPdf, turn(degrees)).exitCode, 0);
    EXPECT_EQ(readPdfInfo(pdfToPdf).pageSize.toSize(), across ? QSize(300, 200) : QSize(200, 300));
    EXPECT_EQ(readPdfInfo(pdfToPdf).text, QStringLiteral("Page 1"));
    expectCorner(darkCentre(renderPdfPage(pdfToPdf, 0, 36)), degrees, "PDF to PDF");

    const QString pdfToJpg = dir.file(QStringLiteral("d.jpg"));
    ASSERT_EQ(convert(pdf, pdfToJpg, turn(degrees)).exitCode, 0);
    const QImage j = QImageReader(pdfToJpg).read();
    EXPECT_EQ(j.size(), across ? QSize(834, 556) : QSize(556, 834));  // 200 dpi
    expectCorner(darkCentre(j), degrees, "PDF to JPEG");
}

INSTANTIATE_TEST_SUITE_P(Degrees, Rotations, ::testing::Values(0, 90, 180, 270, -90, -180, -270),
                         [](const auto& info) {
                             return (info.param < 0 ? "minus" : "") +
                                    std::to_string(std::abs(info.param));
                         });

TEST_F(ConverterTest, BitsPerPixelChoosesTheOutputDepth) {
    const QString png = dir.file(QStringLiteral("colour.png"));
    QImage image = markedImage(120, 80, QImage::Format_RGB32);
    image.setPixel(100, 70, qRgb(200, 30, 30));
    writeImage(png, image);
    struct Case {
        int bpp, bits, samples, compression;
    };
    for (const Case c : {Case{1, 1, 1, COMPRESSION_CCITTFAX4}, Case{4, 8, 1, COMPRESSION_LZW},
                         Case{8, 8, 1, COMPRESSION_LZW}, Case{24, 8, 3, COMPRESSION_LZW},
                         Case{32, 8, 3, COMPRESSION_LZW}, Case{0, 8, 3, COMPRESSION_LZW}}) {
        const QString out = dir.file(QStringLiteral("bpp%1.tif").arg(c.bpp));
        ASSERT_EQ(convert(png, out, {{QStringLiteral("BPP"), QString::number(c.bpp)}}).exitCode, 0);
        const TiffInfo t = readTiffInfo(out);
        EXPECT_EQ(t.bits, c.bits) << "BPP " << c.bpp;
        EXPECT_EQ(t.samples, c.samples) << "BPP " << c.bpp;
        EXPECT_EQ(t.compression, c.compression) << "BPP " << c.bpp;
    }
    // JPEG cannot hold 1 bit: black and white comes out grey.
    const QString jpg = dir.file(QStringLiteral("bw.jpg"));
    ASSERT_EQ(convert(png, jpg, {{QStringLiteral("BPP"), QStringLiteral("1")}}).exitCode, 0);
    EXPECT_TRUE(QImageReader(jpg).read().isGrayscale());
    // A 1-bit page keeps 1 bit in a PDF too.
    const QString pdf = dir.file(QStringLiteral("bw.pdf"));
    ASSERT_EQ(convert(png, pdf, {{QStringLiteral("BPP"), QStringLiteral("1")}}).exitCode, 0);
    EXPECT_TRUE(TempDir::read(pdf).contains("/BitsPerComponent 1"));
}

TEST_F(ConverterTest, DpiResamplesRasterPagesAndKeepsThinLines) {
    const QString in = dir.file(QStringLiteral("fine.tif"));
    writeTiff(in, {{1200, 1600, 1, 300}}, COMPRESSION_CCITTFAX4);
    const QString out = dir.file(QStringLiteral("coarse.tif"));
    ASSERT_EQ(convert(in, out, {{QStringLiteral("DPI"), QStringLiteral("150")}}).exitCode, 0);
    const TiffInfo t = readTiffInfo(out);
    EXPECT_EQ(QSize(t.width, t.height), QSize(600, 800));
    EXPECT_DOUBLE_EQ(t.dpiX, 150);
    EXPECT_EQ(t.bits, 1);
    // The 1-pixel line at three quarters of the width is still there in (nearly) every row.
    const QImage page = readTiffPage(out).convertToFormat(QImage::Format_Grayscale8);
    int rowsWithLine = 0;
    for (int y = 0; y < page.height(); ++y) {
        const uchar* line = page.constScanLine(y);
        if (line[449] < 128 || line[450] < 128 || line[451] < 128) ++rowsWithLine;
    }
    EXPECT_GT(rowsWithLine, page.height() * 95 / 100);

    // The PDF page keeps its size on paper.
    const QString pdf = dir.file(QStringLiteral("coarse.pdf"));
    ASSERT_EQ(convert(in, pdf, {{QStringLiteral("DPI"), QStringLiteral("150")}}).exitCode, 0);
    EXPECT_EQ(readPdfInfo(pdf).pageSize.toSize(), QSize(288, 384));
}

TEST_F(ConverterTest, BackgroundColourFillsTransparencyAndPaper) {
    QImage clear(60, 40, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    const QString png = dir.file(QStringLiteral("clear.png"));
    writeImage(png, clear);
    const QString jpg = dir.file(QStringLiteral("red.jpg"));
    ASSERT_EQ(convert(png, jpg, {{QStringLiteral("BACKCOLOUR"), QStringLiteral("255")}}).exitCode,
              0);
    const QColor red = QImageReader(jpg).read().pixelColor(30, 20);
    EXPECT_GT(red.red(), 240);
    EXPECT_LT(red.blue(), 15);

    const QString pdf = dir.file(QStringLiteral("page.pdf"));
    writePdf(pdf, 1, QSizeF(100, 100));
    const QString tif = dir.file(QStringLiteral("blue.tif"));
    ASSERT_EQ(convert(pdf, tif,
                      {{QStringLiteral("BACKCOLOUR"), QStringLiteral("16711680")},
                       {QStringLiteral("DPI"), QStringLiteral("72")}})
                  .exitCode,
              0);
    const QColor paper = readTiffPage(tif).pixelColor(95, 95);
    EXPECT_EQ(paper, QColor(0, 0, 255));
}

namespace {

// A JPEG of 200 x 100 pixels whose JFIF segment names no unit (an aspect ratio only) and,
// when `exifPerCm` is not 0, with an EXIF segment storing that many pixels per centimetre,
// as cameras write them.
QByteArray jpegWithExifResolution(int exifPerCm, int jfifDpi = 0) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImage image = markedImage(200, 100, QImage::Format_RGB32);
    image.setDotsPerMeterX(int(jfifDpi / 0.0254 + 0.5));
    image.setDotsPerMeterY(int(jfifDpi / 0.0254 + 0.5));
    QImageWriter(&buffer, "jpeg").write(image);
    const qsizetype app0 = jpeg.indexOf("JFIF");
    if (jfifDpi == 0) jpeg.replace(app0 + 7, 5, QByteArray("\x00\x00\x01\x00\x01", 5));
    if (exifPerCm == 0) return jpeg;
    auto le16 = [](int v) { return QByteArray(1, char(v & 0xFF)) + char(v >> 8); };
    auto le32 = [&](int v) { return le16(v & 0xFFFF) + le16(v >> 16); };
    auto entry = [&](int tag, int type, int value) {
        return le16(tag) + le16(type) + le32(1) + le32(value);
    };
    const QByteArray tiff = "II" + le16(42) + le32(8) + le16(3) + entry(0x011A, 5, 50) +
                            entry(0x011B, 5, 58) + entry(0x0128, 3, 3) + le32(0) + le32(exifPerCm) +
                            le32(1) + le32(exifPerCm) + le32(1);
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    const QByteArray segment = QByteArray("\xFF\xE1", 2) + char((body.size() + 2) >> 8) +
                               char((body.size() + 2) & 0xFF) + body;
    const qsizetype afterApp0 =
        app0 - 4 + ((uchar(jpeg[app0 - 2]) << 8) | uchar(jpeg[app0 - 1])) + 2;
    return jpeg.insert(afterApp0, segment);
}

// The picture as PNG or BMP at 100 dpi: the density Qt gives pictures that store none in a
// program without a display, which must not count as none.
QByteArray pictureAt100Dpi(const char* format) {
    QImage image = markedImage(200, 100, QImage::Format_RGB32);
    image.setDotsPerMeterX(3937);
    image.setDotsPerMeterY(3937);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

}  // namespace

// The size on paper comes from the resolution the file stores, wherever it stores it; [DPI=]
// resamples to the asked resolution and keeps that size, also for a file that stores none (it
// is taken at 200 dpi).
TEST_F(ConverterTest, ResolutionKeepsTheSizeOnPaper) {
    struct Case {
        const char* name;
        QByteArray file;
        QString dpi;   // [DPI=], "" for none
        QSize points;  // the PDF page
        QSize pixels;  // the TIFF page
        double tiffDpi;
    };
    const QList<Case> cases = {
        // 200 pixels per centimetre: 508 dpi, 200 pixels are 28 points.
        {"exif only", jpegWithExifResolution(200), {}, {28, 14}, {200, 100}, 508},
        {"exif only, resampled",
         jpegWithExifResolution(200),
         QStringLiteral("254"),
         {28, 14},
         {100, 50},
         254},
        {"jfif before exif", jpegWithExifResolution(200, 100), {}, {144, 72}, {200, 100}, 100},
        {"none", jpegWithExifResolution(0), {}, {72, 36}, {200, 100}, 200},
        {"none, resampled",
         jpegWithExifResolution(0),
         QStringLiteral("100"),
         {72, 36},
         {100, 50},
         100},
        {"png at 100 dpi", pictureAt100Dpi("png"), {}, {144, 72}, {200, 100}, 100},
        {"bmp at 100 dpi", pictureAt100Dpi("bmp"), {}, {144, 72}, {200, 100}, 100},
    };
    for (const Case& c : cases) {
        const QString in = dir.write(
            QStringLiteral("photo.") + (c.file.startsWith("\xFF\xD8") ? QStringLiteral("jpg")
                                        : c.file.startsWith("BM")     ? QStringLiteral("bmp")
                                                                      : QStringLiteral("png")),
            c.file);
        QMap<QString, QString> v;
        if (!c.dpi.isEmpty()) v.insert(QStringLiteral("DPI"), c.dpi);
        // As it is stored, and decoded (grey).
        for (const QString& bpp : {QStringLiteral("24"), QStringLiteral("8")}) {
            v.insert(QStringLiteral("BPP"), bpp);
            const QString pdf = dir.file(QStringLiteral("photo.pdf"));
            ASSERT_EQ(convert(in, pdf, v).exitCode, 0) << c.name;
            EXPECT_EQ(readPdfInfo(pdf).pageSize.toSize(), c.points)
                << c.name << " BPP " << bpp.toStdString();
        }
        const QString tif = dir.file(QStringLiteral("photo.tif"));
        ASSERT_EQ(convert(in, tif, v).exitCode, 0) << c.name;
        const TiffInfo t = readTiffInfo(tif);
        EXPECT_EQ(QSize(t.width, t.height), c.pixels) << c.name;
        EXPECT_NEAR(t.dpiX, c.tiffDpi, 0.5) << c.name;
    }
}

namespace {

// The share of white in a part of a black and white page.
double whiteShare(const QImage& page, const QRect& part) {
    const QImage grey = page.copy(part).convertToFormat(QImage::Format_Grayscale8);
    qint64 white = 0;
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x) white += grey.constScanLine(y)[x] >= 128;
    return double(white) / (qint64(grey.width()) * grey.height());
}

}  // namespace

// [BPP=1] keeps the tones of grey fills and photographs as dots (their share of white near the
// tone's lightness) and leaves a page that is black and white already exactly as it is.
TEST_F(ConverterTest, BlackAndWhiteKeepsTonesAsDotsAndLinesAsTheyAre) {
    const QMap<QString, QString> bw = {{QStringLiteral("BPP"), QStringLiteral("1")},
                                       {QStringLiteral("DPI"), QStringLiteral("100")}};
    // Light and dark grey fills crossed by a black line, as in a drawing.
    const QString eps = dir.write(QStringLiteral("fills.eps"),
                                  "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 216 72\n"
                                  "0.75 setgray 0 0 108 72 rectfill 0.3 setgray 108 0 108 72 "
                                  "rectfill 0 setgray 3 setlinewidth 0 36 moveto 216 36 lineto "
                                  "stroke\n");
    const QString fills = dir.file(QStringLiteral("fills.tif"));
    ASSERT_EQ(convert(eps, fills, bw).exitCode, 0);
    const QImage page = readTiffPage(fills);  // 300 x 100
    ASSERT_EQ(page.size(), QSize(300, 100));
    EXPECT_NEAR(whiteShare(page, {10, 5, 130, 35}), 0.75, 0.06);
    EXPECT_NEAR(whiteShare(page, {160, 5, 130, 35}), 0.3, 0.06);
    EXPECT_EQ(whiteShare(page, {0, 49, 300, 2}), 0) << "the line stays whole";

    // A photograph-like ramp from black to white.
    QImage ramp(300, 60, QImage::Format_Grayscale8);
    for (int y = 0; y < ramp.height(); ++y)
        for (int x = 0; x < ramp.width(); ++x) ramp.scanLine(y)[x] = uchar(x * 255 / 299);
    const QString photo = dir.file(QStringLiteral("ramp.png"));
    writeImage(photo, ramp);
    const QString rampOut = dir.file(QStringLiteral("ramp.tif"));
    ASSERT_EQ(convert(photo, rampOut, {{QStringLiteral("BPP"), QStringLiteral("1")}}).exitCode, 0);
    const QImage dots = readTiffPage(rampOut);
    for (int third = 0; third < 3; ++third)
        EXPECT_NEAR(whiteShare(dots, {third * 100, 0, 100, 60}), (2 * third + 1) / 6.0, 0.06)
            << "third " << third;

    // A drawing in black and white pixels, stored as grey.
    QImage drawing(200, 100, QImage::Format_Grayscale8);
    drawing.fill(255);
    for (int i = 0; i < 200; ++i) {
        drawing.scanLine(i / 2)[i] = 0;
        drawing.scanLine(50)[i] = 0;
    }
    const QString lines = dir.file(QStringLiteral("lines.png"));
    writeImage(lines, drawing);
    const QString linesOut = dir.file(QStringLiteral("lines.tif"));
    ASSERT_EQ(convert(lines, linesOut, {{QStringLiteral("BPP"), QStringLiteral("1")}}).exitCode, 0);
    EXPECT_EQ(readTiffPage(linesOut).convertToFormat(QImage::Format_Grayscale8), drawing);
}
