// Pages whose files say how they are to be shown: a TIFF's Orientation tag.
#include <tiffio.h>

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include "converter/output_check.h"
#include "converter_fixture.h"

using namespace vpub::test;

namespace {

// The page as it is meant to be seen: 300 x 200, a square in the top left corner, a bar along
// the top right and a dot near the bottom, so that every turn and mirror looks different.
QImage uprightPage() {
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    auto fill = [&](int x0, int y0, int w, int h) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) image.setPixel(x, y, qRgb(0, 0, 0));
    };
    fill(0, 0, 60, 60);
    fill(200, 10, 90, 20);
    fill(120, 160, 20, 20);
    return image;
}

// Where a stored pixel (column c, row r) of a w x h stored image is seen, for each value of the
// Orientation tag, as the TIFF format defines them ("row 0 is the visual right side,
// column 0 the visual top" for 6, and so on).
QPoint seenAt(int orientation, int c, int r, int w, int h) {
    switch (orientation) {
        case 2:
            return {w - 1 - c, r};
        case 3:
            return {w - 1 - c, h - 1 - r};
        case 4:
            return {c, h - 1 - r};
        case 5:
            return {r, c};
        case 6:
            return {h - 1 - r, c};
        case 7:
            return {h - 1 - r, w - 1 - c};
        case 8:
            return {r, w - 1 - c};
        default:
            return {c, r};
    }
}

// The pixels a scanner would store for `upright` with the given tag.
QImage storedFor(const QImage& upright, int orientation, QImage::Format format) {
    const bool across = orientation >= 5;
    const int w = across ? upright.height() : upright.width();
    const int h = across ? upright.width() : upright.height();
    QImage stored(w, h, QImage::Format_RGB32);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            stored.setPixel(c, r, upright.pixel(seenAt(orientation, c, r, w, h)));
    if (format == QImage::Format_Mono)
        return stored.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    return stored.convertToFormat(format);
}

}  // namespace

// Every value of the tag, on 1-bit G4 pages (some of which a PDF takes over as they are), 8-bit
// grey pages and colour pages that libtiff's colour reader decodes (JPEG-compressed YCbCr).
TEST_F(ConverterTest, TiffOrientationTagShowsThePageUpright) {
    const QImage upright = uprightPage();
    struct Kind {
        const char* name;
        QImage::Format format;
        int compression;
    };
    for (const Kind kind : {Kind{"g4", QImage::Format_Mono, COMPRESSION_CCITTFAX4},
                            Kind{"grey", QImage::Format_Grayscale8, COMPRESSION_LZW},
                            Kind{"ycbcr", QImage::Format_RGB888, COMPRESSION_JPEG}}) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            const std::string what =
                std::string(kind.name) + " orientation " + std::to_string(orientation);
            const QString in =
                dir.file(QStringLiteral("%1-%2.tif").arg(kind.name).arg(orientation));
            writeTiffImage(in, storedFor(upright, orientation, kind.format), kind.compression,
                           orientation);
            if (kind.compression == COMPRESSION_JPEG) {  // stored as YCbCr, as cameras do
                const QString plain = in;
                runTool(QStringLiteral("tiffcp"), {QStringLiteral("-c"), QStringLiteral("jpeg"),
                                                   plain, dir.file(QStringLiteral("ycbcr.tif"))});
                QFile::remove(plain);
                QFile::rename(dir.file(QStringLiteral("ycbcr.tif")), plain);
            }
            const QString pdf = dir.file(QStringLiteral("out.pdf"));
            ASSERT_EQ(convert(in, pdf).exitCode, 0) << what;
            EXPECT_EQ(readPdfInfo(pdf).pageSize.toSize(), QSize(216, 144)) << what;
            EXPECT_LT(differingPixels(renderPdfPage(pdf, 0, 100), upright), 0.01) << what;

            const QString tif = dir.file(QStringLiteral("out.tif"));
            ASSERT_EQ(convert(in, tif).exitCode, 0) << what;
            EXPECT_LT(differingPixels(readTiffPage(tif), upright), 0.01) << what;

            // The job's rotation comes on top of the tag's turn.
            const QString turned = dir.file(QStringLiteral("turned.jpg"));
            ASSERT_EQ(
                convert(in, turned, {{QStringLiteral("ROTATION"), QStringLiteral("90")}}).exitCode,
                0)
                << what;
            EXPECT_LT(differingPixels(QImageReader(turned).read(),
                                      upright.transformed(QTransform().rotate(90))),
                      0.01)
                << what;
        }
    }
}

