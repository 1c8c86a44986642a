#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QPoint>

// Small TrueType fonts for the seeds: glyph outlines, a Unicode character map and glyph
// substitutions, in the tables a font file holds them in.
namespace vpub::test {

struct GlyphSpec {
    QByteArray outline;  // 'glyf' data; empty for a glyph without one (a space)
    int advance = 0;
};

struct FontSpec {
    QList<GlyphSpec> glyphs;
    QList<QPair<char32_t, int>> characters;  // code point, glyph; in code point order
    int cmapFormat = 4;                      // 4 (16-bit codes), 12 (32-bit) or 0 (no map)
    bool longLoca = true;
    QByteArray gsub;  // empty: no substitutions
};

QByteArray buildFont(const FontSpec& spec);

// One contour through the points, every point on the curve.
QByteArray simpleGlyph(const QList<QPoint>& points);
// Glyphs put together, each moved by its offset.
QByteArray compositeGlyph(const QList<QPair<int, QPoint>>& parts);

// Substitution subtables.
QByteArray ligatureSubst(const QList<QPair<QList<int>, int>>& ligatures);  // glyphs -> ligature
QByteArray singleSubstDelta(const QList<int>& from, int delta);            // format 1
QByteArray singleSubstList(const QList<QPair<int, int>>& pairs);           // format 2
QByteArray alternateSubst(const QList<QPair<int, QList<int>>>& sets);
QByteArray extensionSubst(int type, const QByteArray& subtable);

struct Lookup {
    int type;
    QList<QByteArray> subtables;
};
// A GSUB table with one script and one feature using every lookup.
QByteArray gsubTable(const QList<Lookup>& lookups);

}  // namespace vpub::test
