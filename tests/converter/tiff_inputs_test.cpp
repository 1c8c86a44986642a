// TIFF variants met in real files: fax data that a PDF cannot take as it is stored.
#include <tiffio.h>

#include <QFile>

#include "converter_fixture.h"

using namespace vpub::test;

namespace {

// The raw data of the first strip, as a PDF that takes the page over would hold it.
QByteArray firstStrip(const QString& path) {
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif) return {};
    QByteArray data(qsizetype(TIFFRawStripSize(tif, 0)), '\0');
    if (TIFFReadRawStrip(tif, 0, data.data(), data.size()) < 0) data.clear();
    TIFFClose(tif);
    return data;
}

}  // namespace

// A drawing of 408 columns stored as G4 and then declared 403 wide, as a fax program that codes
// whole bytes of each row writes it: libtiff decodes it (and complains), PDF readers give up at
// the first row that is too long. A fax stored in the other bit order, and a clean one.
TEST_F(ConverterTest, FaxDataGoesIntoPdfUnchangedOnlyWhenItDecodesToThePage) {
    struct Case {
        const char* name;
        QStringList fixUp;  // tiffset or tiffcp arguments applied to the G4 file
        bool takenOver;
    };
    const QList<Case> cases = {
        {"rows wider than the page",
         {QStringLiteral("-s"), QStringLiteral("256"), QStringLiteral("403")},
         false},
        {"reversed bit order", {QStringLiteral("-f"), QStringLiteral("lsb2msb")}, false},
        {"clean", {}, true},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        const QString made = dir.file(name + QStringLiteral(" made.tif"));
        runTool(QStringLiteral("convert"),
                {QStringLiteral("-size"), QStringLiteral("408x300"), QStringLiteral("xc:white"),
                 QStringLiteral("-fill"), QStringLiteral("black"), QStringLiteral("-draw"),
                 QStringLiteral("rectangle 20,20 120,120"), QStringLiteral("-draw"),
                 QStringLiteral("rectangle 200,150 390,160"), QStringLiteral("-draw"),
                 QStringLiteral("line 0,250 407,250"), QStringLiteral("-monochrome"),
                 QStringLiteral("-compress"), QStringLiteral("Group4"), made});
        QString fax = made;
        if (c.fixUp.value(0) == QLatin1String("-s")) {
            runTool(QStringLiteral("tiffset"), c.fixUp + QStringList{fax});
        } else if (!c.fixUp.isEmpty()) {
            fax = dir.file(name + QStringLiteral(".tif"));
            runTool(QStringLiteral("tiffcp"), c.fixUp + QStringList{made, fax});
        }
        const QString pdf = dir.file(name + QStringLiteral(".pdf"));
        ASSERT_EQ(convert(fax, pdf).exitCode, 0) << c.name;
        const QImage decoded = readTiffPage(fax);
        ASSERT_FALSE(decoded.isNull()) << c.name;
        EXPECT_LT(differingPixels(renderPdfPage(pdf, 0, 200), decoded), 0.002) << c.name;
        EXPECT_EQ(TempDir::read(pdf).contains(firstStrip(fax)), c.takenOver) << c.name;
    }
}

// Samples that libtiff's colour reader refuses, and BigTIFF files: each is read and comes out
// as ImageMagick shows the same file.
TEST_F(ConverterTest, WideFloatingPointAndBigTiffSamplesAreRead) {
    const QString source = dir.file(QStringLiteral("patches.png"));
    runTool(QStringLiteral("convert"),
            {QStringLiteral("-size"), QStringLiteral("120x40"), QStringLiteral("xc:white"),
             QStringLiteral("-fill"), QStringLiteral("rgb(128,128,128)"), QStringLiteral("-draw"),
             QStringLiteral("rectangle 40,0 79,39"), QStringLiteral("-fill"),
             QStringLiteral("rgb(200,100,50)"), QStringLiteral("-draw"),
             QStringLiteral("rectangle 80,0 119,39"), source});
    const QString floating = QStringLiteral("quantum:format=floating-point");
    struct Case {
        const char* name;
        QStringList options;  // ImageMagick's
        QString output = QStringLiteral("wide.tif");
    };
    const QList<Case> cases = {
        {"12-bit rgb",
         {QStringLiteral("-type"), QStringLiteral("TrueColor"), QStringLiteral("-depth"),
          QStringLiteral("12")}},
        {"12-bit grey",
         {QStringLiteral("-type"), QStringLiteral("Grayscale"), QStringLiteral("-depth"),
          QStringLiteral("12")}},
        {"12-bit rgb, planes and tiles",
         {QStringLiteral("-type"), QStringLiteral("TrueColor"), QStringLiteral("-depth"),
          QStringLiteral("12"), QStringLiteral("-interlace"), QStringLiteral("plane"),
          QStringLiteral("-define"), QStringLiteral("tiff:tile-geometry=32x32")}},
        {"32-bit float rgb",
         {QStringLiteral("-type"), QStringLiteral("TrueColor"), QStringLiteral("-define"), floating,
          QStringLiteral("-depth"), QStringLiteral("32")}},
        {"16-bit float grey",
         {QStringLiteral("-type"), QStringLiteral("Grayscale"), QStringLiteral("-define"), floating,
          QStringLiteral("-depth"), QStringLiteral("16")}},
        {"64-bit float rgb",
         {QStringLiteral("-type"), QStringLiteral("TrueColor"), QStringLiteral("-define"), floating,
          QStringLiteral("-depth"), QStringLiteral("64")}},
        {"bigtiff",
         {QStringLiteral("-type"), QStringLiteral("TrueColor")},
         QStringLiteral("TIFF64:") + dir.file(QStringLiteral("wide.tif"))},
    };
    for (const Case& c : cases) {
        const QString in = dir.file(QStringLiteral("wide.tif"));
        QFile::remove(in);
        runTool(QStringLiteral("convert"),
                QStringList{source} + c.options +
                    QStringList{c.output.contains(QLatin1Char(':')) ? c.output : in});
        const QString reference = dir.file(QStringLiteral("reference.png"));
        runTool(QStringLiteral("convert"), {in, reference});
        const QImage shown = QImage(reference).convertToFormat(QImage::Format_RGB32);
        const QString out = dir.file(QStringLiteral("out.tif"));
        const int exitCode = convert(in, out).exitCode;
        EXPECT_EQ(exitCode, 0) << c.name << ": "
                               << reportReason(QStringLiteral("T1")).toStdString();
        if (exitCode != 0) continue;
        const QImage image = readTiffPage(out).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(image.size(), shown.size()) << c.name;
        for (const int x : {20, 60, 100}) {
            const QColor a = image.pixelColor(x, 20), b = shown.pixelColor(x, 20);
            EXPECT_LE(std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                std::abs(a.blue() - b.blue())}),
                      2)
                << c.name << " at " << x;
        }
        const QString pdf = dir.file(QStringLiteral("out.pdf"));
        EXPECT_EQ(convert(in, pdf).exitCode, 0) << c.name;
    }
}
