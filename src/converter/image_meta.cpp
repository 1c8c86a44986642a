/*
 * Reads resolution, orientation and colour profile from the headers of JPEG, PNG and BMP bytes
 * without decoding pixels. JPEG lookups share one walk over the marker segments and PNG lookups
 * one chunk search; both hand out views into the caller's bytes, which must outlive them. EXIF
 * data of either format goes through the same bounds-checked TIFF reader. A piece that is missing
 * or fails its checks comes back as a zero density, orientation 1 or an empty profile.
 */
#include "converter/image_meta.h"

#include <libdeflate.h>

#include <QMap>
#include <memory>
#include <optional>

namespace vpub::converter {

namespace {

// The marker segments before the image data, as (marker, body) pairs; the walk stops at the
// start of the scan or at the first damaged segment.
template <typename Visit>
void forEachSegment(const QByteArray& bytes, Visit visit) {
    if (!bytes.startsWith("\xFF\xD8")) return;
    qsizetype at = 2;
    while (at + 4 <= bytes.size() && uchar(bytes[at]) == 0xFF) {
        const uchar marker = uchar(bytes[at + 1]);
        if (marker == 0xDA || marker == 0xD9) return;
        // The length counts its own two bytes but not the marker's two: a length of 16 means a
        // body of 14 bytes and the next marker 18 bytes after this one.
        const int length = (uchar(bytes[at + 2]) << 8) | uchar(bytes[at + 3]);
        // A length below 2 would give the body a negative size, and one past the end would slice
        // outside the bytes.
        if (length < 2 || at + 2 + length > bytes.size()) return;
        visit(marker, QByteArrayView(bytes).sliced(at + 4, length - 2));
        at += 2 + length;
    }
}

// Reads the numbers of a TIFF structure (the body of an EXIF segment) in its byte order.
class TiffData {
public:
    // Any start but "MM" is read as little-endian, so callers must check for "II" or "MM"
    // themselves.
    explicit TiffData(QByteArrayView data) : d_(data), big_(data.startsWith("MM")) {}

    std::optional<quint32> u16(qsizetype at) const { return number(at, 2); }
    std::optional<quint32> u32(qsizetype at) const { return number(at, 4); }

private:
    // Callers follow offsets taken from the file, so the range is checked here on every read;
    // nullopt lets them fall back to a default. The loop takes the most significant byte first in
    // either order: 2A 00 after "II" is read from its end and gives 42.
    std::optional<quint32> number(qsizetype at, int size) const {
        if (at < 0 || at + size > d_.size()) return std::nullopt;
        quint32 v = 0;
        for (int i = 0; i < size; ++i) {
            const quint32 byte = uchar(d_[at + (big_ ? i : size - 1 - i)]);
            v = (v << 8) | byte;
        }
        return v;
    }