namespace {

// A page of 300 x 400 points drawn sideways, as programs print a landscape page on portrait
// paper: seen the right way, a square marks the top left corner of a 400 x 300 page.
const QByteArray kSideways =
    "90 rotate 0 -300 translate 0 240 60 60 rectfill\n"
    "/Helvetica findfont 20 scalefont setfont 100 150 moveto (Wide) "
    "show showpage\n";
// A page drawn upright, the square in the top left corner of 300 x 400.
const QByteArray kUpright = "0 340 60 60 rectfill showpage\n";

QByteArray postScript(const QByteArray& header, const QList<QByteArray>& pages,
                      const QByteArray& trailer = {}) {
    QByteArray ps = "%!PS-Adobe-3.0\n" + header + "%%Pages: " + QByteArray::number(pages.size()) +
                    "\n%%EndComments\n%%BeginSetup\n<< /PageSize [300 400] >> setpagedevice\n"
                    "%%EndSetup\n";
    for (qsizetype i = 0; i < pages.size(); ++i)
        ps += "%%Page: " + QByteArray::number(i + 1) + ' ' + QByteArray::number(i + 1) + '\n' +
              pages[i];
    return ps + "%%Trailer\n" + trailer + "%%EOF\n";
}

}  // namespace

// The structuring comments say which pages are landscape; each such page is shown turned (and
// [ROTATION=] turns it further), pages drawn upright stay upright, and a drawing embedded in a
// page does not speak for the page.
TEST_F(ConverterTest, PostScriptLandscapePagesAreShownTurned) {
    const QByteArray embedded =
        "%%BeginDocument: logo.eps\n%!PS-Adobe-3.0 EPSF-3.0\n"
        "%%Orientation: Landscape\n%%PageOrientation: Landscape\n"
        "%%EndDocument\n";
    struct Case {
        const char* name;
        QByteArray ps;
        QList<bool> wide;  // by page: shown landscape
    };
    const QList<Case> cases = {
        {"document",
         postScript("%%Orientation: Landscape\n", {kSideways, kSideways}),
         {true, true}},
        {"at end",
         postScript("%%Orientation: (atend)\n", {kSideways}, "%%Orientation: Landscape\n"),
         {true}},
        {"defaults",
         postScript("%%EndComments\n%%BeginDefaults\n%%PageOrientation: Landscape\n"
                    "%%EndDefaults\n",
                    {kSideways}),
         {true}},
        {"by page",
         postScript("", {"%%PageOrientation: Landscape\n" + kSideways,
                         "%%PageOrientation: Portrait\n" + kUpright}),
         {true, false}},
        {"embedded drawing",
         postScript("%%Orientation: Portrait\n", {embedded + kUpright}),
         {false}},
    };
    for (const Case& c : cases) {
        const QString ps = dir.write(QStringLiteral("in.ps"), c.ps);
        const QString pdf = dir.file(QStringLiteral("out.pdf"));
        ASSERT_EQ(convert(ps, pdf).exitCode, 0) << c.name;
        ASSERT_EQ(readPdfInfo(pdf).pages, c.wide.size()) << c.name;
        for (int i = 0; i < c.wide.size(); ++i) {
            const QSize shown = c.wide[i] ? QSize(400, 300) : QSize(300, 400);
            EXPECT_EQ(readPdfInfo(pdf, i).pageSize.toSize(), shown) << c.name << " page " << i;
            const QPointF mark = darkCentre(renderPdfPage(pdf, i, 36));
            EXPECT_LT(mark.x(), 0.5) << c.name << " page " << i;
            EXPECT_LT(mark.y(), 0.5) << c.name << " page " << i;
        }
        const QString tif = dir.file(QStringLiteral("out.tif"));
        ASSERT_EQ(convert(ps, tif, {{QStringLiteral("DPI"), QStringLiteral("72")}}).exitCode, 0)
            << c.name;
        const TiffInfo t = readTiffInfo(tif);
        EXPECT_EQ(QSize(t.width, t.height), c.wide[0] ? QSize(400, 300) : QSize(300, 400))
            << c.name;

        // A quarter turn more: a landscape page becomes portrait, its mark in the top right.
        const QString turned = dir.file(QStringLiteral("turned.pdf"));
        ASSERT_EQ(
            convert(ps, turned, {{QStringLiteral("ROTATION"), QStringLiteral("90")}}).exitCode, 0)
            << c.name;
        EXPECT_EQ(readPdfInfo(turned).pageSize.toSize(),
                  c.wide[0] ? QSize(300, 400) : QSize(400, 300))
            << c.name;
        const QPointF mark = darkCentre(renderPdfPage(turned, 0, 36));
        EXPECT_GT(mark.x(), 0.5) << c.name;
        EXPECT_LT(mark.y(), 0.5) << c.name;
    }
}

