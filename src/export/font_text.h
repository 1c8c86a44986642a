#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include "export/sfnt.h"

namespace vpub {

// What a printed font subset tells about itself: the glyphs it holds (its own TrueType data)
// and, for each character code it is used with in order, the subset glyph drawn. The printing
// program also records checksums: of the whole source font file, of the source glyph numbers of
// the encoded glyphs in order (16 bits each, in the printing machine's byte order, .notdef
// first) and of the character codes (one byte each, 0 first).
struct PrintedSubset {
    TrueTypeFont glyphs;
    QList<int> encodedGlyphs;  // subset glyph numbers, in the order the codes were given
    quint32 glyphChecksum = 0;
};

// A font file that subsets were made from, read once for all of them: its glyphs by outline,
// and the text each glyph stands for: the characters its character map gives it (the lowest
// when it gives several; a compatibility ligature such as U+FB01 spelled out), else the text of
// the glyphs its substitutions made it from.
struct SourceFont {
    explicit SourceFont(TrueTypeFont font);

    TrueTypeFont font;
    QHash<QByteArray, QList<int>> byOutline;
    QHash<int, QString> texts;
};

// The source glyph number of each encoded glyph of the subset, found by comparing outlines and
// widths with the source font and confirmed by the printing program's checksum of the source
// glyph numbers. Empty when no assignment matches the checksum.
QList<int> fnSourceGlyphs(const PrintedSubset& subset, const SourceFont& source);

// CRC-32 (the polynomial of zip and PNG).
quint32 fnCrc32(const QByteArray& bytes);

}  // namespace vpub
