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
