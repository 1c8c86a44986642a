#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace vpub {

// Big-endian numbers read from font data; a read outside the data gives 0.
class FontData {
public:
    FontData() = default;
    FontData(const QByteArray& bytes, qsizetype begin, qsizetype size);

    qsizetype size() const { return size_; }
    quint32 u8(qsizetype at) const;
    quint32 u16(qsizetype at) const;
    qint32 s16(qsizetype at) const;
    quint32 u32(qsizetype at) const;
    FontData part(qsizetype at, qsizetype size) const;
    FontData from(qsizetype at) const { return part(at, size_ - at); }
    QByteArray bytes() const;

private:
    QByteArray bytes_;
    qsizetype begin_ = 0, size_ = 0;
};

// A TrueType font (an sfnt with glyph outlines) as far as naming its glyphs needs: each
// glyph's outline data, the components of composite glyphs, advance widths, and the lowest
// character the font's Unicode character map gives each glyph.
class TrueTypeFont {
public:
    // Empty when the data is not a TrueType font with glyph outlines.
    static std::optional<TrueTypeFont> parse(const QByteArray& bytes);

    int glyphCount() const { return int(glyphs_.size()); }
    const FontData& glyph(int id) const { return glyphs_[id]; }
    int advance(int id) const;
    FontData table(const char* tag) const { return tables_.value(QByteArray(tag)); }

    // A composite glyph's components: the offset of each component's glyph number in the
    // glyph's data, and the number. Empty for a simple glyph.
    struct Component {
        qsizetype at;
        int glyph;
    };
    QList<Component> components(int id) const;

    // The lowest code point the character map gives each of the font's glyphs (Unicode
    // subtables only).
    QHash<int, char32_t> lowestCharacters() const;

private:
    QHash<QByteArray, FontData> tables_;
    QList<FontData> glyphs_;
    QList<int> advances_;
};

}  // namespace vpub
