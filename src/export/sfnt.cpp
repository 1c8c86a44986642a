#include "export/sfnt.h"

#include <algorithm>
#include <vector>

namespace vpub {

// The start is clamped first because the limit on the size depends on it, so begin_ must stay
// declared before size_. With 100 bytes, a start of 90 and a size of 20 leave a window of 10.
FontData::FontData(const QByteArray& bytes, qsizetype begin, qsizetype size)
    : bytes_(bytes),
      begin_(std::clamp<qsizetype>(begin, 0, bytes.size())),
      size_(std::clamp<qsizetype>(size, 0, bytes.size() - begin_)) {}

quint32 FontData::u8(qsizetype at) const {
    return at >= 0 && at < size_ ? uchar(bytes_[begin_ + at]) : 0;
}
quint32 FontData::u16(qsizetype at) const {
    return (u8(at) << 8) | u8(at + 1);
}
// Narrowing to 16 bits brings back the sign: 0xFFFF becomes -1, not 65535.
qint32 FontData::s16(qsizetype at) const {
    return qint16(quint16(u16(at)));
}
quint32 FontData::u32(qsizetype at) const {
    return (u16(at) << 16) | u16(at + 2);
}
// Offsets count from this window's start, and the result cannot reach past its end even where the
// underlying bytes go on: in a window of 50, part(40, 20) has 10 bytes.
FontData FontData::part(qsizetype at, qsizetype size) const {
    if (at < 0 || at > size_) return {};
    return FontData(bytes_, begin_ + at, std::min(size, size_ - at));
}
QByteArray FontData::bytes() const {
    return bytes_.mid(begin_, size_);
}

namespace {

// Composite glyph flags.
constexpr quint32 kWords = 0x1, kScale = 0x8, kMore = 0x20, kXyScale = 0x40, kTwoByTwo = 0x80;

// Glyph i lies between offsets i and i + 1, so loca must hold count + 1 entries. Equal offsets
// mean a glyph without an outline, such as a space. Short offsets are stored halved: 100 stands
// for byte 200.
QList<FontData> glyphData(const FontData& glyf, const FontData& loca, int count, bool longOffsets) {
    QList<FontData> glyphs;
    glyphs.reserve(count);
    auto offset = [&](int i) -> qsizetype {
        return longOffsets ? qsizetype(loca.u32(4 * i)) : 2 * qsizetype(loca.u16(2 * i));
    };
    for (int i = 0; i < count; ++i) {
        const qsizetype start = offset(i), end = offset(i + 1);
        glyphs.append(end > start ? glyf.part(start, end - start) : FontData());
    }
    return glyphs;
}

// The lowest code the character map gives each glyph of the font, by glyph number.
class LowestCodes {
public:
    explicit LowestCodes(int glyphs) : codes_(size_t(glyphs), kNone) {}

