/*
 * Reads TIFF pages as images or as raw Group 4 data, and writes images as TIFF pages. For reading,
 * a page's directory is selected and its tags are gathered, and these choose between plain
 * scanlines, the sample reader and libtiff's RGBA reader; orientation is dealt with after
 * decoding. For writing, the tags go in first, then the rows, then the directory that ends the
 * page. libtiff reports trouble through handlers that fill per-thread variables, from which the
 * error texts here are taken.
 */
#include "converter/tiff_io.h"

#include <tiffio.h>

#include <QFile>
#include <QFileInfo>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "converter/conversion_error.h"
#include "converter/icc.h"
#include "converter/readers.h"
#include "converter/tiff_samples.h"

namespace vpub::converter {

namespace {

// The latest libtiff error on this thread; openTiff clears it.
thread_local QString tiffMessage;
// Errors and warnings libtiff reported so far: a decoder that had to mend or skip data says so
// with a warning ("Line length mismatch", "Premature EOL") and carries on.
thread_local int tiffComplaints = 0;

// A later error replaces the text of an earlier one, and text beyond 511 bytes is cut off.
void keepTiffError(const char* module, const char* format, va_list args) {
    ++tiffComplaints;
    char buffer[512];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    tiffMessage = QString::fromLocal8Bit(buffer);
    if (module) tiffMessage = QString::fromLocal8Bit(module) + QStringLiteral(": ") + tiffMessage;
}

// Warnings are counted for decodesCleanly, but their text is not kept, so an error message never
// quotes a mere warning.
void countTiffWarning(const char*, const char*, va_list) {
    ++tiffComplaints;
}

// These handlers are global to the process, while the variables they fill belong to the thread
// that runs libtiff.
void installTiffHandlers() {
    TIFFSetErrorHandler(keepTiffError);
    TIFFSetWarningHandler(countTiffWarning);
}

TIFF* openTiff(const QString& path, const char* mode) {
    installTiffHandlers();
    // Without this, a failure to open could be explained by an error from an earlier file.
    tiffMessage.clear();
    return TIFFOpen(QFile::encodeName(path).constData(), mode);
}

// T must be exactly the type libtiff stores for the tag: TIFFGetField takes untyped arguments and
// writes through the pointer, so too narrow a T would let it write past `value`. An absent tag
// gives the fallback.
template <typename T>
T field(TIFF* tif, ttag_t tag, T fallback) {
    T value = fallback;
    return TIFFGetField(tif, tag, &value) ? value : fallback;
}

struct PageInfo {
    uint32_t width = 0, height = 0;
    uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISWHITE;
    uint16_t planar = PLANARCONFIG_CONTIG, compression = COMPRESSION_NONE;
    uint16_t fillOrder = FILLORDER_MSB2LSB;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    bool tiled = false;
    double dpiX = 0, dpiY = 0;
};

PageInfo readInfo(TIFF* tif) {
    PageInfo p;
    p.width = field<uint32_t>(tif, TIFFTAG_IMAGEWIDTH, 0);
    p.height = field<uint32_t>(tif, TIFFTAG_IMAGELENGTH, 0);
    p.bits = field<uint16_t>(tif, TIFFTAG_BITSPERSAMPLE, 1);
    p.samples = field<uint16_t>(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    p.photometric = field<uint16_t>(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    p.planar = field<uint16_t>(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    p.compression = field<uint16_t>(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    p.fillOrder = field<uint16_t>(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    p.orientation = field<uint16_t>(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    p.tiled = TIFFIsTiled(tif);
    const uint16_t unit = field<uint16_t>(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // Converts to dots per inch: 118.11 per centimetre times 2.54 is 300. Any other unit gives 0,
    // which SourcePage takes as no resolution.
    const double perInch = unit == RESUNIT_CENTIMETER ? 2.54 : unit == RESUNIT_INCH ? 1.0 : 0.0;
    const float xres = field<float>(tif, TIFFTAG_XRESOLUTION, 0.0f);
    const float yres = field<float>(tif, TIFFTAG_YRESOLUTION, xres);
    p.dpiX = xres * perInch;
    p.dpiY = yres * perInch;
    return p;
}

// What the Orientation tag asks for: the stored pixels mirrored left to right first (or not),
// then turned clockwise. Values outside 1 to 8 count as 1.
struct Upright {
    bool mirror = false;
    int turn = 0;
};

Upright upright(uint16_t orientation) {
    switch (orientation) {
        case ORIENTATION_TOPRIGHT:
            return {true, 0};
        case ORIENTATION_BOTRIGHT:
            return {false, 180};
        case ORIENTATION_BOTLEFT:
            // A flip from top to bottom equals a left-to-right mirroring followed by a half turn.
            return {true, 180};
        case ORIENTATION_LEFTTOP:  // rows are columns: the pixels transposed
            // On a page W pixels wide, mirroring takes pixel (x, y) to (W-1-x, y), and the 270
            // degree turn takes that to (y, x).
            return {true, 270};
        case ORIENTATION_RIGHTTOP:
            return {false, 90};
        case ORIENTATION_RIGHTBOT:
            return {true, 90};
        case ORIENTATION_LEFTBOT:
            return {false, 270};
        default:
            return {};
    }
}

bool isBilevel(const PageInfo& p) {
    return p.bits == 1 && p.samples == 1 &&
           (p.photometric == PHOTOMETRIC_MINISWHITE || p.photometric == PHOTOMETRIC_MINISBLACK);
}

// The layouts that scanlines can fill directly; anything else goes through libtiff's RGBA
// reader, which knows every photometric kind and tiles.
QImage::Format scanlineFormat(const PageInfo& p) {
    // With separate planes a scanline holds one sample of each pixel, not whole pixels. For a
    // single sample the two arrangements are the same, so the planar tag is not checked then.
    if (p.tiled || (p.samples > 1 && p.planar != PLANARCONFIG_CONTIG))
        return QImage::Format_Invalid;
    if (isBilevel(p)) return QImage::Format_Mono;
    if (p.bits != 8) return QImage::Format_Invalid;
    if (p.samples == 1 &&
        (p.photometric == PHOTOMETRIC_MINISBLACK || p.photometric == PHOTOMETRIC_MINISWHITE))
        return QImage::Format_Grayscale8;
    if (p.samples == 1 && p.photometric == PHOTOMETRIC_PALETTE) return QImage::Format_Indexed8;
    if (p.samples == 3 && p.photometric == PHOTOMETRIC_RGB) return QImage::Format_RGB888;
    return QImage::Format_Invalid;
}

void setColourTable(TIFF* tif, const PageInfo& p, QImage& image) {
    if (image.format() == QImage::Format_Mono) {
        const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
        // The stored bits stay as they are and the table gives them their meaning. Consumers must
        // therefore ask monoZeroIsBlack instead of assuming that 0 is black.
        image.setColorTable(p.photometric == PHOTOMETRIC_MINISWHITE ? QList<QRgb>{white, black}
                                                                    : QList<QRgb>{black, white});
    } else if (image.format() == QImage::Format_Indexed8) {
        uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        QList<QRgb> table(256, qRgb(0, 0, 0));
        // The map holds 16-bit values, so the high byte is taken: 0xFFFF becomes 255. Only 8-bit
        // palette pages get here, hence 256 entries. Without a map the table stays black.
        if (TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b))
            for (int i = 0; i < 256; ++i) table[i] = qRgb(r[i] >> 8, g[i] >> 8, b[i] >> 8);
        image.setColorTable(table);
    }
}

// One libtiff handle serves all the pages, and its tag and row calls work on the current
// directory. page and encodedPage therefore both start with select, and can be called in any
// order.
class TiffSource : public PageSource {
public:
    explicit TiffSource(const QString& path) : path_(path), tif_(openTiff(path, "r")) {
        if (!tif_)
            throw ConversionError(
                QStringLiteral("Cannot read input file %1: %2").arg(path, lastTiffMessage()));
        pages_ = TIFFNumberOfDirectories(tif_);
    }
    ~TiffSource() override { TIFFClose(tif_); }

    int pageCount() const override { return pages_; }

    SourcePage page(int index) override {
        select(index);
        const PageInfo info = readInfo(tif_);
        SourcePage out;
        out.dpiX = info.dpiX;
        out.dpiY = info.dpiY;
        out.lossy = info.compression == COMPRESSION_JPEG || info.compression == COMPRESSION_OJPEG;
        const QImage::Format format = scanlineFormat(info);
        if (format != QImage::Format_Invalid)
            out.image = readScanlines(info, format, index);
        else if (readsSamples(tif_))
            out.image = readSampleImage(info, index);
        else
            out.image = readRgba(info, index);
        out.iccProfile = iccProfile(info);
        const Upright how = upright(info.orientation);
        // Only the mirroring is done on the pixels here. The turn is handed on in `turn`, and the
        // resolution still belongs to the stored, unturned pixels.
        if (how.mirror) out.image = out.image.mirrored(true, false);
        out.turn = how.turn;
        return out;
    }

    // G4 data goes into a PDF unchanged only when the PDF filter's parameters describe it
    // exactly: one strip (G4 strips each start afresh and cannot be joined), the usual bit
    // order, no uncompressed mode, and every row decoding to exactly the page's width. Data
    // that libtiff decodes only with complaints (rows coded wider than the page, rows missing)
    // is decoded and stored anew instead, as PDF readers stop at the first such row.
    std::optional<EncodedImage> encodedPage(int index) override {
        select(index);
        const PageInfo info = readInfo(tif_);
        const Upright how = upright(info.orientation);
        if (how.mirror || info.compression != COMPRESSION_CCITTFAX4 || !isBilevel(info) ||
            info.tiled || info.fillOrder != FILLORDER_MSB2LSB || TIFFNumberOfStrips(tif_) != 1 ||
            (field<uint32_t>(tif_, TIFFTAG_GROUP4OPTIONS, 0) & GROUP4OPT_UNCOMPRESSED) != 0)
            return std::nullopt;
        // Decodes the whole page once, so it comes after the cheap tag checks.
        if (!decodesCleanly(info)) return std::nullopt;
        uint64_t* counts = nullptr;
        if (!TIFFGetField(tif_, TIFFTAG_STRIPBYTECOUNTS, &counts) || !counts) return std::nullopt;
        // The byte count comes from the file: a damaged one may claim more than the whole file
        // holds. Such a strip is left to the decoder, which reports what it cannot read.
        if (counts[0] == 0 || counts[0] > uint64_t(QFileInfo(path_).size())) return std::nullopt;
        EncodedImage out;
        out.data.resize(qsizetype(counts[0]));
        // Fetches the strip still compressed; the buffer was sized to the same count that is
        // passed as the limit.
        if (TIFFReadRawStrip(tif_, 0, out.data.data(), tmsize_t(counts[0])) < 0)
            throw pageError(index);
        out.width = int(info.width);
        out.height = int(info.height);
        // Group 4 codes runs of white and black, and its white runs stand for pixel value 0. Where
        // 0 means black, those runs must show black, so the decoded picture has to be inverted.
        out.invert = info.photometric == PHOTOMETRIC_MINISBLACK;
        out.dpiX = info.dpiX;
        out.dpiY = info.dpiY;
        out.turn = how.turn;
        return out;
    }

private:
    ConversionError pageError(int index) const {
        return ConversionError(QStringLiteral("Cannot read page %1 of input file %2: %3")
                                   .arg(index + 1)
                                   .arg(path_, lastTiffMessage()));
    }

    void select(int index) {
        if (!TIFFSetDirectory(tif_, tdir_t(index))) throw pageError(index);
    }

    // Reads all rows in order and throws the pixels away. A failed row returns false at once; a
    // row that libtiff mended shows as a raised count, say from 3 to 4. A page without rows would
    // raise nothing, so it is refused first.
    bool decodesCleanly(const PageInfo& info) {
        const tmsize_t size = TIFFScanlineSize(tif_);
        if (size <= 0 || info.height == 0) return false;
        QByteArray row(qsizetype(size), Qt::Uninitialized);
        const int before = tiffComplaints;
        for (uint32_t y = 0; y < info.height; ++y)
            if (TIFFReadScanline(tif_, row.data(), y, 0) < 0) return false;
        return tiffComplaints == before;
    }

    QImage newImage(const PageInfo& info, QImage::Format format, int index) const {
        // The upper limit, 134217727, keeps both sides within int for the casts below.
        if (info.width == 0 || info.height == 0 || info.width > 0x7FFFFFF ||
            info.height > 0x7FFFFFF)
            throw pageError(index);
        QImage image(int(info.width), int(info.height), format);
        if (image.isNull())
            throw ConversionError(QStringLiteral("Not enough memory for page %1 of %2 (%3 x %4)")
                                      .arg(index + 1)
                                      .arg(path_)
                                      .arg(info.width)
                                      .arg(info.height));
        return image;
    }

    QImage readScanlines(const PageInfo& info, QImage::Format format, int index) {
        QImage image = newImage(info, format, index);
        setColourTable(tif_, info, image);
        // Rows are decoded straight into the image. QImage pads each line to a multiple of four
        // bytes, so the packed TIFF row fits: 10 pixels of 1 bit take 2 bytes of a 4-byte line.
        for (uint32_t y = 0; y < info.height; ++y)
            if (TIFFReadScanline(tif_, image.scanLine(int(y)), y, 0) < 0) throw pageError(index);
        // An 8-bit grey image has no colour table that could reverse its meaning, so the values
        // themselves are flipped: a stored 0 becomes 255.
        if (format == QImage::Format_Grayscale8 && info.photometric == PHOTOMETRIC_MINISWHITE)
            image.invertPixels();
        return image;
    }

    QImage readSampleImage(const PageInfo& info, int index) {
        QImage image = newImage(info, sampleImageFormat(tif_), index);
        if (!readSamples(tif_, image)) throw pageError(index);
        return image;
    }

    // Lab pages become sRGB: a profile of theirs no longer describes them.
    QByteArray iccProfile(const PageInfo& info) const {
        uint32_t size = 0;
        void* data = nullptr;
        if (info.photometric == PHOTOMETRIC_CIELAB || info.photometric == PHOTOMETRIC_ICCLAB ||
            !TIFFGetField(tif_, TIFFTAG_ICCPROFILE, &size, &data) || !data)
            return {};
        // The data belongs to libtiff and goes with the directory, so a copy is returned.
        return QByteArray(static_cast<const char*>(data), qsizetype(size));
    }

    QImage readRgba(const PageInfo& info, int index) {
        char reason[1024] = "";
        // libtiff puts the cause into `reason` here instead of calling the error handler, so
        // pageError would not show it.
        if (!TIFFRGBAImageOK(tif_, reason))
            throw ConversionError(QStringLiteral("Cannot read page %1 of input file %2: %3")
                                      .arg(index + 1)
                                      .arg(path_, QString::fromLocal8Bit(reason)));
        // libtiff's packed pixels have red in the low byte: in memory that is RGBA8888.
        QImage image = newImage(info, QImage::Format_RGBA8888, index);
        TIFFRGBAImage reader;
        if (!TIFFRGBAImageBegin(&reader, tif_, 0, reason))
            throw ConversionError(QStringLiteral("Cannot read page %1 of input file %2: %3")
                                      .arg(index + 1)
                                      .arg(path_, QString::fromLocal8Bit(reason)));
        // The rows as stored: the Orientation tag is applied afterwards, for every reader alike
        // (libtiff's own handling knows only the flips, not the turns).
        reader.req_orientation = ORIENTATION_TOPLEFT;
        // Begin fills this from the tag, so it is overwritten only after Begin. With both
        // orientations equal, libtiff does not flip the rows, and page does not correct them
        // twice.
        reader.orientation = ORIENTATION_TOPLEFT;
        const int ok = TIFFRGBAImageGet(&reader, reinterpret_cast<uint32_t*>(image.bits()),
                                        info.width, info.height);
        // Comes before the check, so that the reader's buffers are freed on failure too.
        TIFFRGBAImageEnd(&reader);
        if (!ok) throw pageError(index);
        return image;
    }

    QString path_;
    TIFF* tif_ = nullptr;
    int pages_ = 0;
};

// Expects an image that toWriterFormat has already brought to one of its three formats; anything
// else would be labelled as 8-bit grey.
void setPageTags(TIFF* tif, const SourcePage& page, int pageNumber, int pageCount) {
    const QImage& image = page.image;
    const bool mono = image.format() == QImage::Format_Mono;
    const bool rgb = image.format() == QImage::Format_RGB888;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(image.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(image.height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(mono ? 1 : 8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(rgb ? 3 : 1));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The 1-bit choice is tied to addPage, which inverts rows where 0 is black; change both
    // together.
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                 mono  ? PHOTOMETRIC_MINISWHITE
                 : rgb ? PHOTOMETRIC_RGB
                       : PHOTOMETRIC_MINISBLACK);
    if (mono) {
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
        // The whole page forms one strip, which encodedPage requires for passing G4 data on
        // undecoded.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(image.height()));
    } else {
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        // The predictor tag belongs to the LZW codec, so libtiff knows it only once the
        // compression is set. The default strip size below is worked out from the row size, so
        // width, bits and samples must be set before it.
        TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    }
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(page.dpiX));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(page.dpiY));
    TIFFSetField(tif, TIFFTAG_SOFTWARE, "zuzavizar");
    // A profile is kept only if its component count fits the pixels: an RGB profile on a page
    // turned grey is dropped.
    if (!mono && iccComponents(page.iccProfile) == (rgb ? 3 : 1))
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(page.iccProfile.size()),
                     page.iccProfile.constData());
    if (pageCount > 1) {
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, uint16_t(pageNumber), uint16_t(pageCount));
    }
}

}  // namespace

QString lastTiffMessage() {
    return tiffMessage.isEmpty() ? QStringLiteral("not a readable TIFF file") : tiffMessage;
}

std::unique_ptr<PageSource> openTiffSource(const QString& path) {
    return std::make_unique<TiffSource>(path);
}

TiffWriter::TiffWriter(const QString& path) : path_(path), tif_(openTiff(path, "w")) {
    if (!tif_)
        throw ConversionError(
            QStringLiteral("Cannot write output file %1: %2").arg(path, lastTiffMessage()));
}

TiffWriter::~TiffWriter() {
    // Closes the file when close was not called, for instance after addPage threw.
    if (tif_) TIFFClose(tif_);
}

void TiffWriter::addPage(const SourcePage& page, int pageNumber, int pageCount) {
    SourcePage ready = page;
    // 0 keeps the kind of image and changes only the layout, for example RGB32 to RGB888.
    ready.image = toWriterFormat(page.image, 0);
    const QImage& image = ready.image;
    setPageTags(tif_, ready, pageNumber, pageCount);
    // G4 pages are written with 0 as white; a copy of each row keeps the image untouched by
    // libtiff, which may change the buffer it is given.
    const bool invert = image.format() == QImage::Format_Mono && monoZeroIsBlack(image);
    // The bytes that hold pixels, without QImage's line padding: 10 pixels take (10 + 7) / 8 = 2
    // bytes at 1 bit and (240 + 7) / 8 = 30 at 24 bits. Widening first keeps the product from
    // overflowing int.
    const qsizetype rowBytes = (qsizetype(image.width()) * image.depth() + 7) / 8;
    QByteArray row(rowBytes, '\0');
    for (int y = 0; y < image.height(); ++y) {
        std::memcpy(row.data(), image.constScanLine(y), size_t(rowBytes));
        if (invert)
            for (char& c : row) c = char(~c);
        if (TIFFWriteScanline(tif_, row.data(), uint32_t(y), 0) < 0)
            throw ConversionError(
                QStringLiteral("Cannot write output file %1: %2").arg(path_, lastTiffMessage()));
    }
    // Ends this page and starts an empty directory, so the next addPage has to set all its tags
    // again.
    if (!TIFFWriteDirectory(tif_))
        throw ConversionError(
            QStringLiteral("Cannot write output file %1: %2").arg(path_, lastTiffMessage()));
}

void TiffWriter::close() {
    TIFF* tif = tif_;
    // Cleared before closing, so that the destructor does not close the handle a second time.
    tif_ = nullptr;
    TIFFClose(tif);
}

}  // namespace vpub::converter
