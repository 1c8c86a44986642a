// The font resources of PostScript printed by the office suite, and the font files they name.
#include "export/font_text.h"
#include "export/postscript_text.h"
#include "fuzz_entries.h"
#include "scratch.h"

namespace vpub::fuzz {

// The input both as a font file (its character map, substitutions and glyph outlines, matched
// against itself as a subset would be) and as printed PostScript whose fonts get their
// characters back.
int officeFonts(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = bytesOf(data, size);
    if (auto font = TrueTypeFont::parse(bytes)) {
        const SourceFont source(*font);
        // The font as its own subset: its first glyphs, with the checksum the printing
        // program records for them (16-bit glyph numbers, little-endian, .notdef first).
        PrintedSubset subset{*font, {}, 0};
        QByteArray numbers(2, '\0');
        for (int id = 1; id < std::min(font->glyphCount(), 64); ++id) {
            subset.encodedGlyphs.append(id);
            numbers += char(id & 0xFF);
            numbers += char(id >> 8);
        }
        subset.glyphChecksum = fnCrc32(numbers);
        fnSourceGlyphs(subset, source);
    }
    fnRestoreFontText(scratchFile(QStringLiteral("printed.ps"), bytes));
    return 0;
}

}  // namespace vpub::fuzz
