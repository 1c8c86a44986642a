// TIFF pages of every layout the converter reads, and G4 strips for the take-over check.
#include <tiffio.h>

#include <QColorSpace>
#include <QDir>
#include <QFloat16>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "seeds.h"
#include "support/sample_files.h"

namespace vpub::test {

namespace {

// A page of samples written through libtiff as the file's layout asks.
struct SampleTiff {
    // The defaults make a 16 x 12 page of 8-bit grey in three strips; each seed changes just the
    // fields that its layout needs.
    int width = 16, height = 12;
    int bits = 8, samples = 1;
    int photometric = PHOTOMETRIC_MINISBLACK;
    int format = SAMPLEFORMAT_UINT;
    int compression = COMPRESSION_NONE;
    bool planes = false;
    // Above 0, this makes writeSampleDirectory write tiles and leave rowsPerStrip unused.
    int tile = 0;  // the side of square tiles; 0: strips
    int rowsPerStrip = 4;
    int extraSample = -1;                 // EXTRASAMPLE_* of the last sample; -1: none
    // Runs after the common tags, so it can also override them.
    std::function<void(TIFF*)> moreTags;  // set before the data
};

// A sample's value from 0 to 1: bands across and down, so that every sample changes.
double valueAt(int x, int y, int sample, const SampleTiff& s) {
    // The remainder runs from 0 to 16, so both 0 and 1 are reached. On a 16 x 12 page, x 5 and y 6
    // give 5 + 4 = 9, or 0.5625, in sample 0 and 12, or 0.75, in sample 1.
    return ((x * 16 / s.width + y * 8 / s.height + sample * 3) % 17) / 16.0;
}

// Appends one sample in the form libtiff takes it: widths of whole bytes in the machine's
// order, other widths packed from the highest bit down.
void putSample(std::vector<uchar>& out, qsizetype& bit, double v, const SampleTiff& s) {
    // Copies whole bytes and moves the bit count along with them, so the count always tells how
    // much of the row is filled.
    auto bytes = [&](const void* p, size_t n) {
        const auto* b = static_cast<const uchar*>(p);
        out.insert(out.end(), b, b + n);
        bit += qsizetype(n) * 8;
    };
    if (s.format == SAMPLEFORMAT_IEEEFP) {
        // Values run from -0.5 to 1.5, the same range that the 32-bit float seed declares in its
        // tags.
        const double scaled = v * 2 - 0.5;  // a range wider than 0 to 1
        if (s.bits == 16) {
            const qfloat16 h{float(scaled)};
            return bytes(&h, 2);
        }
        if (s.bits == 32) {
            const float f = float(scaled);
            return bytes(&f, 4);
        }
        // A float width other than 16 or 32 ends up here and takes eight bytes, so bits has to be
        // 64 for it.
        return bytes(&scaled, 8);
    }
    // The highest unsigned value: 4095 for 12 bits, where 0.5625 becomes 2303.
    const double top = std::ldexp(1.0, s.bits) - 1;
    quint64 raw = quint64(std::lround(v * top));
    // Signed samples are centred on zero, so 0.5 is stored as 0. For 16 bits, 0 gives -32767.5,
    // which rounds away from zero to -32768.
    if (s.format == SAMPLEFORMAT_INT) raw = quint64(std::llround((v - 0.5) * top));
    if (s.bits == 8) return bytes(&raw, 1);
    if (s.bits == 16) {
        const auto w = quint16(raw);
        return bytes(&w, 2);
    }
    if (s.bits == 32) {
        const auto w = quint32(raw);
        return bytes(&w, 4);
    }
    // A new zero byte starts whenever the bit count reaches a multiple of 8. With 12 bits, the
    // first sample fills byte 0 and the upper half of byte 1, and the next one goes on in the
    // lower half. The caller must therefore pass the same count for a whole row.
    for (int b = s.bits - 1; b >= 0; --b, ++bit) {
        if ((bit & 7) == 0) out.push_back(0);
        if ((raw >> b) & 1) out.back() |= uchar(0x80 >> (bit & 7));
    }
}

// The stored data of `count` pixels from (x, y): every sample, or the one of `plane`.
std::vector<uchar> pixels(int x, int y, int count, int plane, const SampleTiff& s) {
    std::vector<uchar> out;
    // The count starts anew with each call, so every row begins on a byte boundary, as TIFF wants
    // it.
    qsizetype bit = 0;
    // Pixels past the right or bottom edge get the value 0, which fills up tiles that reach beyond
    // the page. In a 24-pixel row, the tile at x 16 has eight real pixels and eight of padding.
    for (int i = 0; i < count; ++i)
        for (int sample = 0; sample < s.samples; ++sample)
            if (plane < 0 || sample == plane)
                putSample(out, bit,
                          x + i < s.width && y < s.height ? valueAt(x + i, y, sample, s) : 0.0, s);
    return out;
}

// Writes one page and closes its directory. All tags have to be set before the first data, since
// libtiff works out row, strip and tile sizes from them.
void writeSampleDirectory(TIFF* tif, const SampleTiff& s) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(s.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(s.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(s.bits));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(s.samples));
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, uint16_t(s.format));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(s.photometric));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG,
                 uint16_t(s.planes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG));
    // The compression selects the codec, and tags that belong to a codec, such as JPEGCOLORMODE,
    // are known only from then on. It has to stay ahead of moreTags.
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(s.compression));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 150.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 150.0f);
    if (s.extraSample >= 0) {
        // Only the last sample is declared as extra, but samples must count it too: RGB with alpha
        // has 4.
        const uint16_t extra[] = {uint16_t(s.extraSample)};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
    }
    if (s.moreTags) s.moreTags(tif);
    // Separate planes take one pass over the page for each sample; interleaved samples take a
    // single pass.
    const int planes = s.planes ? s.samples : 1;
    if (s.tile > 0) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, uint32_t(s.tile));
        TIFFSetField(tif, TIFFTAG_TILELENGTH, uint32_t(s.tile));
        // One buffer serves all tiles. Nothing of an earlier tile is left in it, because pixels
        // returns full rows, padding included.
        std::vector<uchar> tile(size_t(TIFFTileSize(tif)), 0);
        for (int plane = 0; plane < planes; ++plane)
            for (int y0 = 0; y0 < s.height; y0 += s.tile)
                for (int x0 = 0; x0 < s.width; x0 += s.tile) {
                    // With separate planes this is the row of one sample, which matches what
                    // pixels returns for a single plane.
                    const size_t rowBytes = size_t(TIFFTileRowSize(tif));
                    for (int r = 0; r < s.tile; ++r) {
                        const std::vector<uchar> row =
                            pixels(x0, y0 + r, s.tile, s.planes ? plane : -1, s);
                        std::memcpy(tile.data() + r * rowBytes, row.data(),
                                    std::min(rowBytes, row.size()));
                    }
                    // libtiff finds the tile from the pixel position of its corner, so x0 and y0
                    // are not tile numbers.
                    TIFFWriteTile(tif, tile.data(), uint32_t(x0), uint32_t(y0), 0, uint16_t(plane));
                }
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(s.rowsPerStrip));
        // Each plane is written from top to bottom before the next begins, because a compressing
        // codec takes the rows of a strip in order.
        for (int plane = 0; plane < planes; ++plane)
            for (int y = 0; y < s.height; ++y) {
                std::vector<uchar> row = pixels(0, y, s.width, s.planes ? plane : -1, s);
                TIFFWriteScanline(tif, row.data(), uint32_t(y), uint16_t(plane));
            }
    }
    // This ends the page and leaves a fresh directory, so no tag carries over to the next page.
    TIFFWriteDirectory(tif);
}

