#include "converter/tiff_samples.h"

#include <tiffio.h>

#include <QFloat16>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "converter/cielab.h"

namespace vpub::converter {

namespace {

// TIFFGetFieldDefaulted is variadic and writes through the pointer unchecked, so T must be exactly
// the type libtiff uses for the tag: uint16_t for bits per sample, uint32_t for rows per strip.
template <typename T>
T field(TIFF* tif, ttag_t tag, T fallback) {
    T value = fallback;
    return TIFFGetFieldDefaulted(tif, tag, &value) ? value : fallback;
}

enum class Colour { Grey, InvertedGrey, Rgb, Lab, IccLab };
enum class Alpha { None, Associated, Unassociated };

// How a page keeps its samples.
struct Layout {
    uint32_t width = 0, height = 0;
    uint16_t bits = 0, samples = 0, format = SAMPLEFORMAT_UINT;
    bool planes = false;  // one plane per sample
    bool tiled = false;
    uint32_t tileWidth = 0, tileHeight = 0, rowsPerStrip = 0;
    Colour colour = Colour::Grey;
    int colourSamples = 1;
    Alpha alpha = Alpha::None;
    int shown = 1;  // the samples a pixel is drawn from: its colours and its alpha, if any
    float whiteX = kD50x, whiteY = kD50y;
    double floorValue = 0, ceilingValue = 1;  // the range of floating-point samples
};

// False for any other photometric kind, such as palette or CMYK, and the page is then refused.
bool colourOf(uint16_t photometric, Layout& l) {
    switch (photometric) {
        case PHOTOMETRIC_MINISBLACK:
            l.colour = Colour::Grey;
            return true;
        case PHOTOMETRIC_MINISWHITE:
            l.colour = Colour::InvertedGrey;
            return true;
        case PHOTOMETRIC_RGB:
            l.colour = Colour::Rgb;
            return true;
        case PHOTOMETRIC_CIELAB:
            l.colour = Colour::Lab;
            return true;
        case PHOTOMETRIC_ICCLAB:
            l.colour = Colour::IccLab;
            return true;
        default:
            return false;
    }
}

bool bitsReadable(const Layout& l) {
    // The page must be tagged unsigned even though CIELab's a and b are signed: signedAb works out
    // their sign from the colour kind, not from the format tag.
    if (l.colour == Colour::Lab || l.colour == Colour::IccLab)
        return l.format == SAMPLEFORMAT_UINT && (l.bits == 8 || l.bits == 16);
    if (l.format == SAMPLEFORMAT_IEEEFP) return l.bits == 16 || l.bits == 32 || l.bits == 64;
    return (l.format == SAMPLEFORMAT_UINT || l.format == SAMPLEFORMAT_INT) && l.bits >= 1 &&
           l.bits <= 32;
}

std::optional<Layout> layoutOf(TIFF* tif) {
    Layout l;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.height);
    l.bits = field<uint16_t>(tif, TIFFTAG_BITSPERSAMPLE, 1);
    l.samples = field<uint16_t>(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    l.format = field<uint16_t>(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
    l.planes =
        field<uint16_t>(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == PLANARCONFIG_SEPARATE;
    l.tiled = TIFFIsTiled(tif);
    if (l.tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &l.tileWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &l.tileHeight);
    } else {
        l.rowsPerStrip = std::min(field<uint32_t>(tif, TIFFTAG_ROWSPERSTRIP, l.height), l.height);
    }
    uint16_t photometric = 0;
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) || !colourOf(photometric, l))
        return std::nullopt;
    l.colourSamples = l.colour == Colour::Grey || l.colour == Colour::InvertedGrey ? 1 : 3;
    uint16_t extraCount = 0;
    uint16_t* extraTypes = nullptr;
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes) && extraCount > 0 &&
        l.samples > l.colourSamples) {
        if (extraTypes[0] == EXTRASAMPLE_ASSOCALPHA) l.alpha = Alpha::Associated;
        if (extraTypes[0] == EXTRASAMPLE_UNASSALPHA) l.alpha = Alpha::Unassociated;
    }
    l.shown = l.colourSamples + (l.alpha == Alpha::None ? 0 : 1);
    double value = 0;
    if (l.format == SAMPLEFORMAT_IEEEFP) {
        if (TIFFGetField(tif, TIFFTAG_SMINSAMPLEVALUE, &value)) l.floorValue = value;
        if (TIFFGetField(tif, TIFFTAG_SMAXSAMPLEVALUE, &value)) l.ceilingValue = value;
        if (!(l.ceilingValue > l.floorValue)) {
            l.floorValue = 0;
            l.ceilingValue = 1;
        }
    }
    float* white = nullptr;
    if (TIFFGetField(tif, TIFFTAG_WHITEPOINT, &white) && white) {
        l.whiteX = white[0];
        l.whiteY = white[1];
    }
    const bool shaped = l.width > 0 && l.height > 0 && l.samples >= l.colourSamples &&
                        (l.tiled ? l.tileWidth > 0 && l.tileHeight > 0 : l.rowsPerStrip > 0);
    if (!shaped || !bitsReadable(l)) return std::nullopt;
    return l;
}

