// TIFF variants met in real files: fax data that a PDF cannot take as it is stored.
#include <tiffio.h>

#include <QFile>
#include <QtEndian>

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

namespace {

// One directory of 8-bit grey pixels (a square in the top left) with its NewSubfileType.
void addGreyDirectory(TIFF* tif, int width, int height, uint32_t subfileType) {
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, subfileType);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 100.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 100.0f);
    QByteArray row(width, char(255));
    for (int y = 0; y < height; ++y) {
        row.fill(char(255));
        if (y < height / 4) row.replace(0, width / 4, QByteArray(width / 4, '\0'));
        TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
    }
    TIFFWriteDirectory(tif);
}

}  // namespace

// Overview images in the main chain (each half the size of the one before, as map and scanner
// software write them) and a transparency mask are not pages: two pages come out of six images.
TEST_F(ConverterTest, ReducedResolutionImagesAndMasksAreNotPages) {
    const QString in = dir.file(QStringLiteral("overviews.tif"));
    TIFF* tif = TIFFOpen(QFile::encodeName(in).constData(), "w");
    ASSERT_NE(tif, nullptr);
    addGreyDirectory(tif, 400, 600, 0);
    addGreyDirectory(tif, 200, 300, FILETYPE_REDUCEDIMAGE);
    addGreyDirectory(tif, 100, 150, FILETYPE_REDUCEDIMAGE);
    addGreyDirectory(tif, 400, 600, FILETYPE_MASK);
    addGreyDirectory(tif, 300, 200, FILETYPE_PAGE);
    addGreyDirectory(tif, 150, 100, FILETYPE_PAGE | FILETYPE_REDUCEDIMAGE);
    TIFFClose(tif);

    const QString pdf = dir.file(QStringLiteral("out.pdf"));
    ASSERT_EQ(convert(in, pdf).exitCode, 0);
    ASSERT_EQ(readPdfInfo(pdf).pages, 2);
    EXPECT_EQ(readPdfInfo(pdf, 0).pageSize.toSize(), QSize(288, 432));
    EXPECT_EQ(readPdfInfo(pdf, 1).pageSize.toSize(), QSize(216, 144));
    const QString tiff = dir.file(QStringLiteral("out.tif"));
    ASSERT_EQ(convert(in, tiff).exitCode, 0);
    EXPECT_EQ(readTiffInfo(tiff).pages, 2);
    EXPECT_EQ(readTiffInfo(tiff, 1).width, 300);
}

namespace {

// Gives a tag of the first directory of a little-endian TIFF a LONG value in its place.
void setLongTag(QByteArray& tiff, quint16 tag, quint32 value) {
    uchar* data = reinterpret_cast<uchar*>(tiff.data());
    const qsizetype ifd = qFromLittleEndian<quint32>(data + 4);
    for (int i = 0; i < qFromLittleEndian<quint16>(data + ifd); ++i) {
        uchar* entry = data + ifd + 2 + 12 * i;
        if (qFromLittleEndian<quint16>(entry) != tag) continue;
        qToLittleEndian<quint16>(TIFF_LONG, entry + 2);
        qToLittleEndian<quint32>(1, entry + 4);
        qToLittleEndian<quint32>(value, entry + 8);
    }
}

}  // namespace