// Writes the pages to path, replacing what was there, and returns the file's bytes. If the file
// can't be opened the result is empty, which main reports as a seed it cannot write.
QByteArray sampleTiff(const QString& path, const QList<SampleTiff>& pages, const char* mode = "w") {
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), mode);
    if (!tif) return {};
    for (const SampleTiff& page : pages) writeSampleDirectory(tif, page);
    // Closing comes before reading, as it writes out what libtiff still holds.
    TIFFClose(tif);
    return readWhole(path);
}

// The first strip of a TIFF file as stored.
QByteArray rawStrip(const QString& path) {
    // Reads the strip without decoding it, so the result is still G4 data. Only strip 0 is taken;
    // later strips of a page would be left out.
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif) return {};
    QByteArray strip(qsizetype(TIFFRawStripSize(tif, 0)), '\0');
    // A negative count means a failed read; the zero-filled buffer is then dropped so that it
    // can't pass for data.
    if (TIFFReadRawStrip(tif, 0, strip.data(), strip.size()) < 0) strip.clear();
    TIFFClose(tif);
    return strip;
}

// A g4_pass_through input: the page's columns and rows (each less one), the flags byte and the
// strip.
QByteArray g4Input(int columns, int rows, uchar flags, const QByteArray& strip) {
    QByteArray out;
    // Both sizes are stored less one, high byte first, so that 1 to 65536 fit in 16 bits and zero
    // can't be expressed. 64 x 48 becomes 00 3F 00 2F.
    for (const int v : {columns - 1, rows - 1}) {
        out += char((v >> 8) & 0xFF);
        out += char(v & 0xFF);
    }
    return out + char(flags) + strip;
}

}  // namespace

