/*
 * Builds small TrueType fonts in memory, byte by byte, from a description of glyphs, characters
 * and substitutions. The glyph functions make outlines for the specification, and the substitution
 * functions make subtables that gsubTable wraps into lookups. buildFont then lays out the tables
 * and puts the directory in front. Offsets are computed from the sizes of parts already built, so
 * a changed header needs its offset constant changed too. Nothing is shared between calls.
 */
#include "font_builder.h"

#include <QMap>
#include <algorithm>

namespace vpub::test {

namespace {

// Big-endian, as font files store numbers. Only the low 16 bits are kept, so negative values come
// out in two's complement: -200 gives FF 38.
QByteArray u16(int v) {
    return QByteArray(1, char((v >> 8) & 0xFF)) + char(v & 0xFF);
}

QByteArray u32(quint32 v) {
    return u16(int(v >> 16)) + u16(int(v & 0xFFFF));
}

QByteArray padded(QByteArray data, int to) {
    while (data.size() % to) data += '\0';
    return data;
}

// Sums the table as big-endian 32-bit words, wrapping at 2^32; the padding completes the last
// word.
quint32 tableChecksum(const QByteArray& data) {
    const QByteArray d = padded(data, 4);
    quint32 sum = 0;
    for (qsizetype i = 0; i < d.size(); i += 4)
        sum += quint32(uchar(d[i])) << 24 | quint32(uchar(d[i + 1])) << 16 |
               quint32(uchar(d[i + 2])) << 8 | quint32(uchar(d[i + 3]));
    return sum;
}

// Coverage format 1 (a list) or 2 (ranges of consecutive glyphs).
QByteArray coverage(QList<int> glyphs, bool ranges) {
    // A glyph's place in sorted order is its coverage index, so callers must write their per-glyph
    // data in ascending glyph order too.
    std::sort(glyphs.begin(), glyphs.end());
    if (!ranges) {
        QByteArray out = u16(1) + u16(int(glyphs.size()));
        for (int g : glyphs) out += u16(g);
        return out;
    }
    QByteArray records;
    int count = 0;
    // Glyphs 5, 6, 7, 10 give the records (5, 7, 0) and (10, 10, 3); the third number is the
    // coverage index of the range's first glyph.
    for (qsizetype i = 0; i < glyphs.size();) {
        qsizetype j = i;
        while (j + 1 < glyphs.size() && glyphs[j + 1] == glyphs[j] + 1) ++j;
        records += u16(glyphs[i]) + u16(glyphs[j]) + u16(int(i));
        ++count;
        i = j + 1;
    }
    return u16(2) + u16(count) + records;
}

// A table of offsets followed by what they point at: `head` (before the offsets) and the parts,
// each offset counted from the table's start.
QByteArray withOffsets(const QByteArray& head, const QList<QByteArray>& parts) {
    QByteArray out = head;
    // With a head of 2 bytes and parts of 6 and 4 bytes, the offsets are 6 and 12. They are 16
    // bits wide, which limits the table's size.
    int at = int(head.size() + 2 * parts.size());
    for (const QByteArray& p : parts) {
        out += u16(at);
        at += int(p.size());
    }
    for (const QByteArray& p : parts) out += p;
    return out;
}

QByteArray cmapTable(const FontSpec& spec) {
    QByteArray sub;
    if (spec.cmapFormat == 12) {
        QByteArray groups;
        for (const auto& [code, glyph] : spec.characters)
            groups += u32(code) + u32(code) + u32(quint32(glyph));
        // Each character is a group of its own, with equal start and end codes. 16 is the size of
        // the header before the groups.
        sub = u16(12) + u16(0) + u32(quint32(16 + groups.size())) + u32(0) +
              u32(quint32(spec.characters.size())) + groups;
    } else {
        // One segment per character (by its delta), the last one 0xFFFF; the second segment, if
        // any, goes through the glyph array instead.
        const int segments = int(spec.characters.size()) + 1;
        QByteArray ends, starts, deltas, ranges, glyphArray;
        for (int s = 0; s < segments; ++s) {
            const bool last = s == segments - 1;
            const int code = last ? 0xFFFF : int(spec.characters[s].first);
            const int glyph = last ? 0 : spec.characters[s].second;
            ends += u16(code);
            starts += u16(code);
            if (s == 1 && !last) {
                // The delta is added to the glyph found in the array, so it must be 0 here.
                deltas += u16(0);
                // From this offset field to the glyph array's start.
                ranges += u16(2 * (segments - s));
                glyphArray += u16(glyph);
            } else {
                // The sum wraps at 65536: code 0x41 and glyph 3 give 0xFFC2, and 0x41 + 0xFFC2 is
                // 3 again. The last segment gets delta 1, which takes 0xFFFF to glyph 0.
                deltas += u16((glyph - code) & 0xFFFF);
                ranges += u16(0);
            }
        }
        // The search fields need the largest power of two not above the segment count: 5 segments
        // give power 4 and log 2, written as 8, 2 and 2.
        int power = 1, log = 0;
        while (power * 2 <= segments) power *= 2, ++log;
        const QByteArray body = u16(2 * segments) + u16(2 * power) + u16(log) +
                                u16(2 * (segments - power)) + ends + u16(0) + starts + deltas +
                                ranges + glyphArray;
        sub = u16(4) + u16(int(6 + body.size())) + u16(0) + body;
    }
    // The one subtable starts at 12, after 4 bytes of header and an 8-byte record. Encoding 10
    // stands for full Unicode, 1 for the 16-bit range.
    return u16(0) + u16(1) + u16(3) + u16(spec.cmapFormat == 12 ? 10 : 1) + u32(12) + sub;
}

}  // namespace

QByteArray simpleGlyph(const QList<QPoint>& points) {
    // Starting from 0 makes the box always take in the origin.
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    for (const QPoint& p : points) {
        xMin = std::min(xMin, p.x());
        yMin = std::min(yMin, p.y());
        xMax = std::max(xMax, p.x());
        yMax = std::max(yMax, p.y());
    }
    QByteArray out = u16(1) + u16(xMin) + u16(yMin) + u16(xMax) + u16(yMax);
    out += u16(int(points.size()) - 1) + u16(0);   // the contour's last point, no instructions
    out += QByteArray(points.size(), char(0x01));  // on the curve, coordinates as words
    QPoint at;
    // Coordinates are stored as steps from the previous point, all x before all y: 100, 300, 300
    // becomes 100, 200, 0.
    for (const QPoint& p : points) out += u16(p.x() - at.x()), at.setX(p.x());
    for (const QPoint& p : points) out += u16(p.y() - at.y()), at.setY(p.y());
    return out;
}

QByteArray compositeGlyph(const QList<QPair<int, QPoint>>& parts) {
    // A contour count of -1 marks a composite glyph. The box is fixed, not computed from the
    // parts.
    QByteArray out = u16(-1) + u16(0) + u16(0) + u16(1000) + u16(1000);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const int words = 0x1, xyValues = 0x2, more = 0x20;
        // The "more" flag is set on all parts but the last; a reader finds the end of the list by
        // it.
        out += u16(words | xyValues | (i + 1 < parts.size() ? more : 0));
        out += u16(parts[i].first) + u16(parts[i].second.x()) + u16(parts[i].second.y());
    }
    return out;
}