template <typename T>
T stored(const uchar* row, qsizetype index) {
    T v;
    // Copied rather than cast, because a sample may start at an address that is not aligned for T.
    std::memcpy(&v, row + qsizetype(sizeof(T)) * index, sizeof(T));
    return v;
}

// Samples whose width is not a whole number of bytes, packed from the highest bit down.
quint64 packedAt(const uchar* row, qsizetype index, int bits) {
    const qsizetype first = index * bits;
    // With 12-bit samples, index 1 covers bits 12 to 23: the bytes AB CD EF hold ABC and DEF, and
    // this yields DEF. Counting starts at the row's first byte, so each row has to begin on a byte
    // boundary.
    quint64 v = 0;
    for (qsizetype bit = first; bit < first + bits; ++bit)
        v = (v << 1) | ((row[bit >> 3] >> (7 - (bit & 7))) & 1u);
    return v;
}

// One stored sample as a number. libtiff hands samples of 16, 32 and 64 bits over in the
// machine's byte order.
double sampleAt(const uchar* row, qsizetype index, const Layout& l) {
    if (l.format == SAMPLEFORMAT_IEEEFP) {
        const double v = l.bits == 16   ? double(stored<qfloat16>(row, index))
                         : l.bits == 32 ? double(stored<float>(row, index))
                                        : stored<double>(row, index);
        // std::clamp lets a NaN through, and turning it into a byte would be undefined. The floor
        // value scales to 0 instead.
        return std::isnan(v) ? l.floorValue : v;
    }
    const quint64 raw = l.bits == 8    ? row[index]
                        : l.bits == 16 ? stored<uint16_t>(row, index)
                        : l.bits == 32 ? stored<uint32_t>(row, index)
                                       : packedAt(row, index, l.bits);
    if (l.format != SAMPLEFORMAT_INT) return double(raw);
    // For 12 bits the sign bit is 0x800: raw 0xFFF becomes 0x7FF - 0x800 = -1, and raw 0x800
    // becomes 0 - 0x800 = -2048.
    const quint64 sign = quint64(1) << (l.bits - 1);
    return double(qint64(raw ^ sign) - qint64(sign));  // two's complement of `bits` bits
}

// Reads a page row by row, each row as numbers, pixel by pixel (x * shown + s), whatever the
// page's layout. Other extra samples are skipped: damaged files claim up to 65535 samples a
// pixel, which made a page of a few thousand pixels take seconds. Only the stored data of the
// current strip or row of tiles is held (of one row, for interleaved strips, which libtiff
// decodes a row at a time), and of a tile only the rows the page has: tiles may reach past the
// page's end, and damaged files have them claim billions of rows.
class SampleRows {
public:
    SampleRows(TIFF* tif, const Layout& layout)
        : tif_(tif),
          l_(layout),
          perPixel_(l_.planes ? 1 : l_.samples),
          band_(l_.tiled ? l_.tileHeight : l_.rowsPerStrip),
          tileRows_(std::min(l_.tileHeight, l_.height)),
          row_(size_t(l_.width) * l_.shown) {}