// The seeds hold the bytes read back, so the files in work can be overwritten from one seed to the
// next.
QList<Seed> tiffSeeds(const QString& work) {
    const QDir dir(work);
    const auto file = [&](const char* name) { return dir.filePath(QLatin1String(name)); };
    QList<Seed> seeds;
    const auto keep = [&](const char* name, const QByteArray& bytes) {
        seeds.append({"tiff_pages", QLatin1String(name), bytes});
    };

    // The sample makers' own drawings and pages.
    writeDrawing(file("drawing.tif"), QSize(64, 48));
    keep("g4-drawing", readWhole(file("drawing.tif")));
    writeTiff(file("strips.tif"), {{40, 24, 1, 200}, {24, 40, 1, 300}}, COMPRESSION_CCITTFAX4, 8);
    keep("g4-two-pages-strips-of-8-rows", readWhole(file("strips.tif")));
    writeTiffImage(file("turned.tif"), markedImage(48, 32, QImage::Format_Mono),
                   COMPRESSION_CCITTFAX4, 6);
    keep("g4-orientation-6", readWhole(file("turned.tif")));
    writeTiff(file("grey.tif"), {{24, 16, 8, 150}}, COMPRESSION_LZW);
    keep("grey-lzw", readWhole(file("grey.tif")));
    writeTiff(file("rgb.tif"), {{16, 12, 24, 100}}, COMPRESSION_PACKBITS);
    keep("rgb-packbits", readWhole(file("rgb.tif")));

    // Layouts that the sample makers do not write.
    const QString samples = file("samples.tif");
    // One description is reused for the layouts below. Setting it to {} in between brings back the
    // defaults, so that no field leaks from one seed into the next.
    SampleTiff s;
    s.bits = 12;
    keep("grey-12-bit", sampleTiff(samples, {s}));
    s = {};
    s.bits = 4;
    // The samples are the same bands as ever; only their meaning turns round, with 0 as white.
    s.photometric = PHOTOMETRIC_MINISWHITE;
    keep("grey-4-bit-min-is-white", sampleTiff(samples, {s}));
    s = {};
    s.bits = 16;
    s.format = SAMPLEFORMAT_INT;
    keep("grey-signed-16-bit", sampleTiff(samples, {s}));
    s = {};
    s.bits = 32;
    s.format = SAMPLEFORMAT_IEEEFP;
    s.moreTags = [](TIFF* tif) {
        // These tags take doubles through variable arguments, so the values must be written as
        // floating-point constants.
        TIFFSetField(tif, TIFFTAG_SMINSAMPLEVALUE, -0.5);
        TIFFSetField(tif, TIFFTAG_SMAXSAMPLEVALUE, 1.5);
    };
    keep("grey-float-32-with-range", sampleTiff(samples, {s}));
    s = {};
    s.bits = 16;
    s.samples = 3;
    s.format = SAMPLEFORMAT_IEEEFP;
    s.photometric = PHOTOMETRIC_RGB;
    keep("rgb-float-16", sampleTiff(samples, {s}));
    s = {};
    s.bits = 16;
    s.samples = 4;
    s.photometric = PHOTOMETRIC_RGB;
    s.extraSample = EXTRASAMPLE_ASSOCALPHA;
    keep("rgba-16-bit-associated-alpha", sampleTiff(samples, {s}));
    s = {};
    s.samples = 2;
    s.extraSample = EXTRASAMPLE_UNASSALPHA;
    keep("grey-alpha-unassociated", sampleTiff(samples, {s}));
    s = {};
    s.samples = 3;
    s.photometric = PHOTOMETRIC_CIELAB;
    s.moreTags = [](TIFF* tif) {
        // The array may be local, because libtiff copies the values when the tag is set.
        float white[] = {0.3127f, 0.3290f};  // D65
        TIFFSetField(tif, TIFFTAG_WHITEPOINT, white);
    };
    keep("cielab-8-bit-white-d65", sampleTiff(samples, {s}));
    s = {};
    s.bits = 16;
    s.samples = 3;
    // Here a* and b* are stored with an offset, while the 8-bit CIELAB page before holds them as
    // signed bytes.
    s.photometric = PHOTOMETRIC_ICCLAB;
    keep("icclab-16-bit", sampleTiff(samples, {s}));
    s = {};
    s.samples = 3;
    s.photometric = PHOTOMETRIC_RGB;
    // Three planes of 12 rows, four rows to a strip, make nine strips.
    s.planes = true;
    s.compression = COMPRESSION_ADOBE_DEFLATE;
    keep("rgb-planes-deflate", sampleTiff(samples, {s}));
    s = {};
    // Neither side is a multiple of 16, so the page takes 2 x 2 tiles, and all but the first are
    // partly padding.
    s.width = 24;
    s.height = 20;
    s.samples = 3;
    s.photometric = PHOTOMETRIC_RGB;
    s.tile = 16;
    s.compression = COMPRESSION_LZW;
    keep("rgb-tiles-lzw", sampleTiff(samples, {s}));
    // There is no reset here: the size, the tiles and the RGB samples of the previous seed are
    // kept. The four tiles are now written once for each of the three planes, 12 in all.
    s.bits = 16;
    s.planes = true;
    s.compression = COMPRESSION_NONE;
    keep("rgb-16-bit-tiles-in-planes", sampleTiff(samples, {s}));
    s = {};
    // The second tile has only four real columns. Its padding bits are 0, which is white in this
    // photometric.
    s.width = 20;
    s.bits = 1;
    s.photometric = PHOTOMETRIC_MINISWHITE;
    s.tile = 16;
    keep("bilevel-tiles", sampleTiff(samples, {s}));
    s = {};
    s.photometric = PHOTOMETRIC_PALETTE;
    s.moreTags = [](TIFF* tif) {
        std::vector<uint16_t> r(256), g(256), b(256);
        for (int i = 0; i < 256; ++i) {
            // The factor 257 stretches 8 bits to the full 16, as 255 * 257 = 65535. Entry 100 gets
            // red 25700, green 39835 and blue 48316, as 700 % 256 is 188. The three curves differ,
            // so swapped channels would show.
            r[i] = uint16_t(i * 257);
            g[i] = uint16_t((255 - i) * 257);
            b[i] = uint16_t((i * 7 % 256) * 257);
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
    };
    keep("palette-8-bit", sampleTiff(samples, {s}));
    s = {};
    // All four samples are inks, so no extra sample is declared.
    s.samples = 4;
    s.photometric = PHOTOMETRIC_SEPARATED;
    keep("cmyk-8-bit", sampleTiff(samples, {s}));
    s = {};
    // With chroma halved both ways, JPEG works in blocks of 16 rows, so the page is a single strip
    // of 16 instead of strips of 4.
    s.height = 16;
    s.samples = 3;
    s.photometric = PHOTOMETRIC_YCBCR;
    s.compression = COMPRESSION_JPEG;
    s.rowsPerStrip = 16;
    // Lets libtiff take the RGB rows that pixels makes and convert them to YCbCr itself; otherwise
    // it would expect subsampled YCbCr data.
    s.moreTags = [](TIFF* tif) { TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB); };
    keep("ycbcr-jpeg", sampleTiff(samples, {s}));
    s = {};
    s.samples = 3;
    s.photometric = PHOTOMETRIC_RGB;
    s.moreTags = [](TIFF* tif) {
        // The profile is gone when the lambda returns, which works because libtiff keeps its own
        // copy.
        const QByteArray profile = QColorSpace(QColorSpace::SRgb).iccProfile();
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(profile.size()), profile.constData());
    };
    keep("rgb-icc-profile", sampleTiff(samples, {s}));
    // A page with a reduced-resolution copy of itself beside it, and a page of BigTIFF.
    SampleTiff page, overview;
    page.width = 32;
    page.bits = overview.bits = 1;
    page.photometric = overview.photometric = PHOTOMETRIC_MINISWHITE;
    page.compression = overview.compression = COMPRESSION_CCITTFAX4;
    // Puts the whole page into one strip.
    page.rowsPerStrip = page.height;
    // valueAt scales its bands to the page size, so the 8 x 6 copy shows the same pattern as the
    // 32 x 12 page.
    overview.width = 8;
    overview.height = 6;
    overview.rowsPerStrip = 6;
    overview.moreTags = [](TIFF* tif) {
        // Marks the second directory as a smaller version of another image; without the tag it
        // would count as a page of its own.
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, uint32_t(FILETYPE_REDUCEDIMAGE));
    };
    keep("g4-page-and-reduced-copy", sampleTiff(samples, {page, overview}));
    // The 8 in the mode asks libtiff for BigTIFF, with 64-bit offsets.
    keep("bigtiff-g4", sampleTiff(samples, {page}, "w8"));

    // G4 strips as the take-over check gets them.
    const auto g4 = [&](const char* name, int columns, int rows, uchar flags, const QSize& data) {
        writeDrawing(file("g4.tif"), data);
        seeds.append({"g4_pass_through", QLatin1String(name),
                      g4Input(columns, rows, flags, rawStrip(file("g4.tif")))});
    };
    g4("drawing-64x48", 64, 48, 0, {64, 48});
    g4("drawing-61x20-min-is-black", 61, 20, 1, {61, 20});
    // The orientation goes in from bit 3 up, less one: 5 << 3 is 40 for orientation 6, and 1 << 3
    // is 8 for orientation 2.
    g4("drawing-orientation-6", 48, 32, 5 << 3, {48, 32});
    g4("drawing-orientation-2-mirrored", 48, 32, 1 << 3, {48, 32});
    // Only the flag differs here; the strip's bytes go in just as rawStrip read them.
    g4("drawing-bits-reversed", 40, 16, 2, {40, 16});
    // The coded rows are 64 pixels long but the page claims 60, so the runs of each row go past
    // its edge.
    g4("rows-wider-than-page", 60, 24, 0, {64, 24});
    // The page claims 96 rows and the strip codes 48, so the data stops halfway down.
    g4("data-ends-early", 64, 96, 0, {64, 48});
    return seeds;
}

}  // namespace vpub::test
