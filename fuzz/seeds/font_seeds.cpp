// Font files with character maps, composites and substitutions, and PostScript printed with a
// subset of one of them, as the office suite prints its fonts.
#include "export/font_text.h"
#include "font_builder.h"
#include "seeds.h"
#include "support/sample_files.h"

namespace vpub::test {

namespace {

QByteArray box(int left, int bottom, int right, int top) {
    return simpleGlyph({{left, bottom}, {left, top}, {right, top}, {right, bottom}});
}

// Glyphs of the source font.
enum : int {
    kNotdef,
    kSpace,
    kF,
    kI,
    kFi,
    kA,
    kSmallA,
    kLowA,
    kDieresis,
    kIDieresis,
    kAltA,
    kFf,
    kFfi,
    kSmallCapA
};

FontSpec sourceFont() {
    FontSpec spec;
    spec.glyphs = {
        {box(50, 0, 450, 700), 500},
        {{}, 250},
        {simpleGlyph({{80, 0}, {80, 600}, {300, 700}, {320, 650}, {160, 560}, {160, 0}}), 320},
        {box(80, 0, 160, 480), 240},
        {simpleGlyph({{80, 0}, {80, 600}, {300, 700}, {460, 480}, {460, 0}}), 540},
        {simpleGlyph({{0, 0}, {300, 700}, {600, 0}}), 600},
        {simpleGlyph({{0, 0}, {220, 480}, {440, 0}}), 440},
        {simpleGlyph({{40, 0}, {40, 480}, {400, 480}, {400, 0}, {200, 240}}), 440},
        {box(40, 560, 200, 640), 240},
        {compositeGlyph({{kI, {0, 0}}, {kDieresis, {0, 0}}}), 240},
        {simpleGlyph({{40, 0}, {40, 500}, {400, 460}, {400, 0}}), 440},
        {simpleGlyph({{80, 0}, {80, 600}, {560, 700}, {560, 0}}), 620},
        {simpleGlyph({{80, 0}, {80, 600}, {700, 700}, {780, 0}}), 840},
        {simpleGlyph({{0, 0}, {240, 520}, {480, 0}}), 480},
    };
    spec.characters = {{0x20, kSpace}, {'A', kA},         {'a', kLowA},       {'f', kF},
                       {'i', kI},      {0xA8, kDieresis}, {0xEF, kIDieresis}, {0xFB01, kFi}};
    spec.gsub = gsubTable({
        {4, {ligatureSubst({{{kF, kF, kI}, kFfi}, {{kF, kF}, kFf}, {{kF, kI}, kFi}})}},
        {1, {singleSubstList({{kLowA, kSmallA}})}},
        {3, {alternateSubst({{kLowA, {kAltA}}})}},
        {7, {extensionSubst(1, singleSubstDelta({kA}, kSmallCapA - kA))}},
    });
    return spec;
}

// A font of 32-bit character codes and short glyph offsets, with a composite of composites and
// its ligature behind an extension lookup.
FontSpec otherFont() {
    FontSpec spec;
    spec.glyphs = {
        {{}, 500},
        {box(0, 0, 300, 500), 320},
        {simpleGlyph({{0, 0}, {150, 500}, {300, 0}}), 320},
        {box(0, 0, 600, 500), 640},
        {compositeGlyph({{1, {0, 0}}, {2, {320, 0}}}), 640},
        {compositeGlyph({{4, {0, 0}}, {1, {640, 0}}}), 960},
    };
    spec.characters = {{'x', 1}, {'y', 2}, {0x1D400, 5}};
    spec.cmapFormat = 12;
    spec.longLoca = false;
    spec.gsub = gsubTable({{7, {extensionSubst(4, ligatureSubst({{{1, 2}, 3}}))}}});
    return spec;
}

// The glyphs a subset keeps, by their number in the source font, in the subset's order.
const QList<int> kSubsetGlyphs = {kNotdef, kF, kI, kFf, kSmallA, kIDieresis, kDieresis};

FontSpec subsetFont() {
    const FontSpec source = sourceFont();
    FontSpec spec;
    for (int g : kSubsetGlyphs) spec.glyphs.append(source.glyphs[g]);
    // The composite names the subset's own glyph numbers.
    spec.glyphs[kSubsetGlyphs.indexOf(kIDieresis)].outline =
        compositeGlyph({{int(kSubsetGlyphs.indexOf(kI)), {0, 0}},
                        {int(kSubsetGlyphs.indexOf(kDieresis)), {0, 0}}});
    spec.cmapFormat = 0;
    return spec;
}

QByteArray hex32(quint32 v) {
    return QByteArray::number(v, 16).toUpper().rightJustified(8, '0');
}

// A font resource as the suite prints a subset: its source file named in a comment, each code
// put into the encoding, the checksums in the XUID and the TrueType data as hex strings.
QByteArray printedResource(const QByteArray& name, const QByteArray& source, const QByteArray& sfnt,
                           bool bigEndianChecksum) {
    QByteArray codes(1, '\0'), numbers(2, '\0'), encoding;
    for (int code = 1; code < kSubsetGlyphs.size(); ++code) {
        codes += char(code);
        const int g = kSubsetGlyphs[code];
        numbers += bigEndianChecksum ? QByteArray(1, char(g >> 8)) + char(g & 0xFF)
                                     : QByteArray(1, char(g & 0xFF)) + char(g >> 8);
        encoding += "Encoding " + QByteArray::number(code) + " /glyph" + QByteArray::number(code) +
                    " put\n";
    }
    QByteArray hex = sfnt.toHex().toUpper() + "00";  // odd: the last byte pads
    QByteArray lines;
    for (qsizetype i = 0; i < hex.size(); i += 64) lines += hex.mid(i, 64) + '\n';
    QByteArray names;
    for (int code = 0; code < kSubsetGlyphs.size(); ++code)
        names += (code ? "/glyph" + QByteArray::number(code) : QByteArray("/.notdef")) + ' ' +
                 QByteArray::number(code) + " def\n";
    return "%%BeginResource: font " + name + "\n%!PS-TrueTypeFont-1.1-1.0\n" +
           "%- Font subset generated from a source font file: '" + source + "'\n" +
           "11 dict begin\n/FontName (" + name + ") cvn def\n/PaintType 0 def\n" +
           "/FontMatrix [1 0 0 1 0 0] def\n/FontBBox [0 -200 1000 800] def\n/FontType 42 def\n" +
           "/Encoding 256 array def\n    0 1 255 {Encoding exch /.notdef put} for\n" + encoding +
           "/XUID [103 0 1 16#@SOURCECRC@ " + QByteArray::number(codes.size()) + " 16#" +
           hex32(fnCrc32(numbers)) + " 16#" + hex32(fnCrc32(codes)) + "] def\n/sfnts [<\n" +
           lines.chopped(1) + ">\n] def\n/CharStrings " + QByteArray::number(kSubsetGlyphs.size()) +
           " dict dup begin\n" + names +
           "end readonly def\nFontName currentdict end definefont pop\n%%EndResource\n";
}

// A printed_fonts input: the source font's length, the font, the PostScript.
QByteArray printedInput(const QByteArray& font, const QByteArray& resources) {
    QByteArray out;
    for (int shift = 24; shift >= 0; shift -= 8) out += char((font.size() >> shift) & 0xFF);
    QByteArray ps = postScriptPages(1);
    ps.insert(ps.indexOf("%%Page:"), "%%BeginSetup\n" + resources + "%%EndSetup\n");
    return out + font + ps;
}

}  // namespace

QList<Seed> fontSeeds() {
    const QByteArray source = buildFont(sourceFont());
    const QByteArray subset = buildFont(subsetFont());
    const QByteArray matched = printedResource("SeedSansFID1HGSet1", "@SOURCE@", subset, false);
    QByteArray named = printedResource("SeedSansFID2HGSet1", "@SOURCE@", subset, true);
    named.replace("/FontType 42 def\n", "/FontType 42 def\n/FontInfo << >> def\n");
    return {
        {"font_files", QStringLiteral("source-with-substitutions"), source},
        {"font_files", QStringLiteral("codes-32-bit-short-offsets"), buildFont(otherFont())},
        {"font_files", QStringLiteral("printed-subset"), subset},
        {"printed_fonts", QStringLiteral("subset-of-its-source"), printedInput(source, matched)},
        {"printed_fonts", QStringLiteral("subsets-matched-missing-and-named"),
         printedInput(
             source, printedResource("SeedSansFID3HGSet1", "@SOURCE@", subset, true) +
                         printedResource("SeedSansFID4HGSet1", "/no/such/font.ttf", subset, false) +
                         named)},
    };
}

}  // namespace vpub::test
