// Colours as the input means them: its ICC profile goes along, CIELab and transparency become
// the colours a reference rendering shows.
#include <tiffio.h>

#include <QDir>
#include <QImageReader>
#include <QPainter>

#include "converter_fixture.h"

using namespace vpub::test;

namespace {

// A colour profile of Ghostscript's (installed with it): a wide-gamut RGB one, so that colours
// read without it come out visibly wrong, and a grey one.
QString ghostscriptProfile(const QString& name) {
    const QStringList found =
        QDir(QStringLiteral("/usr/share/ghostscript"))
            .entryList({QStringLiteral("*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& version : found) {
        const QString path =
            QStringLiteral("/usr/share/ghostscript/%1/iccprofiles/%2").arg(version, name);
        if (QFile::exists(path)) return path;
    }
    return {};
}

int distance(QColor a, QColor b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                     std::abs(a.blue() - b.blue())});
}

QColor colourAt(const QImage& image, double fx, double fy) {
    return image.pixelColor(int(fx * (image.width() - 1)), int(fy * (image.height() - 1)));
}

}  // namespace

// A photograph with a wide-gamut profile, as PNG, JPEG and TIFF: PDF output shows its colours
// through the profile, TIFF and JPEG output keep the profile; a grey scan keeps its grey
// profile; a page turned grey loses the colour profile that no longer fits it.
TEST_F(ConverterTest, IccProfileTravelsWithThePixels) {
    const QString rgbProfile = ghostscriptProfile(QStringLiteral("rommrgb.icc"));
    const QString greyProfile = ghostscriptProfile(QStringLiteral("sgray.icc"));
    ASSERT_FALSE(rgbProfile.isEmpty() || greyProfile.isEmpty()) << "Ghostscript's profiles";
    const QByteArray rgb = TempDir::read(rgbProfile), grey = TempDir::read(greyProfile);
    // What the pixels look like in sRGB: ImageMagick converts them through the profile.
    const QString plain = dir.file(QStringLiteral("plain.png"));
    runTool(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("80x60"),
                                        QStringLiteral("xc:rgb(200,80,60)"), plain});
    const QString reference = dir.file(QStringLiteral("reference.png"));
    const QString photo = dir.file(QStringLiteral("photo.png"));
    runTool(QStringLiteral("convert"), {plain, QStringLiteral("-profile"), rgbProfile, photo});
    runTool(QStringLiteral("convert"), {photo, QStringLiteral("-profile"),
                                        ghostscriptProfile(QStringLiteral("srgb.icc")), reference});
    const QColor shown = QImageReader(reference).read().pixelColor(40, 30);
    ASSERT_GT(distance(shown, QColor(200, 80, 60)), 20) << "the profile must make a difference";

    for (const QString& ext :
         {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("tif")}) {
        const QString in = dir.file(QStringLiteral("photo-in.") + ext);
        runTool(QStringLiteral("convert"), {photo, in});
        const QString pdf = dir.file(QStringLiteral("photo.pdf"));
        ASSERT_EQ(convert(in, pdf).exitCode, 0) << ext.toStdString();
        EXPECT_TRUE(TempDir::read(pdf).contains("/N 3 /Alternate /DeviceRGB")) << ext.toStdString();
        EXPECT_LE(distance(renderPdfPage(pdf, 0, 72).pixelColor(20, 15), shown), 12)
            << ext.toStdString();
        for (const QString& out : {QStringLiteral("photo.tif"), QStringLiteral("photo.jpg")}) {
            ASSERT_EQ(convert(in, dir.file(out)).exitCode, 0) << ext.toStdString();
            EXPECT_TRUE(TempDir::read(dir.file(out)).contains(rgb))
                << ext.toStdString() << " to " << out.toStdString();
        }
        const QString greyPdf = dir.file(QStringLiteral("grey.pdf"));
        ASSERT_EQ(convert(in, greyPdf, {{QStringLiteral("BPP"), QStringLiteral("8")}}).exitCode, 0);
        EXPECT_FALSE(TempDir::read(greyPdf).contains("/ICCBased")) << ext.toStdString();
    }

    const QString scan = dir.file(QStringLiteral("scan.tif"));
    runTool(QStringLiteral("convert"),
            {QStringLiteral("-size"), QStringLiteral("80x60"), QStringLiteral("gradient:"),
             QStringLiteral("-colorspace"), QStringLiteral("Gray"), QStringLiteral("-profile"),
             greyProfile, scan});
    const QString scanPdf = dir.file(QStringLiteral("scan.pdf"));
    ASSERT_EQ(convert(scan, scanPdf).exitCode, 0);
    EXPECT_TRUE(TempDir::read(scanPdf).contains("/N 1 /Alternate /DeviceGray"));
    ASSERT_EQ(convert(scan, dir.file(QStringLiteral("scan out.tif"))).exitCode, 0);
    EXPECT_TRUE(TempDir::read(dir.file(QStringLiteral("scan out.tif"))).contains(grey));
}