// A page of 32 x 12 grey pixels (a black square in its top left) in LZW tiles of 16 x 16: the
// tiles reach past the page's end, as writers store small pages; damaged files claim tiles of
// billions of rows, which are read for the page's rows only, or of billions of columns, which
// are refused instead of being allocated.
TEST_F(ConverterTest, TilesAreReadForThePagesRowsOnly) {
    const QString written = dir.file(QStringLiteral("tiles.tif"));
    TIFF* tif = TIFFOpen(QFile::encodeName(written).constData(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(32));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(12));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, uint32_t(16));
    TIFFSetField(tif, TIFFTAG_TILELENGTH, uint32_t(16));
    QByteArray tile(16 * 16, char(255));
    for (int y = 0; y < 3; ++y) tile.replace(16 * y, 8, QByteArray(8, '\0'));
    TIFFWriteTile(tif, tile.data(), 0, 0, 0, 0);
    tile.fill(char(255));
    TIFFWriteTile(tif, tile.data(), 16, 0, 0, 0);
    TIFFClose(tif);
    const QByteArray bytes = TempDir::read(written);

    struct Case {
        const char* name;
        quint16 tag;
        quint32 value;
        bool read;
    };
    const QList<Case> cases = {
        {"tiles as written", TIFFTAG_TILELENGTH, 16, true},
        {"tiles of 2^32 - 16 rows", TIFFTAG_TILELENGTH, 0xFFFFFFF0u, true},
        {"tiles of 2^31 columns", TIFFTAG_TILEWIDTH, 0x80000000u, false},
    };
    for (const Case& c : cases) {
        QByteArray tiles = bytes;
        setLongTag(tiles, c.tag, c.value);
        const QString in = dir.write(QStringLiteral("in.tif"), tiles);
        const QString out = dir.file(QStringLiteral("out.tif"));
        ASSERT_EQ(convert(in, out).exitCode == 0, c.read)
            << c.name << ": " << reportReason(QStringLiteral("T1")).toStdString();
        if (!c.read) {
            EXPECT_TRUE(
                reportReason(QStringLiteral("T1")).startsWith(QLatin1String("Cannot read page 1")))
                << c.name << ": " << reportReason(QStringLiteral("T1")).toStdString();
            continue;
        }
        const QImage page = readTiffPage(out).convertToFormat(QImage::Format_Grayscale8);
        ASSERT_EQ(page.size(), QSize(32, 12)) << c.name;
        EXPECT_EQ(qGray(page.pixel(2, 1)), 0) << c.name;
        EXPECT_EQ(qGray(page.pixel(12, 6)), 255) << c.name;
        EXPECT_EQ(qGray(page.pixel(24, 10)), 255) << c.name;
    }
}

namespace {

int tiffComplaints = 0;
void countComplaint(const char*, const char*, va_list) {
    ++tiffComplaints;
}

// The rows of a small fax page: a block, a bar, a line across and a field of dots.
QByteArray faxRows(int width, int height) {
    const int rowBytes = (width + 7) / 8;
    QByteArray rows(rowBytes * height, '\0');
    const auto set = [&](int x, int y) {
        rows[y * rowBytes + x / 8] = char(rows[y * rowBytes + x / 8] | (0x80 >> (x % 8)));
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((y >= 20 && y < 120 && x >= 20 && x < 120) ||
                (y >= 150 && y < 160 && x >= 200 && x < 390) || y == 250 ||
                (y > 170 && y < 240 && (x * 7 + y * 13) % 17 == 0))
                set(x, y);
    return rows;
}

void setFaxTags(TIFF* tif, int width, int height) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0f);
}

}  // namespace

