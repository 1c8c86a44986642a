#include "image_meta.h"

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
        const int length = (uchar(bytes[at + 2]) << 8) | uchar(bytes[at + 3]);
        if (length < 2 || at + 2 + length > bytes.size()) return;
        visit(marker, QByteArrayView(bytes).sliced(at + 4, length - 2));
        at += 2 + length;
    }
}

// Reads the numbers of a TIFF structure (the body of an EXIF segment) in its byte order.
class TiffData {
public:
    explicit TiffData(QByteArrayView data) : d_(data), big_(data.startsWith("MM")) {}

    std::optional<quint32> u16(qsizetype at) const { return number(at, 2); }
    std::optional<quint32> u32(qsizetype at) const { return number(at, 4); }

private:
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
    const QByteArrayView tiff = body.sliced(6);
    const TiffData t(tiff);
    if (!(tiff.startsWith("II") || tiff.startsWith("MM")) || t.u16(2) != 42u) return {};
    const qsizetype ifd = t.u32(4).value_or(0);
    const quint32 count = t.u16(ifd).value_or(0);
    double x = 0, y = 0, perInch = 1;  // the unit is inches unless the file says otherwise
    for (quint32 i = 0; i < count; ++i) {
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
            perInch = unit == 3 ? 2.54 : unit == 2 ? 1 : 0;
        }
    }
    if (y == 0) y = x;
    return {x * perInch, y * perInch};
}

}  // namespace

Density jpegDensity(const QByteArray& bytes) {
    Density jfif, exif;
    forEachSegment(bytes, [&](uchar marker, QByteArrayView body) {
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

}  // namespace vpub::converter