QByteArray ligatureSubst(const QList<QPair<QList<int>, int>>& ligatures) {
    // The map's ascending keys put the sets in coverage order. Within a set the ligatures keep the
    // caller's order, which is their order of preference, so a longer one must come before its own
    // prefix.
    QMap<int, QList<QByteArray>> byFirst;
    for (const auto& [glyphs, ligature] : ligatures) {
        // The count includes the first glyph, but the list leaves it out, since the coverage
        // already gives it: glyphs 10, 11 to 20 are written as 20, 2, 11.
        QByteArray l = u16(ligature) + u16(int(glyphs.size()));
        for (qsizetype i = 1; i < glyphs.size(); ++i) l += u16(glyphs[i]);
        byFirst[glyphs.first()].append(l);
    }
    QList<QByteArray> sets;
    for (const QList<QByteArray>& set : byFirst)
        sets.append(withOffsets(u16(int(set.size())), set));
    const QByteArray cover = coverage(byFirst.keys(), false);
    const int coverAt = 6 + 2 * int(sets.size());
    QByteArray out = u16(1) + u16(coverAt) + u16(int(sets.size()));
    int at = coverAt + int(cover.size());
    for (const QByteArray& s : sets) out += u16(at), at += int(s.size());
    out += cover;
    for (const QByteArray& s : sets) out += s;
    return out;
}

// The coverage follows the three 16-bit header fields, hence offset 6. It sorts the glyphs itself,
// so `from` may come in any order.
QByteArray singleSubstDelta(const QList<int>& from, int delta) {
    return u16(1) + u16(6) + u16(delta & 0xFFFF) + coverage(from, true);
}

QByteArray singleSubstList(const QList<QPair<int, int>>& pairs) {
    QList<QPair<int, int>> sorted = pairs;
    // Substitutes are looked up by coverage index, so they must follow the order in which coverage
    // sorts the glyphs.
    std::sort(sorted.begin(), sorted.end());
    QList<int> from;
    QByteArray to;
    for (const auto& [f, t] : sorted) from.append(f), to += u16(t);
    const int coverAt = 6 + int(to.size());
    return u16(2) + u16(coverAt) + u16(int(sorted.size())) + to + coverage(from, false);
}

QByteArray alternateSubst(const QList<QPair<int, QList<int>>>& sets) {
    QList<QPair<int, QList<int>>> sorted = sets;
    // Only the sets are sorted, to match the coverage; the alternates within a set keep the
    // caller's order.
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<int> from;
    QList<QByteArray> bodies;
    for (const auto& [f, alternates] : sorted) {
        from.append(f);
        QByteArray set = u16(int(alternates.size()));
        for (int a : alternates) set += u16(a);
        bodies.append(set);
    }
    const QByteArray cover = coverage(from, false);
    const int coverAt = 6 + 2 * int(bodies.size());
    QByteArray out = u16(1) + u16(coverAt) + u16(int(bodies.size()));
    int at = coverAt + int(cover.size());
    for (const QByteArray& b : bodies) out += u16(at), at += int(b.size());
    out += cover;
    for (const QByteArray& b : bodies) out += b;
    return out;
}