    const std::vector<double>* row(uint32_t y) {
        if (!l_.tiled && !l_.planes) return readScanline(y) ? &row_ : nullptr;
        if (!loaded_ || y < first_ || y >= first_ + band_) {
            first_ = y / band_ * band_;
            loaded_ = loadBand();
            if (!loaded_) return nullptr;
        }
        const uint32_t r = y - first_;
        const int planes = l_.planes ? l_.shown : 1;
        for (int plane = 0; plane < planes; ++plane) {
            if (!l_.tiled) {
                take(stored_[plane].data() + qsizetype(r) * rowBytes(l_.width), 0, l_.width, plane);
                continue;
            }
            const qsizetype tileBytes = rowBytes(l_.tileWidth) * tileRows_;
            for (uint32_t x0 = 0, t = 0; x0 < l_.width; x0 += l_.tileWidth, ++t)
                take(stored_[plane].data() + t * tileBytes + qsizetype(r) * rowBytes(l_.tileWidth),
                     x0, l_.tileWidth, plane);
        }
        return &row_;
    }

private:
    qsizetype rowBytes(uint32_t pixels) const {
        // Rows are padded to whole bytes: three 12-bit samples take 36 bits, hence 5 bytes.
        // Widening before the multiplication keeps wide pages from overflowing.
        return (qsizetype(pixels) * perPixel_ * l_.bits + 7) / 8;
    }

    // Copies one stored row (of `width` pixels from column x0) of a plane into the row.
    void take(const uchar* in, uint32_t x0, uint32_t width, int plane) {
        width = std::min(width, l_.width - x0);
        const int kept = l_.planes ? 1 : l_.shown;
        for (uint32_t x = 0; x < width; ++x)
            for (int s = 0; s < kept; ++s)
                row_[size_t(x0 + x) * l_.shown + size_t(l_.planes ? plane : s)] =
                    sampleAt(in, qsizetype(x) * perPixel_ + s, l_);
    }

    bool readScanline(uint32_t y) {
        scanline_.resize(size_t(std::max<tmsize_t>(TIFFScanlineSize(tif_), 0)));
        if (TIFFReadScanline(tif_, scanline_.data(), y, 0) < 0) return false;
        take(scanline_.data(), 0, l_.width, 0);
        return true;
    }

    // The stored data of every plane for the strip or row of tiles that holds row first_.
    bool loadBand() {
        const int planes = l_.planes ? l_.shown : 1;
        stored_.resize(size_t(planes));
        for (int plane = 0; plane < planes; ++plane) {
            std::vector<uchar>& data = stored_[plane];
            if (!l_.tiled) {
                data.resize(size_t(TIFFStripSize(tif_)));
                const tstrip_t strip = TIFFComputeStrip(tif_, first_, tsample_t(plane));
                if (TIFFReadEncodedStrip(tif_, strip, data.data(), tmsize_t(data.size())) < 0)
                    return false;
                continue;
            }
            // A row of tiles far wider than the page (damaged tile widths) is not read: it
            // would need that much more memory than the page's rows.
            const uint32_t across = (l_.width + l_.tileWidth - 1) / l_.tileWidth;
            const double band = double(across) * double(rowBytes(l_.tileWidth)) * tileRows_;
            if (band > std::max(64.0 * 1024 * 1024, 16.0 * double(rowBytes(l_.width)) * tileRows_))
                return false;
            const size_t tileSize = size_t(rowBytes(l_.tileWidth)) * tileRows_;
            data.resize(tileSize * across);
            for (uint32_t t = 0; t < across; ++t) {
                const ttile_t tile =
                    TIFFComputeTile(tif_, t * l_.tileWidth, first_, 0, tsample_t(plane));
                if (TIFFReadEncodedTile(tif_, tile, data.data() + t * tileSize,
                                        tmsize_t(tileSize)) < 0)
                    return false;
            }
        }
        return true;
    }

    TIFF* tif_;
    Layout l_;
    int perPixel_;
    uint32_t band_;
    uint32_t tileRows_;  // the rows of a tile that are read
    // The top row of the band in stored_; it means something only while loaded_ is true.
    uint32_t first_ = 0;
    bool loaded_ = false;
    std::vector<double> row_;
    std::vector<uchar> scanline_;
    std::vector<std::vector<uchar>> stored_;  // by plane
};

