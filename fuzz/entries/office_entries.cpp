// The font resources of PostScript printed by the office suite, and the font files they name.
#include <QFile>
#include <QRegularExpression>
#include <cstdlib>

#include "export/font_text.h"
#include "export/postscript_text.h"
#include "fuzz_entries.h"
#include "scratch.h"

namespace vpub::fuzz {

namespace {

QByteArray readBack(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The text with the character tables that fnRestoreFontText adds taken out again.
QByteArray withoutCharacterTables(QByteArray text) {
    static const QRegularExpression table(QStringLiteral(
        "/FontInfo << /GlyphNames2Unicode <<\n(/glyph\\d+ <[0-9A-F]+>\n)*>> >> def\n"));
    return QString::fromLatin1(text).remove(table).toLatin1();
}

}  // namespace

// The input as a font file: its character map, substitutions and glyph outlines, matched against
// itself as a subset would be.
int fontFiles(const std::uint8_t* data, std::size_t size) {
    const auto font = TrueTypeFont::parse(bytesOf(data, size));
    if (!font) return 0;
    for (int id = 0; id < font->glyphCount(); ++id) font->components(id);
    const SourceFont source(*font);  // its character map and substitutions
    // The font as its own subset: its first glyphs, with the checksum the printing program
    // records for them (16-bit glyph numbers, little-endian, .notdef first).
    PrintedSubset subset{*font, {}, 0};
    QByteArray numbers(2, '\0');
    for (int id = 1; id < std::min(font->glyphCount(), 64); ++id) {
        subset.encodedGlyphs.append(id);
        numbers += char(id & 0xFF);
        numbers += char(id >> 8);
    }
    subset.glyphChecksum = fnCrc32(numbers);
    fnSourceGlyphs(subset, source);
    return 0;
}

// Four bytes (big-endian) give the length of a font file, which follows; the rest is printed
// PostScript whose fonts get their characters back. In the PostScript, "@SOURCE@" stands for the
// font file's path and "@SOURCECRC@" for its checksum, so that its subsets can be matched with
// the file. Nothing but the character tables may change in the file.
int printedFonts(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::size_t fontSize =
        std::min<std::size_t>(size - 4, quint32(data[0]) << 24 | quint32(data[1]) << 16 |
                                            quint32(data[2]) << 8 | quint32(data[3]));
    const QByteArray font = bytesOf(data + 4, fontSize);
    const QString fontPath = scratchFile(QStringLiteral("source.ttf"), font);
    QByteArray printed = bytesOf(data + 4 + fontSize, size - 4 - fontSize);
    printed.replace("@SOURCECRC@", QByteArray::number(fnCrc32(font), 16).rightJustified(8, '0'));
    printed.replace("@SOURCE@", QFile::encodeName(fontPath));
    const QString path = scratchFile(QStringLiteral("printed.ps"), printed);
    const int restored = fnRestoreFontText(path);
    const QByteArray after = readBack(path);
    if (restored == 0 && after != printed) std::abort();
    if (restored > 0 && withoutCharacterTables(after) != withoutCharacterTables(printed))
        std::abort();
    return 0;
}

}  // namespace vpub::fuzz
