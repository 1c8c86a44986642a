#include "export/gsub.h"

namespace vpub {

namespace {

using Sources = QHash<int, QList<QList<int>>>;

// What the substitutions give so far, and how much more of the table may be read. A damaged
// table can point its lookups, subtables and sets at the same data over and over, each with a
// count of up to 65535, which read in full would take hours. Real fonts take a few thousand
// steps (a glyph number or a subtable each; 5618 the most among the 82 fonts of a Debian
// desktop); reading stops after 2^18.
class Reading {
public:
    Sources out;
    // Counts one step (a glyph number, a subtable); false once the steps are used up.
    bool step() { return --left_ >= 0; }
    bool usedUp() const { return left_ < 0; }

private:
    qsizetype left_ = qsizetype(1) << 18;
};

// The glyphs a coverage table lists, in their coverage order.
QList<int> coverage(const FontData& t, Reading& r) {
    QList<int> glyphs;
    const quint32 format = t.u16(0), count = t.u16(2);
    if (format == 1) {
        for (quint32 i = 0; i < count && 4 + 2 * qsizetype(i) < t.size() && r.step(); ++i)
            glyphs.append(int(t.u16(4 + 2 * i)));
    } else if (format == 2) {
        for (quint32 range = 0; range < count && 4 + 6 * qsizetype(range) < t.size(); ++range) {
            const quint32 first = t.u16(4 + 6 * range), last = t.u16(6 + 6 * range);
            for (quint32 g = first; g <= last && glyphs.size() < 0x10000 && r.step(); ++g)
                glyphs.append(int(g));
        }
    }
    return glyphs;
}

void single(const FontData& t, Reading& r) {
    Sources& out = r.out;
    const QList<int> from = coverage(t.from(t.u16(2)), r);
    const quint32 format = t.u16(0);
    for (qsizetype i = 0; i < from.size() && r.step(); ++i) {
        const int to = format == 1 ? int((from[i] + t.s16(4)) & 0xFFFF) : int(t.u16(6 + 2 * i));
        if (format <= 2 && to != from[i]) out[to].append(QList<int>{from[i]});
    }
}

void alternates(const FontData& t, Reading& r) {
    Sources& out = r.out;
    const QList<int> from = coverage(t.from(t.u16(2)), r);
    const quint32 sets = t.u16(4);
    for (quint32 s = 0; s < sets && s < quint32(from.size()) && r.step(); ++s) {
        const FontData set = t.from(t.u16(6 + 2 * s));
        for (quint32 a = 0; a < set.u16(0) && r.step(); ++a)
            out[int(set.u16(2 + 2 * a))].append(QList<int>{from[s]});
    }
}

void ligatures(const FontData& t, Reading& r) {
    Sources& out = r.out;
    const QList<int> first = coverage(t.from(t.u16(2)), r);
    const quint32 sets = t.u16(4);
    for (quint32 s = 0; s < sets && s < quint32(first.size()) && r.step(); ++s) {
        const FontData set = t.from(t.u16(6 + 2 * s));
        for (quint32 l = 0; l < set.u16(0) && r.step(); ++l) {
            const FontData ligature = set.from(set.u16(2 + 2 * l));
            QList<int> parts = {first[s]};
            for (quint32 c = 1; c < ligature.u16(2) && r.step(); ++c)
                parts.append(int(ligature.u16(4 + 2 * (c - 1))));
            if (!r.usedUp()) out[int(ligature.u16(0))].append(parts);  // not cut short
        }
    }
}

void subtable(quint32 type, const FontData& t, Reading& r) {
    switch (type) {
        case 1:
            return single(t, r);
        case 3:
            return alternates(t, r);
        case 4:
            return ligatures(t, r);
        case 7:  // an extension: the real subtable lies further off
            if (t.u16(0) == 1 && t.u16(2) != 7) subtable(t.u16(2), t.from(qsizetype(t.u32(4))), r);
            return;
        default:
            return;
    }
}

}  // namespace

QHash<int, QList<QList<int>>> fnGlyphSources(const TrueTypeFont& font) {
    Reading r;
    const FontData gsub = font.table("GSUB");
    const FontData lookups = gsub.from(gsub.u16(8));
    for (quint32 i = 0; i < lookups.u16(0) && r.step(); ++i) {
        const FontData lookup = lookups.from(lookups.u16(2 + 2 * i));
        for (quint32 s = 0; s < lookup.u16(4) && r.step(); ++s)
            subtable(lookup.u16(0), lookup.from(lookup.u16(6 + 2 * s)), r);
    }
    return r.out;
}

}  // namespace vpub