// Brings stored numbers to the range 0 to 1: integers by their width (signed ones from their
// lowest value up), floating point by the range the file names (0 to 1 when it names none).
class Scale {
public:
    // The highest unsigned value, such as 4095 for 12 bits; working in floating point avoids a
    // shift that would overflow at 32 bits or more.
    explicit Scale(const Layout& l) : max_(std::ldexp(1.0, l.bits) - 1) {
        // For 8 bits the offset is 128, so -128 maps to 0 and 127 to 255 / 255 = 1.
        if (l.format == SAMPLEFORMAT_INT) offset_ = (max_ + 1) / 2;
        if (l.format == SAMPLEFORMAT_IEEEFP) {
            // A range of -1 to 1 gives offset 1 and span 2, so a stored 0 becomes 0.5.
            offset_ = -l.floorValue;
            max_ = l.ceilingValue - l.floorValue;
        }
    }
    double operator()(double v) const { return std::clamp((v + offset_) * (1 / max_), 0.0, 1.0); }
    // CIELab's a and b are signed; ICCLab's are offset to be unsigned.
    double signedAb(double v, const Layout& l) const {
        // With 8 bits, half is 128: a stored 200 is -56 in CIELab but 72 in ICCLab. The last step
        // brings 16-bit values to the same units, so 2560 in CIELab becomes 10.
        const double half = (max_ + 1) / 2;
        const double value = l.colour == Colour::Lab ? (v >= half ? v - 2 * half : v) : v - half;
        return value * 256 / (max_ + 1);
    }

private:
    double max_;
    double offset_ = 0;
};

uchar byte(double unit) {
    // The conversion truncates, so adding 0.5 rounds to the nearest: 0.5 gives 127.5 + 0.5 = 128.
    return uchar(std::clamp(unit, 0.0, 1.0) * 255 + 0.5);
}

void writeRow(const std::vector<double>& in, const Layout& l, const LabToSrgb& lab, QImage& image,
              int y) {
    const Scale scale(l);
    uchar* out = image.scanLine(y);
    const int channels = image.depth() / 8;
    for (uint32_t x = 0; x < l.width; ++x) {
        const double* s = in.data() + size_t(x) * l.shown;
        uchar* px = out + size_t(x) * channels;
        if (l.colour == Colour::Lab || l.colour == Colour::IccLab) {
            const auto rgb =
                lab.convert(scale(s[0]) * 100, scale.signedAb(s[1], l), scale.signedAb(s[2], l));
            std::copy(rgb.begin(), rgb.end(), px);
        } else if (l.colourSamples == 3) {
            for (int c = 0; c < 3; ++c) px[c] = byte(scale(s[c]));
        } else {
            const double grey = l.colour == Colour::InvertedGrey ? 1 - scale(s[0]) : scale(s[0]);
            std::fill(px, px + std::min(channels, 3), byte(grey));
        }
        if (channels == 4) {
            px[3] = byte(scale(s[l.colourSamples]));
            // Premultiplied colours cannot exceed their alpha; damaged files have them do so.
            if (l.alpha == Alpha::Associated)
                for (int c = 0; c < 3; ++c) px[c] = std::min(px[c], px[3]);
        }
    }
}

}  // namespace

bool readsSamples(TIFF* tif) {
    return layoutOf(tif).has_value();
}

QImage::Format sampleImageFormat(TIFF* tif) {
    const std::optional<Layout> l = layoutOf(tif);
    if (!l) return QImage::Format_Invalid;
    // Alpha is tested before colour, so a grey page with alpha also gets a four-channel format.
    if (l->alpha == Alpha::Associated) return QImage::Format_RGBA8888_Premultiplied;
    if (l->alpha == Alpha::Unassociated) return QImage::Format_RGBA8888;
    return l->colourSamples == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8;
}

bool readSamples(TIFF* tif, QImage& image) {
    const std::optional<Layout> l = layoutOf(tif);
    // The sizes must match exactly, because writeRow addresses pixels by the page's width without
    // checking the image's.
    if (!l || image.width() != int(l->width) || image.height() != int(l->height)) return false;
    const LabToSrgb lab(l->whiteX, l->whiteY);
    SampleRows rows(tif, *l);
    for (uint32_t y = 0; y < l->height; ++y) {
        const std::vector<double>* row = rows.row(y);
        // The rows decoded before the failure stay in the image, so its content is partial when
        // this returns false.
        if (!row) return false;
        writeRow(*row, *l, lab, image, int(y));
    }
    return true;
}

}  // namespace vpub::converter