namespace {

QByteArray be32(quint32 v) {
    return QByteArray(1, char(v >> 24)) + char(v >> 16) + char(v >> 8) + char(v);
}

// A PNG of `stored` with an eXIf chunk (after the header, as image programs write it) holding
// the Orientation tag.
QByteArray pngWithExifOrientation(const QImage& stored, int orientation) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage image = stored;
    image.setDotsPerMeterX(7874);  // 200 dpi
    image.setDotsPerMeterY(7874);
    QImageWriter(&buffer, "png").write(image);
    const QByteArray tiff = QByteArray("MM\0*", 4) + be32(8) + QByteArray("\0\1", 2) +
                            QByteArray("\x01\x12\0\x03", 4) + be32(1) + char(0) +
                            char(orientation) + QByteArray(2, '\0') + be32(0);
    const QByteArray chunk = "eXIf" + tiff;
    const quint32 crc = vpub::converter::checksum(chunk);
    return png.insert(33, be32(quint32(tiff.size())) + chunk + be32(crc));
}

}  // namespace

// A PNG's EXIF orientation turns the page as a JPEG's or a TIFF's does.
TEST_F(ConverterTest, PngExifOrientationShowsThePageUpright) {
    const QImage upright = uprightPage();
    for (int orientation : {3, 6, 7}) {
        const std::string what = "orientation " + std::to_string(orientation);
        const QString in =
            dir.write(QStringLiteral("o%1.png").arg(orientation),
                      pngWithExifOrientation(storedFor(upright, orientation, QImage::Format_RGB32),
                                             orientation));
        const QString pdf = dir.file(QStringLiteral("out.pdf"));
        ASSERT_EQ(convert(in, pdf).exitCode, 0) << what;
        EXPECT_EQ(readPdfInfo(pdf).pageSize.toSize(), QSize(108, 72)) << what;
        EXPECT_LT(differingPixels(renderPdfPage(pdf, 0, 200), upright), 0.01) << what;
        const QString tif = dir.file(QStringLiteral("out.tif"));
        ASSERT_EQ(convert(in, tif).exitCode, 0) << what;
        EXPECT_LT(differingPixels(readTiffPage(tif), upright), 0.01) << what;
    }
}

// A PostScript page drawn sideways without any orientation comment, as CAD plotters write
// them, is turned so that its text reads upright; a rotation from the view settings is the
// only turn such a page gets; a page drawn upright stays as it is.
TEST_F(ConverterTest, PostScriptDrawnSidewaysWithoutCommentsIsTurnedByItsText) {
    const QByteArray uprightText =
        "/Helvetica findfont 20 scalefont setfont 20 200 moveto (Upright text) show " + kUpright;
    struct Case {
        const char* name;
        QByteArray page;
        QString rotation;
        QSize shown;
        bool markLeft, markTop;
    };
    const QList<Case> cases = {
        {"sideways", kSideways, QStringLiteral("0"), QSize(400, 300), true, true},
        {"sideways, view rotation", kSideways, QStringLiteral("180"), QSize(300, 400), false, true},
        {"upright", uprightText, QStringLiteral("0"), QSize(300, 400), true, true},
    };
    for (const Case& c : cases) {
        const QString ps = dir.write(QStringLiteral("in.ps"), postScript("", {c.page}));
        const QString pdf = dir.file(QStringLiteral("out.pdf"));
        ASSERT_EQ(convert(ps, pdf, {{QStringLiteral("ROTATION"), c.rotation}}).exitCode, 0)
            << c.name;
        EXPECT_EQ(readPdfInfo(pdf).pageSize.toSize(), c.shown) << c.name;
        const QPointF mark = darkCentre(renderPdfPage(pdf, 0, 36));
        EXPECT_EQ(mark.x() < 0.5, c.markLeft) << c.name;
        EXPECT_EQ(mark.y() < 0.5, c.markTop) << c.name;
    }
}