// G4 data with a vertical-mode code that puts a change on top of the one before it (an empty
// run): libtiff reads it as an empty run without a word, PDF readers' CCITT decoders lose the
// row ("CCITTFax row is wrong length") and the rows after it. The data is made by coding a page
// with libtiff and changing one bit of its code; it is decoded and stored anew, and the PDF shows
// what libtiff shows.
TEST_F(ConverterTest, FaxDataThatStrictReadersLoseIsStoredAnew) {
    const int width = 403, height = 300;
    const QString coded = dir.file(QStringLiteral("coded.tif"));
    TIFF* tif = TIFFOpen(QFile::encodeName(coded).constData(), "w");
    ASSERT_NE(tif, nullptr);
    setFaxTags(tif, width, height);
    QByteArray rows = faxRows(width, height);
    for (int y = 0; y < height; ++y)
        TIFFWriteScanline(tif, rows.data() + y * ((width + 7) / 8), uint32_t(y), 0);
    TIFFClose(tif);
    QByteArray strip = firstStrip(coded);
    ASSERT_GT(strip.size(), 200);
    constexpr int kBit = 1423;  // a vertical-mode code that now ends on the change before it
    strip[kBit / 8] = char(strip[kBit / 8] ^ (0x80 >> (kBit % 8)));
    const QString fax = dir.file(QStringLiteral("fax.tif"));
    tif = TIFFOpen(QFile::encodeName(fax).constData(), "w");
    ASSERT_NE(tif, nullptr);
    setFaxTags(tif, width, height);
    TIFFWriteRawStrip(tif, 0, strip.data(), strip.size());
    TIFFClose(tif);

    // What makes the file: libtiff decodes every row without a complaint.
    tiffComplaints = 0;
    const TIFFErrorHandler warnings = TIFFSetWarningHandler(countComplaint);
    const TIFFErrorHandler errors = TIFFSetErrorHandler(countComplaint);
    const QImage decoded = readTiffPage(fax);
    TIFFSetWarningHandler(warnings);
    TIFFSetErrorHandler(errors);
    ASSERT_FALSE(decoded.isNull());
    ASSERT_EQ(tiffComplaints, 0);

    const QString pdf = dir.file(QStringLiteral("fax.pdf"));
    ASSERT_EQ(convert(fax, pdf).exitCode, 0);
    EXPECT_FALSE(TempDir::read(pdf).contains(strip));
    EXPECT_LT(differingPixels(renderPdfPage(pdf, 0, 300), decoded), 0.002);
}

namespace {

// A 6 x 2 RGB page with unassociated alpha (left half opaque red, right half transparent) and
// `unused` further samples of noise after the alpha, in one plane or a plane per sample.
QString writeExtraSamples(const QString& path, int unused, bool planes) {
    const int width = 6, height = 2, samples = 4 + unused;
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif) return {};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, planes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
    std::vector<uint16_t> extra(size_t(samples - 3), EXTRASAMPLE_UNSPECIFIED);
    extra[0] = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(extra.size()), extra.data());
    const auto sample = [&](int x, int y, int s) {
        if (s == 0) return x < width / 2 ? 255 : 0;
        if (s == 1 || s == 2) return 0;
        if (s == 3) return x < width / 2 ? 255 : 0;
        return (x * 37 + y * 11 + s * 7) & 0xFF;
    };
    if (planes) {
        for (int s = 0; s < samples; ++s) {
            QByteArray plane;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) plane.append(char(sample(x, y, s)));
            TIFFWriteEncodedStrip(tif, tstrip_t(s), plane.data(), plane.size());
        }
    } else {
        QByteArray pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int s = 0; s < samples; ++s) pixels.append(char(sample(x, y, s)));
        TIFFWriteEncodedStrip(tif, 0, pixels.data(), pixels.size());
    }
    TIFFClose(tif);
    return path;
}

}  // namespace

// Samples after a page's colours and alpha are left out of the picture, however many a file
// claims (damaged files claim tens of thousands a pixel) and however they are stored.
TEST_F(ConverterTest, SamplesBeyondColourAndAlphaAreLeftOut) {
    struct Case {
        const char* name;
        int unused;
        bool planes;
    };
    const QList<Case> cases = {
        {"none", 0, false},
        {"two, interleaved", 2, false},
        {"two, in planes", 2, true},
        {"65000, interleaved", 65000, false},
        {"300, in planes", 300, true},
    };
    for (const Case& c : cases) {
        const QString in =
            writeExtraSamples(dir.file(QStringLiteral("extra.tif")), c.unused, c.planes);
        ASSERT_FALSE(in.isEmpty()) << c.name;
        const QString out = dir.file(QStringLiteral("out.tif"));
        ASSERT_EQ(convert(in, out).exitCode, 0)
            << c.name << ": " << reportReason(QStringLiteral("T1")).toStdString();
        const QImage page = readTiffPage(out).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(page.size(), QSize(6, 2)) << c.name;
        for (const int y : {0, 1}) {
            EXPECT_EQ(page.pixelColor(1, y), QColor(255, 0, 0)) << c.name << " row " << y;
            EXPECT_EQ(page.pixelColor(4, y), QColor(255, 255, 255)) << c.name << " row " << y;
        }
    }
}
