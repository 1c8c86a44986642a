// The converter's TIFF reader on its own: directories, strips and tiles, samples of every kind,
// and the check that decides whether G4 data goes into a PDF unchanged.
#include <tiffio.h>

#include <QFile>
#include <QList>
#include <cstdlib>
#include <cstring>

#include "converter/conversion_error.h"
#include "converter/readers.h"
#include "filecheck/ccitt.h"
#include "fuzz_entries.h"
#include "scratch.h"

namespace vpub::fuzz {

namespace {

using converter::ConversionError;

constexpr int kPagesRead = 4;  // a file's later pages are read as its first ones

// True when a page of the file's first directories holds more than 2^20 pixels or 2^22 samples.
// A few bytes of compressed data can stand for a page of any size, and such pages would make
// every input take seconds; the readers' handling of large pages is not what this target
// looks for.
bool hasLargePage(const QString& path) {
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif) return true;
    bool large = false;
    for (int d = 0; d < 2 * kPagesRead && !large; ++d) {
        uint32_t width = 0, height = 0;
        uint16_t samples = 1;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
        const quint64 pixels = quint64(width) * height;
        large = pixels > (1u << 20) || pixels * samples > (1u << 22);
        if (!TIFFReadDirectory(tif)) break;
    }
    TIFFClose(tif);
    return large;
}

// A little-endian TIFF of one G4 strip holding `strip`, for the reader's take-over check.
QByteArray g4Tiff(const QByteArray& strip, quint32 columns, quint32 rows, std::uint8_t flags) {
    struct Tag {
        quint16 tag, type;
        quint32 value;
    };
    constexpr quint16 kShort = 3, kLong = 4;
    const quint32 tags = 12, dataAt = 8 + 2 + 12 * tags + 4;
    const QList<Tag> list = {
        {256, kLong, columns},
        {257, kLong, rows},
        {258, kShort, 1},                      // BitsPerSample
        {259, kShort, 4},                      // Compression: CCITT G4
        {262, kShort, quint32(flags & 1)},     // Photometric: min-is-white or min-is-black
        {266, kShort, (flags & 2) ? 2u : 1u},  // FillOrder
        {273, kLong, dataAt},                  // StripOffsets
        {274, kShort, 1u + (flags >> 3) % 8},  // Orientation
        {277, kShort, 1},                      // SamplesPerPixel
        {278, kLong, rows},                    // RowsPerStrip
        {279, kLong, quint32(strip.size())},   // StripByteCounts
        {293, kLong, (flags & 4) ? 2u : 0u},   // T6Options: uncompressed mode
    };
    QByteArray out("II*\0\x08\0\0\0", 8);
    auto add = [&out](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i) out += char((value >> (8 * i)) & 0xFF);
    };
    add(tags, 2);
    for (const Tag& t : list) {
        add(t.tag, 2);
        add(t.type, 2);
        add(1, 4);
        add(t.value, 4);
    }
    add(0, 4);  // no further directory
    return out + strip;
}

// Stops the fuzzer when G4 data that the reader would put into a PDF unchanged does not decode
// strictly (as a PDF reader does) to the pixels the page itself reads as.
void expectSamePixels(const G4Rows& strict, const QImage& page) {
    const qsizetype rowBytes = (qsizetype(page.width()) + 7) / 8;
    const uchar lastMask = uchar(0xFF << ((8 - page.width() % 8) % 8));
    bool same = strict.ok() && page.format() == QImage::Format_Mono &&
                strict.rows.size() == rowBytes * page.height();
    for (int y = 0; same && y < page.height(); ++y) {
        const uchar* read = page.constScanLine(y);
        const uchar* decoded =
            reinterpret_cast<const uchar*>(strict.rows.constData()) + y * rowBytes;
        same = std::memcmp(read, decoded, size_t(rowBytes - 1)) == 0 &&
               ((read[rowBytes - 1] ^ decoded[rowBytes - 1]) & lastMask) == 0;
    }
    if (!same) std::abort();
}

}  // namespace

// The input as a TIFF file: its pages read as a conversion reads them, and their stored data
// offered for a PDF as it is.
int tiffPages(const std::uint8_t* data, std::size_t size) {
    const QString path = scratchFile(QStringLiteral("input.tif"), bytesOf(data, size));
    std::unique_ptr<converter::PageSource> source;
    try {
        source = converter::openTiffSource(path);
    } catch (const ConversionError&) {
        return 0;  // not a TIFF file libtiff opens
    }
    const bool readPages = !hasLargePage(path);
    for (int i = 0; i < std::min(source->pageCount(), kPagesRead); ++i) {
        try {
            source->encodedPage(i);
        } catch (const ConversionError&) {
        }
        if (!readPages) continue;
        try {
            source->page(i);
        } catch (const ConversionError&) {
            // A page that cannot be read is refused with a reason.
        }
    }
    return 0;
}

// Four bytes give the page's columns and rows, the fifth the TIFF's photometric kind, bit order,
// T6 options and orientation; the rest is G4 data. It is decoded as a PDF reader's filter reads
// it, and stored as the one strip of a TIFF page, whose reader decides whether it goes into a
// PDF unchanged.
int g4PassThrough(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    const quint32 columns = 1 + ((quint32(data[0]) << 8 | data[1]) % 4096);
    const quint32 rows = 1 + ((quint32(data[2]) << 8 | data[3]) % 1024);
    const std::uint8_t flags = data[4];
    const QByteArray strip = bytesOf(data + 5, size - 5);
    const G4Rows strict = decodeG4(strip, int(columns), int(rows));
    const QString path = scratchFile(QStringLiteral("g4.tif"), g4Tiff(strip, columns, rows, flags));
    try {
        const std::unique_ptr<converter::PageSource> source = converter::openTiffSource(path);
        const std::optional<converter::EncodedImage> taken = source->encodedPage(0);
        const converter::SourcePage page = source->page(0);
        if (taken) expectSamePixels(strict, page.image);
    } catch (const ConversionError&) {
        // Data libtiff cannot decode is refused with a reason.
    }
    return 0;
}

}  // namespace vpub::fuzz