    void give(quint32 glyph, char32_t code) {
        if (glyph != 0 && glyph < codes_.size() && code < codes_[glyph]) codes_[glyph] = code;
    }
    // Codes from `first` on for the glyphs from `glyph` on, one each, or (delta) for the glyphs
    // the codes give when added to `glyph`, at most 65536 codes.
    void giveRange(char32_t first, char32_t last, quint32 glyph, bool delta) {
        if (!delta && glyph >= codes_.size()) return;
        if (!delta) last = std::min<char32_t>(last, first + char32_t(codes_.size() - 1 - glyph));
        for (char32_t c = first; c <= last && c - first < 0x10000; ++c)
            give(delta ? (glyph + c) & 0xFFFF : glyph + (c - first), c);
    }
    QHash<int, char32_t> byGlyph() const {
        QHash<int, char32_t> out;
        for (size_t g = 0; g < codes_.size(); ++g)
            if (codes_[g] != kNone) out.insert(int(g), codes_[g]);
        return out;
    }

private:
    static constexpr char32_t kNone = 0xFFFFFFFF;
    std::vector<char32_t> codes_;
};

// A code belongs to the first segment or group that reaches it (segments and groups come in
// the order of their codes): codes that a damaged table gives again are passed over, so that
// each is read once.

void readFormat4(const FontData& t, LowestCodes& out) {
    const int segments = int(t.u16(6) / 2);
    const qsizetype ends = 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                    ranges = deltas + 2 * segments;
    quint32 next = 0;  // the lowest code no segment has reached
    for (int s = 0; s < segments; ++s) {
        const quint32 first = std::max(t.u16(starts + 2 * s), next), last = t.u16(ends + 2 * s);
        const qint32 delta = t.s16(deltas + 2 * s);
        const quint32 range = t.u16(ranges + 2 * s);
        if (first > last || first == 0xFFFF) continue;
        next = last + 1;
        if (range == 0) {
            out.giveRange(first, last, quint32(delta), true);
            continue;
        }
        const quint32 start = t.u16(starts + 2 * s);  // the glyph array counts from here
        for (quint32 c = first; c <= last; ++c) {
            const quint32 g = t.u16(ranges + 2 * s + range + 2 * (c - start));
            if (g != 0) out.give((g + quint32(delta)) & 0xFFFF, char32_t(c));
        }
    }
}

void readFormat12(const FontData& t, LowestCodes& out) {
    const quint32 groups = t.u32(12);
    quint32 next = 0;
    for (quint32 g = 0; g < groups && 16 + 12 * qsizetype(g) + 12 <= t.size(); ++g) {
        const qsizetype at = 16 + 12 * qsizetype(g);
        const quint32 start = t.u32(at), first = std::max(start, next), last = t.u32(at + 4);
        if (last < first || last > 0x10FFFF) continue;
        // The glyph numbers count from the group's first code.
        out.giveRange(first, last, t.u32(at + 8) + (first - start), false);
        next = last + 1;
    }
}

}  // namespace

std::optional<TrueTypeFont> TrueTypeFont::parse(const QByteArray& bytes) {
    const FontData file(bytes, 0, bytes.size());
    const quint32 version = file.u32(0);
    if (version != 0x00010000 && version != 0x74727565) return std::nullopt;  // 1.0, "true"
    TrueTypeFont font;
    // The directory as far as the file holds it: a damaged count would have thousands of
    // records read from beyond its end.
    const int count = int(file.u16(4));
    for (int i = 0; i < count && 12 + 16 * qsizetype(i) + 16 <= bytes.size(); ++i) {
        const qsizetype record = 12 + 16 * qsizetype(i);
        font.tables_.insert(bytes.mid(record, 4),
                            file.part(qsizetype(file.u32(record + 8)), file.u32(record + 12)));
    }
    const FontData head = font.table("head"), maxp = font.table("maxp"), loca = font.table("loca"),
                   glyf = font.table("glyf");
    const int glyphs = int(maxp.u16(4));
    const bool longOffsets = head.s16(50) == 1;
    if (head.size() < 54 || glyphs == 0 || glyf.size() == 0 ||
        loca.size() < (longOffsets ? 4 : 2) * qsizetype(glyphs + 1))
        return std::nullopt;
    font.glyphs_ = glyphData(glyf, loca, glyphs, longOffsets);
    const FontData hhea = font.table("hhea"), hmtx = font.table("hmtx");
    const int metrics = std::min<int>(int(hhea.u16(34)), glyphs);
    for (int i = 0; i < glyphs; ++i)
        font.advances_.append(metrics > 0 ? int(hmtx.u16(4 * std::min(i, metrics - 1))) : 0);
    return font;
}

int TrueTypeFont::advance(int id) const {
    return id >= 0 && id < advances_.size() ? advances_[id] : 0;
}

QList<TrueTypeFont::Component> TrueTypeFont::components(int id) const {
    QList<Component> out;
    if (id < 0 || id >= glyphs_.size()) return out;
    const FontData& g = glyphs_[id];
    // A negative contour count marks a composite glyph; its component records start after the
    // 10-byte header.
    if (g.size() < 10 || g.s16(0) >= 0) return out;
    qsizetype at = 10;
    for (quint32 flags = kMore; (flags & kMore) && at + 4 <= g.size();) {
        flags = g.u16(at);
        out.append({at + 2, int(g.u16(at + 2))});
        // The record's length depends on its flags: with kWords and kScale set, the next one
        // starts 4 + 4 + 2 = 10 bytes on.
        at += 4 + ((flags & kWords) ? 4 : 2);
        at += (flags & kScale) ? 2 : (flags & kXyScale) ? 4 : (flags & kTwoByTwo) ? 8 : 0;
    }
    return out;
}

QHash<int, char32_t> TrueTypeFont::lowestCharacters() const {
    LowestCodes out(glyphCount());
    const FontData cmap = table("cmap");
    const int count = int(cmap.u16(2));
    // The fullest Unicode subtable: 32-bit (format 12) over 16-bit (format 4).
    FontData best;
    quint32 bestFormat = 0;
    for (int i = 0; i < count; ++i) {
        const quint32 platform = cmap.u16(4 + 8 * i), encoding = cmap.u16(6 + 8 * i);
        const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        const FontData sub = cmap.from(qsizetype(cmap.u32(8 + 8 * i)));
        const quint32 format = sub.u16(0);
        if (unicode && (format == 4 || format == 12) && format > bestFormat) {
            best = sub;
            bestFormat = format;
        }
    }
    if (bestFormat == 4) readFormat4(best, out);
    if (bestFormat == 12) readFormat12(best, out);
    return out.byGlyph();
}

}  // namespace vpub
