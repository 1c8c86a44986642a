/*
 * Turns a font's GSUB substitutions round: for each glyph that a substitution makes, it collects
 * the glyph lists it can be made from. fnGlyphSources walks the lookup list, subtable picks a
 * reader by lookup type, and the readers append to one shared Sources map. Offsets count from the
 * start of the table that holds them, so each step down takes a new view with from().
 */
#include "export/gsub.h"

namespace vpub {

namespace {

using Sources = QHash<int, QList<QList<int>>>;

// The glyphs a coverage table lists, in their coverage order.
QList<int> coverage(const FontData& t) {
    QList<int> glyphs;
    const quint32 format = t.u16(0), count = t.u16(2);
    if (format == 1) {
        // The count comes from the font, so the second test ends the loop where the table's data
        // ends.
        for (quint32 i = 0; i < count && 4 + 2 * qsizetype(i) < t.size(); ++i)
            glyphs.append(int(t.u16(4 + 2 * i)));
    } else if (format == 2) {
        for (quint32 r = 0; r < count && 4 + 6 * qsizetype(r) < t.size(); ++r) {
            const quint32 first = t.u16(4 + 6 * r), last = t.u16(6 + 6 * r);
            // The last glyph is included, so a range 5 to 7 gives 5, 6, 7. The cap holds for the
            // whole list, so overlapping ranges cannot make it grow without end.
            for (quint32 g = first; g <= last && glyphs.size() < 0x10000; ++g)
                glyphs.append(int(g));
        }
    }
    return glyphs;
}

void single(const FontData& t, Sources& out) {
    const QList<int> from = coverage(t.from(t.u16(2)));
    const quint32 format = t.u16(0);
    for (qsizetype i = 0; i < from.size(); ++i) {
        // Format 1 adds one signed number to every glyph and wraps at 16 bits: glyph 10 with -20
        // gives 65526. Format 2 lists a result for each coverage position.
        const int to = format == 1 ? int((from[i] + t.s16(4)) & 0xFFFF) : int(t.u16(6 + 2 * i));
        if (format <= 2 && to != from[i]) out[to].append(QList<int>{from[i]});
    }
}

void alternates(const FontData& t, Sources& out) {
    const QList<int> from = coverage(t.from(t.u16(2)));
    const quint32 sets = t.u16(4);
    for (quint32 s = 0; s < sets && s < quint32(from.size()); ++s) {
        const FontData set = t.from(t.u16(6 + 2 * s));
        for (quint32 a = 0; a < set.u16(0); ++a)
            out[int(set.u16(2 + 2 * a))].append(QList<int>{from[s]});
    }
}

void ligatures(const FontData& t, Sources& out) {
    const QList<int> first = coverage(t.from(t.u16(2)));
    const quint32 sets = t.u16(4);
    for (quint32 s = 0; s < sets && s < quint32(first.size()); ++s) {
        const FontData set = t.from(t.u16(6 + 2 * s));
        for (quint32 l = 0; l < set.u16(0); ++l) {
            const FontData ligature = set.from(set.u16(2 + 2 * l));
            // The first component is known only from the coverage table. The ligature's own count
            // includes it, so "ffi" has count 3 and two more glyphs are read, at offsets 4 and 6.
            QList<int> parts = {first[s]};
            for (quint32 c = 1; c < ligature.u16(2); ++c)
                parts.append(int(ligature.u16(4 + 2 * (c - 1))));
            out[int(ligature.u16(0))].append(parts);
        }
    }
}

void subtable(quint32 type, const FontData& t, Sources& out) {
    switch (type) {
        case 1:
            return single(t, out);
        case 3:
            return alternates(t, out);
        case 4:
            return ligatures(t, out);
        case 7:  // an extension: the real subtable lies further off
            // An extension that points to another extension is ignored, so the recursion goes one
            // level deep at most.
            if (t.u16(0) == 1 && t.u16(2) != 7)
                subtable(t.u16(2), t.from(qsizetype(t.u32(4))), out);
            return;
        default:
            return;
    }
}

}  // namespace

QHash<int, QList<QList<int>>> fnGlyphSources(const TrueTypeFont& font) {
    Sources out;
    const FontData gsub = font.table("GSUB");
    // Every lookup in the list is read, whichever script or feature refers to it.
    const FontData lookups = gsub.from(gsub.u16(8));
    for (quint32 i = 0; i < lookups.u16(0); ++i) {
        const FontData lookup = lookups.from(lookups.u16(2 + 2 * i));
        for (quint32 s = 0; s < lookup.u16(4); ++s)
            subtable(lookup.u16(0), lookup.from(lookup.u16(6 + 2 * s)), out);
    }
    return out;
}

}  // namespace vpub
