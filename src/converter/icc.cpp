/*
 * Recognises usable ICC profiles by fixed offsets in their header and embeds a profile in a
 * finished JPEG. A profile that does not fit, or a JPEG that cannot take one, leaves the JPEG
 * bytes unchanged.
 */
#include "converter/icc.h"

namespace vpub::converter {

namespace {

quint32 bigEndian32(const QByteArray& b, qsizetype at) {
    return (quint32(uchar(b[at])) << 24) | (quint32(uchar(b[at + 1])) << 16) |
           (quint32(uchar(b[at + 2])) << 8) | quint32(uchar(b[at + 3]));
}

const QByteArray kIccMarker("ICC_PROFILE\0", 12);

}  // namespace

int iccComponents(const QByteArray& profile) {
    // 132 bytes are the 128-byte header and the tag count, so the reads below stay inside the
    // data. Bytes beyond the size the profile states are accepted.
    if (profile.size() < 132 || profile.mid(36, 4) != "acsp" ||
        bigEndian32(profile, 0) > quint32(profile.size()))
        return 0;
    const QByteArray deviceClass = profile.mid(12, 4);
    if (deviceClass == "link" || deviceClass == "abst" || deviceClass == "nmcl") return 0;
    const QByteArray space = profile.mid(16, 4);
    return space == "RGB " ? 3 : space == "GRAY" ? 1 : 0;
}

QByteArray withJpegIccProfile(const QByteArray& jpeg, const QByteArray& profile) {
    if (!jpeg.startsWith("\xFF\xD8") || profile.isEmpty() || jpeg.contains(kIccMarker)) return jpeg;
    constexpr qsizetype kChunk = 65519;  // a segment's 65533 bytes less the marker and numbers
    // Rounds up: 100000 bytes make two chunks, of 65519 and 34481 bytes.
    const qsizetype chunks = (profile.size() + kChunk - 1) / kChunk;
    // The number and the count of chunks are stored in one byte each.
    if (chunks > 255) return jpeg;
    QByteArray segments;
    for (qsizetype i = 0; i < chunks; ++i) {
        const QByteArray part = profile.mid(i * kChunk, kChunk);
        // The length counts its own two bytes but not FF E2; a full chunk gives 65535, the most 16
        // bits hold.
        const qsizetype length = 2 + kIccMarker.size() + 2 + part.size();
        segments += QByteArray("\xFF\xE2", 2) + char(length >> 8) + char(length & 0xFF) +
                    kIccMarker + char(i + 1) + char(chunks) + part;
    }
    // JFIF wants its segment first.
    qsizetype at = 2;
    if (jpeg.size() > 6 && uchar(jpeg[2]) == 0xFF && uchar(jpeg[3]) == 0xE0)
        at = 4 + ((uchar(jpeg[4]) << 8) | uchar(jpeg[5]));
    QByteArray out = jpeg;
    return out.insert(std::min(at, out.size()), segments);
}

}  // namespace vpub::converter