// CIELab TIFFs of 8 and 16 bits, with their white point and without one (then D50, as print
// and colour profiles take it), against ImageMagick's rendering of the same file: white stays
// white, grey stays neutral, a colour keeps its hue.
TEST_F(ConverterTest, CielabTiffGivesTheColoursItDescribes) {
    const QString source = dir.file(QStringLiteral("patches.png"));
    runTool(QStringLiteral("convert"),
            {QStringLiteral("-size"), QStringLiteral("120x40"), QStringLiteral("xc:white"),
             QStringLiteral("-fill"), QStringLiteral("rgb(128,128,128)"), QStringLiteral("-draw"),
             QStringLiteral("rectangle 40,0 79,39"), QStringLiteral("-fill"),
             QStringLiteral("rgb(200,100,50)"), QStringLiteral("-draw"),
             QStringLiteral("rectangle 80,0 119,39"), source});
    for (const QString& depth : {QStringLiteral("8"), QStringLiteral("16")}) {
        const QString lab = dir.file(QStringLiteral("lab.tif"));
        runTool(QStringLiteral("convert"),
                {source, QStringLiteral("-colorspace"), QStringLiteral("Lab"),
                 QStringLiteral("-depth"), depth, lab});
        const QString reference = dir.file(QStringLiteral("reference.png"));
        runTool(QStringLiteral("convert"),
                {lab, QStringLiteral("-colorspace"), QStringLiteral("sRGB"), reference});
        const QImage shown = QImageReader(reference).read();
        for (const bool whitePoint : {true, false}) {
            const std::string what =
                depth.toStdString() + (whitePoint ? " bits" : " bits, no white point");
            if (!whitePoint)
                runTool(QStringLiteral("tiffset"),
                        {QStringLiteral("-u"), QStringLiteral("318"), lab});
            const QString out = dir.file(QStringLiteral("srgb.tif"));
            ASSERT_EQ(convert(lab, out).exitCode, 0) << what;
            const QImage image = readTiffPage(out);
            for (const int x : {20, 60})
                EXPECT_LE(distance(image.pixelColor(x, 20), shown.pixelColor(x, 20)), 4)
                    << what << " at " << x;
            EXPECT_LE(distance(image.pixelColor(100, 20), shown.pixelColor(100, 20)), 8) << what;
        }
    }
}

// Half-transparent and transparent parts over the background, for 8 and 16 bits with the
// colours stored premultiplied by alpha (associated) or not: as Qt composes the source.
TEST_F(ConverterTest, TransparentTiffPartsShowTheBackgroundAsComposed) {
    QImage picture(100, 100, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 50, 100, QColor(200, 30, 30));
    painter.fillRect(50, 0, 50, 50, QColor(30, 30, 200, 128));
    painter.fillRect(50, 50, 25, 50, QColor(30, 160, 30, 60));
    painter.end();
    const QString png = dir.file(QStringLiteral("picture.png"));
    writeImage(png, picture);
    QImage composed(picture.size(), QImage::Format_RGB32);
    composed.fill(Qt::white);
    QPainter(&composed).drawImage(0, 0, picture);

    for (const QString& depth : {QStringLiteral("8"), QStringLiteral("16")}) {
        for (const QString& alpha :
             {QStringLiteral("associated"), QStringLiteral("unassociated")}) {
            const std::string what = depth.toStdString() + " bits " + alpha.toStdString();
            const QString tif = dir.file(QStringLiteral("alpha.tif"));
            runTool(QStringLiteral("convert"),
                    {png, QStringLiteral("-depth"), depth, QStringLiteral("-define"),
                     QStringLiteral("tiff:alpha=") + alpha, QStringLiteral("-compress"),
                     QStringLiteral("lzw"), tif});
            const QString out = dir.file(QStringLiteral("flat.tif"));
            ASSERT_EQ(convert(tif, out).exitCode, 0) << what;
            const QImage image = readTiffPage(out);
            for (const QPointF at :
                 {QPointF(0.25, 0.5), QPointF(0.75, 0.25), QPointF(0.6, 0.75), QPointF(0.9, 0.9)})
                EXPECT_LE(
                    distance(colourAt(image, at.x(), at.y()), colourAt(composed, at.x(), at.y())),
                    3)
                    << what << " at " << at.x() << "," << at.y();
        }
    }
}