    QByteArrayView d_;
    bool big_;
};

Density exifDensity(QByteArrayView body) {
    if (!body.startsWith(QByteArrayView("Exif\0\0", 6))) return {};
    // Offsets in the structure count from its byte order mark, so the six header bytes must go
    // first.
    const QByteArrayView tiff = body.sliced(6);
    const TiffData t(tiff);
    if (!(tiff.startsWith("II") || tiff.startsWith("MM")) || t.u16(2) != 42u) return {};
    const qsizetype ifd = t.u32(4).value_or(0);
    const quint32 count = t.u16(ifd).value_or(0);
    double x = 0, y = 0, perInch = 1;  // the unit is inches unless the file says otherwise
    for (quint32 i = 0; i < count; ++i) {
        // A directory is a two-byte count followed by 12-byte entries: with the directory at 8,
        // entry 1 starts at 8 + 2 + 12 = 22. In an entry the tag is at 0, the type at 2 and the
        // value, or its offset, at 8.
        const qsizetype entry = ifd + 2 + 12 * qsizetype(i);
        const quint32 tag = t.u16(entry).value_or(0);
        const quint32 type = t.u16(entry + 2).value_or(0);
        if ((tag == 0x011A || tag == 0x011B) && type == 5) {  // RATIONAL, stored elsewhere
            const qsizetype at = t.u32(entry + 8).value_or(0);
            const quint32 numerator = t.u32(at).value_or(0),
                          denominator = t.u32(at + 4).value_or(0);
            const double value = denominator ? double(numerator) / denominator : 0;
            (tag == 0x011A ? x : y) = value;
        } else if (tag == 0x0128 && type == 3) {
            const quint32 unit = t.u16(entry + 8).value_or(2);
            // Unit 3 is the centimetre, so 40 becomes 101.6 dpi; units other than 2 and 3 make
            // both densities 0. The factor is applied after the loop, so the entries may come in
            // any order.
            perInch = unit == 3 ? 2.54 : unit == 2 ? 1 : 0;
        }
    }
    // With only a horizontal resolution the pixels are taken as square.
    if (y == 0) y = x;
    return {x * perInch, y * perInch};
}

// IFD0's Orientation (1 to 8) of a TIFF structure; 1 when it names none or another value.
int tiffOrientation(QByteArrayView tiff) {
    const TiffData t(tiff);
    if (!(tiff.startsWith("II") || tiff.startsWith("MM")) || t.u16(2) != 42u) return 1;
    const qsizetype ifd = t.u32(4).value_or(0);
    const quint32 count = t.u16(ifd).value_or(0);
    for (quint32 i = 0; i < count; ++i) {
        const qsizetype entry = ifd + 2 + 12 * qsizetype(i);
        if (t.u16(entry) == 0x0112u && t.u16(entry + 2) == 3u) {  // SHORT, stored in the entry
            const quint32 value = t.u16(entry + 8).value_or(1);
            return value >= 1 && value <= 8 ? int(value) : 1;
        }
    }
    return 1;
}

quint32 bigEndian32(QByteArrayView b, qsizetype at) {
    return (quint32(uchar(b[at])) << 24) | (quint32(uchar(b[at + 1])) << 16) |
           (quint32(uchar(b[at + 2])) << 8) | quint32(uchar(b[at + 3]));
}

// zlib data of unknown inflated size, up to `limit` bytes.
QByteArray inflate(QByteArrayView data, qsizetype limit) {
    const std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> d(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!d) return {};
    // Each try starts the data afresh with four times the room. For a limit of 16 MiB the sizes
    // are 64 KiB, 256 KiB, 1 MiB, 4 MiB and 16 MiB; larger output ends as an empty result.
    for (qsizetype size = 64 * 1024; size <= limit; size *= 4) {
        QByteArray out(size, Qt::Uninitialized);
        size_t got = 0;
        const libdeflate_result r = libdeflate_zlib_decompress(
            d.get(), data.data(), size_t(data.size()), out.data(), size_t(out.size()), &got);
        if (r == LIBDEFLATE_SUCCESS) return out.left(qsizetype(got));
        // Only a lack of space is cured by a bigger buffer; other errors would just repeat.
        if (r != LIBDEFLATE_INSUFFICIENT_SPACE) return {};
    }
    return {};
}

}  // namespace

Density jpegDensity(const QByteArray& bytes) {
    Density jfif, exif;
    forEachSegment(bytes, [&](uchar marker, QByteArrayView body) {
        // The unit is at 7 and the two big-endian densities at 8 and 10, hence the 12 bytes. Unit
        // 0 gives an aspect ratio only, so its factor of 0 leaves the answer to the EXIF data.
        if (marker == 0xE0 && body.size() >= 12 && body.startsWith(QByteArrayView("JFIF\0", 5))) {
            const int units = uchar(body[7]);
            const double perInch = units == 1 ? 1.0 : units == 2 ? 2.54 : 0.0;
            jfif.dpiX = ((uchar(body[8]) << 8) | uchar(body[9])) * perInch;
            jfif.dpiY = ((uchar(body[10]) << 8) | uchar(body[11])) * perInch;
        } else if (marker == 0xE1 && exif.dpiX == 0) {
            exif = exifDensity(body);
        }
    });
    return jfif.dpiX > 0 && jfif.dpiY > 0 ? jfif : exif;
}

namespace {

// The body of the first PNG chunk of that type before the image data (or anywhere in `bytes`
// when `pastImageData`).
std::optional<QByteArrayView> pngChunk(const QByteArray& bytes, const char* wanted,
                                       bool pastImageData = false) {
    if (!bytes.startsWith("\x89PNG\r\n\x1a\n")) return std::nullopt;
    for (qsizetype at = 8; at + 8 <= bytes.size();) {
        const quint32 length = bigEndian32(bytes, at);
        const QByteArray type = bytes.mid(at + 4, 4);
        // The chunk's data and checksum must lie within the bytes (a file cut off in a chunk's
        // header leaves fewer than 12 bytes for them).
        const qsizetype room = bytes.size() - at - 12;
        // The sign is tested first because a negative room cast to unsigned would look huge and
        // let any length pass.
        if (room < 0 || length > quint64(room) || (type == "IDAT" && !pastImageData))
            return std::nullopt;
        if (type == wanted) return QByteArrayView(bytes).sliced(at + 8, length);
        // The length covers the data only; length, type and checksum add 12 bytes. A 13-byte IHDR
        // at 8 puts the next chunk at 33.
        at += 12 + qsizetype(length);
    }
    return std::nullopt;
}

quint32 littleEndian32(const QByteArray& b, qsizetype at) {
    return quint32(uchar(b[at])) | (quint32(uchar(b[at + 1])) << 8) |
           (quint32(uchar(b[at + 2])) << 16) | (quint32(uchar(b[at + 3])) << 24);
}

}  // namespace

Density pngDensity(const QByteArray& bytes) {
    const auto body = pngChunk(bytes, "pHYs");
    if (!body || body->size() < 9 || (*body)[8] != 1) return {};
    // An inch is 0.0254 metres: 2835 pixels per metre give about 72 dpi.
    return {bigEndian32(*body, 0) * 0.0254, bigEndian32(*body, 4) * 0.0254};
}

int pngOrientation(const QByteArray& bytes) {
    // Most writers put the chunk before the image data; some put it after small images.
    const auto body = pngChunk(bytes, "eXIf", true);
    if (!body) return 1;
    const QByteArrayView exifHeader("Exif\0\0", 6);
    // Both forms are accepted: the bare TIFF structure and one behind the six-byte header that
    // JPEG uses.
    return tiffOrientation(body->startsWith(exifHeader) ? body->sliced(6) : *body);
}

Density bmpDensity(const QByteArray& bytes) {
    // The info header starts at 14 with its own size; one below 40 bytes has no resolution fields.
    // The second field ends at 46.
    if (!bytes.startsWith("BM") || bytes.size() < 46 || littleEndian32(bytes, 14) < 40) return {};
    const qint32 x = qint32(littleEndian32(bytes, 38)), y = qint32(littleEndian32(bytes, 42));
    return x > 0 && y > 0 ? Density{x * 0.0254, y * 0.0254} : Density{};
}

QByteArray jpegIccProfile(const QByteArray& bytes) {
    const QByteArrayView marker("ICC_PROFILE\0", 12);
    // Sorted by part number, so the segments may come in any order; a repeated number replaces the
    // earlier part.
    QMap<int, QByteArray> parts;
    int count = 0;
    forEachSegment(bytes, [&](uchar segment, QByteArrayView body) {
        if (segment != 0xE2 || body.size() < 14 || !body.startsWith(marker)) return;
        count = uchar(body[13]);
        parts.insert(uchar(body[12]), body.sliced(14).toByteArray());
    });
    // As many distinct numbers as the count, running from 1 to the count, leave no gap: parts 1
    // and 3 of 3 fail on the size.
    if (count == 0 || parts.size() != count || parts.firstKey() != 1 || parts.lastKey() != count)
        return {};
    QByteArray profile;
    for (const QByteArray& part : parts) profile += part;
    return profile;
}

QByteArray pngIccProfile(const QByteArray& bytes) {
    const auto body = pngChunk(bytes, "iCCP");
    if (!body) return {};
    const qsizetype name = body->indexOf('\0');
    // After the name's zero byte comes the compression method, where 0 means zlib, then the
    // compressed profile.
    if (name < 0 || name + 2 > body->size() || (*body)[name + 1] != 0) return {};
    return inflate(body->sliced(name + 2), 16 * 1024 * 1024);
}

}  // namespace vpub::converter
