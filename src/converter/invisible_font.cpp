/*
 * Builds, byte by byte, a small TrueType font with two blank glyphs, the maps from its two-byte
 * codes to a glyph and to Unicode, and the hex text written in those codes. Each table has its own
 * function, and trueTypeProgram() joins them behind a directory with checksums. Text, glyph map
 * and Unicode map all number characters by UTF-16 code, so a change to one must be matched in the
 * others.
 */
#include "converter/invisible_font.h"

#include <QList>
#include <QtEndian>
#include <utility>

namespace vpub::converter::invisible_font {

namespace {

constexpr int kUnitsPerEm = 1000;
constexpr int kAscent = 800;
constexpr int kDescent = -200;

// Writes numbers with the high byte first, as TrueType wants, and returns itself so that a table
// can be written as one chain.
class BigEndian {
public:
    // Only the low 16 bits are kept, so a negative number comes out in two's complement: -200 is
    // written as FF38.
    BigEndian& u16(int v) {
        bytes_.append(char((v >> 8) & 0xFF));
        bytes_.append(char(v & 0xFF));
        return *this;
    }
    BigEndian& u32(quint32 v) {
        u16(int(v >> 16));
        return u16(int(v & 0xFFFF));
    }
    BigEndian& zeros(int count) {
        bytes_.append(QByteArray(count, '\0'));
        return *this;
    }
    BigEndian& raw(const QByteArray& bytes) {
        bytes_.append(bytes);
        return *this;
    }
    const QByteArray& bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

// The sum of the table's 32-bit words, wrapping on overflow. The zero padding completes the last
// word.
quint32 tableChecksum(const QByteArray& data) {
    QByteArray padded = data;
    while (padded.size() % 4 != 0) padded.append('\0');
    quint32 sum = 0;
    for (qsizetype i = 0; i < padded.size(); i += 4)
        sum += qFromBigEndian<quint32>(padded.constData() + i);
    return sum;
}

// The adjustment must stay 0 here and 8 bytes into the table, because trueTypeProgram() sums the
// font with it at 0 and then writes over that place.
QByteArray head() {
    return BigEndian()
        .u32(0x00010000)  // version
        .u32(0x00010000)  // font revision
        .u32(0)           // checksum adjustment, set once the whole font is known
        .u32(0x5F0F3CF5)
        .u16(0x0003)  // baseline and left side bearing at 0
        .u16(kUnitsPerEm)
        .zeros(16)  // created, modified
        .u16(0)
        .u16(kDescent & 0xFFFF)
        .u16(kAdvance)
        .u16(kAscent)
        .u16(0)  // style
        .u16(3)  // smallest readable size
        .u16(2)  // direction hint
        .u16(0)  // short offsets in loca
        .u16(0)
        .bytes();
}

QByteArray hhea() {
    return BigEndian()
        .u32(0x00010000)
        .u16(kAscent)
        .u16(kDescent & 0xFFFF)
        .u16(0)  // line gap
        .u16(kAdvance)
        .zeros(6)  // side bearings, extent
        .u16(1)    // caret slope rise
        .zeros(14)
        .u16(2)  // advances in hmtx
        .bytes();
}

// The 2 after the version is the number of glyphs; hmtx() and loca() must be sized to match it.
QByteArray maxp() {
    return BigEndian().u32(0x00010000).u16(2).zeros(8).u16(2).zeros(16).bytes();
}

QByteArray hmtx() {
    return BigEndian().u16(kAdvance).u16(0).u16(kAdvance).u16(0).bytes();
}

// Both glyphs are empty: their outlines take no bytes.
QByteArray loca() {
    // Glyph n runs from entry n to entry n + 1, so two glyphs need three entries, and equal ones
    // mean no outline.
    return BigEndian().u16(0).u16(0).u16(0).bytes();
}

QByteArray glyf() {
    return QByteArray(4, '\0');
}

// One segment that maps nothing: the codes reach the glyphs through CIDToGIDMap.
QByteArray cmap() {
    // The subtable starts at 12, after a 4-byte header and one 8-byte record, and is 24 bytes
    // long. Its one segment is the closing FFFF, whose delta of 1 wraps to glyph 0, the missing
    // glyph.
    return BigEndian()
        .u16(0)
        .u16(1)
        .u16(3)
        .u16(1)
        .u32(12)
        .u16(4)
        .u16(24)
        .u16(0)
        .u16(2)
        .u16(2)
        .u16(0)
        .u16(0)
        .u16(0xFFFF)
        .u16(0)
        .u16(0xFFFF)
        .u16(1)
        .u16(0)
        .bytes();
}

QByteArray name() {
    const QString family = QStringLiteral("VpubTextLayer");
    QByteArray text;
    for (QChar c : family) text.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    BigEndian out;
    // The text starts after the 6-byte header and two 12-byte records, at 30.
    out.u16(0).u16(2).u16(6 + 2 * 12);
    // The family name (1) and the PostScript name (6) share one string, which therefore must hold
    // no blanks.
    for (int id : {1, 6}) out.u16(3).u16(1).u16(0x0409).u16(id).u16(int(text.size())).u16(0);
    return out.raw(text).bytes();
}

QByteArray post() {
    // Version 3 of the table carries no glyph names.
    return BigEndian()
        .u32(0x00030000)
        .u32(0)  // italic angle
        .u16(-100 & 0xFFFF)
        .u16(50)
        .u32(1)  // fixed pitch
        .zeros(16)
        .bytes();
}

QByteArray os2() {
    BigEndian out;
    out.u16(4).u16(kAdvance).u16(400).u16(5).u16(0);  // version, width, weight, class, embedding
    out.u16(650).u16(600).u16(0).u16(75).u16(650).u16(600).u16(0).u16(350).u16(50).u16(300);
    out.u16(0).zeros(10).zeros(16).raw("VPUB").u16(0x0040).u16(0x0020).u16(0xFFFF);
    // The descent is written twice: as -200 in the typographic metrics, and as 200 in the Windows
    // field, which counts downwards.
    out.u16(kAscent).u16(kDescent & 0xFFFF).u16(0).u16(kAscent).u16(-kDescent);
    out.u32(1).u32(0).u16(500).u16(700).u16(0).u16(32).u16(0);
    return out.bytes();
}

}  // namespace

QByteArray trueTypeProgram() {
    // The directory must be sorted by tag, and capitals sort before small letters, so "OS/2" comes
    // first.
    const QList<std::pair<QByteArray, QByteArray>> tables = {
        {"OS/2", os2()},  {"cmap", cmap()}, {"glyf", glyf()}, {"head", head()}, {"hhea", hhea()},
        {"hmtx", hmtx()}, {"loca", loca()}, {"maxp", maxp()}, {"name", name()}, {"post", post()}};
    const int count = int(tables.size());
    BigEndian directory;
    // The search fields for ten tables: the largest power of two within 10 is 8, so 8 * 16 = 128,
    // its exponent is 3, and 160 - 128 = 32 remains. The fixed 128 and 3 hold for 8 to 15 tables.
    directory.u32(0x00010000).u16(count).u16(128).u16(3).u16(count * 16 - 128);
    QByteArray body;
    // Offsets count from the start of the font, so the first table lies at 12 + 160 = 172.
    qsizetype offset = 12 + 16 * count;
    qsizetype headAt = 0;
    for (const auto& [tag, data] : tables) {
        if (tag == "head") headAt = offset;
        // The directory gives the unpadded length, while the offset advances by the padded one to
        // keep each table on a multiple of four.
        directory.raw(tag).u32(tableChecksum(data)).u32(quint32(offset)).u32(quint32(data.size()));
        QByteArray padded = data;
        while (padded.size() % 4 != 0) padded.append('\0');
        body.append(padded);
        offset += padded.size();
    }
    QByteArray font = directory.bytes() + body;
    // Needs the complete font with the field still 0; once written, the whole font sums to
    // B1B0AFBA.
    const quint32 adjustment = 0xB1B0AFBA - tableChecksum(font);
    qToBigEndian(adjustment, font.data() + headAt + 8);
    return font;
}

QByteArray cidToGidMap() {
    QByteArray map;
    map.reserve(2 * 65536);
    // Each entry is a big-endian glyph number, 00 01, which makes 131072 bytes.
    for (int code = 0; code < 65536; ++code) map.append('\0').append('\1');
    return map;
}

QByteArray toUnicodeCMap() {
    QByteArray ranges;
    int inBlock = 0;
    QByteArray block;
    auto flush = [&] {
        if (inBlock == 0) return;
        ranges += QByteArray::number(inBlock) + " beginbfrange\n" + block + "endbfrange\n";
        block.clear();
        inBlock = 0;
    };
    // One range for each high byte, as only the last byte of a code may vary within a range:
    // <0400> <04FF> <0400> takes 0416 to U+0416. The 248 ranges fall into blocks of 100, 100 and
    // 48.
    for (int high = 0; high < 256; ++high) {
        if (high >= 0xD8 && high <= 0xDF) continue;  // halves of surrogate pairs
        const QByteArray h = QByteArray::number(high, 16).rightJustified(2, '0').toUpper();
        block += '<' + h + "00> <" + h + "FF> <" + h + "00>\n";
        // A bfrange block may hold at most 100 entries.
        if (++inBlock == 100) flush();
    }
    flush();
    return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
           "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
           "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
           "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n" +
           ranges + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

namespace {

// Used by both codes() and codeCount(), so the count always fits the codes written.
bool kept(QChar c) {
    return !c.isSurrogate() && c.category() != QChar::Other_Control;
}

}  // namespace

QByteArray codes(const QString& text) {
    QByteArray out;
    // Each character takes four hex digits, zeros included: "Ab" becomes 00410062.
    for (QChar c : text)
        if (kept(c)) out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out;
}

int codeCount(const QString& text) {
    return int(std::count_if(text.begin(), text.end(), kept));
}

}  // namespace vpub::converter::invisible_font