// The subtable follows the 8-byte header directly. `type` is the wrapped subtable's kind; the
// lookup that holds it has the extension type 7.
QByteArray extensionSubst(int type, const QByteArray& subtable) {
    return u16(1) + u16(type) + u32(8) + subtable;
}

QByteArray gsubTable(const QList<Lookup>& lookups) {
    // Script list: DFLT with a default language system that uses feature 0.
    const QByteArray langSys = u16(0) + u16(0xFFFF) + u16(1) + u16(0);
    const QByteArray script = u16(4) + u16(0) + langSys;
    // The script's offset is 8: a count of 2 bytes, a tag of 4 and the offset itself.
    const QByteArray scripts = QByteArray("\0\1DFLT\0\x08", 8) + script;
    // Feature list: 'liga' with every lookup.
    QByteArray feature = u16(0) + u16(int(lookups.size()));
    for (int i = 0; i < lookups.size(); ++i) feature += u16(i);
    const QByteArray features = u16(1) + QByteArray("liga") + u16(8) + feature;
    QList<QByteArray> tables;
    for (const Lookup& l : lookups)
        tables.append(
            withOffsets(u16(l.type) + u16(0) + u16(int(l.subtables.size())), l.subtables));
    const QByteArray list = withOffsets(u16(int(tables.size())), tables);
    // The header is a 4-byte version and three 16-bit offsets, 10 bytes together.
    const int scriptsAt = 10, featuresAt = scriptsAt + int(scripts.size()),
              lookupsAt = featuresAt + int(features.size());
    return u32(0x00010000) + u16(scriptsAt) + u16(featuresAt) + u16(lookupsAt) + scripts +
           features + list;
}

QByteArray buildFont(const FontSpec& spec) {
    const int count = int(spec.glyphs.size());
    QByteArray glyf, loca, hmtx;
    for (const GlyphSpec& g : spec.glyphs) {
        // Taken before the outline is added, so it is the glyph's start. The short form stores
        // half the offset, which is why outlines are then padded to an even size.
        loca += spec.longLoca ? u32(quint32(glyf.size())) : u16(int(glyf.size() / 2));
        glyf += padded(g.outline, spec.longLoca ? 4 : 2);
        hmtx += u16(g.advance) + u16(0);
    }
    // One entry more than there are glyphs: a glyph's length is the difference to the next offset,
    // and an empty outline gives two equal ones.
    loca += spec.longLoca ? u32(quint32(glyf.size())) : u16(int(glyf.size() / 2));
    int maxAdvance = 0;
    for (const GlyphSpec& g : spec.glyphs) maxAdvance = std::max(maxAdvance, g.advance);

    QMap<QByteArray, QByteArray> tables;  // in tag order, as the directory wants them
    tables["head"] = u32(0x00010000) + u32(0x00010000) + u32(0) + u32(0x5F0F3CF5) + u16(0x000B) +
                     u16(1000) + QByteArray(16, '\0') + u16(0) + u16(0) + u16(1000) + u16(1000) +
                     u16(0) + u16(8) + u16(2) + u16(spec.longLoca ? 1 : 0) + u16(0);
    // The last field counts the full advance entries in hmtx; it equals the glyph count because
    // each glyph gets its own.
    tables["hhea"] = u32(0x00010000) + u16(800) + u16(-200 & 0xFFFF) + u16(0) + u16(maxAdvance) +
                     QByteArray(20, '\0') + u16(0) + u16(count);
    tables["maxp"] = u32(0x00010000) + u16(count) + QByteArray(26, '\0');
    tables["hmtx"] = hmtx;
    tables["loca"] = loca;
    tables["glyf"] = glyf;
    // Format 0 leaves the character map out, 12 gives 32-bit codes, and any other value gives
    // format 4.
    if (spec.cmapFormat != 0) tables["cmap"] = cmapTable(spec);
    if (!spec.gsub.isEmpty()) tables["GSUB"] = spec.gsub;

    const int n = int(tables.size());
    int power = 1, log = 0;
    while (power * 2 <= n) power *= 2, ++log;
    QByteArray out = u32(0x00010000) + u16(n) + u16(16 * power) + u16(log) + u16(16 * (n - power));
    // Table data starts after the 12-byte header and 16 bytes for each directory record.
    quint32 at = quint32(12 + 16 * n);
    QByteArray data;
    for (auto it = tables.begin(); it != tables.end(); ++it) {
        // The record holds the length without padding, while the data is padded so that the next
        // table starts on a multiple of four.
        out += it.key() + u32(tableChecksum(*it)) + u32(at + quint32(data.size())) +
               u32(quint32(it->size()));
        data += padded(*it, 4);
    }
    return out + data;
}

}  // namespace vpub::test
