/*
 * Gives the fonts in a printed PostScript file a table from glyph names to characters.
 * fnRestoreFontText copies the file line by line and holds back each font resource until its end;
 * withCharacters then inserts the table that glyphTable builds from the subset and its source font
 * file. A font that fails a check on the way is written back unchanged. One SourceFonts serves the
 * whole run, so subsets of the same font share one read of the file.
 */
#include "export/postscript_text.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <memory>

#include "export/font_text.h"

namespace vpub {

namespace {

constexpr qsizetype kLargestResource = 32 * 1024 * 1024;
constexpr qint64 kLargestFontFile = 64 * 1024 * 1024;

// The font files the subsets of one document were made from, each read once.
class SourceFonts {
public:
    // The font at `path` when it is the file whose checksum the subset recorded.
    const SourceFont* find(const QString& path, quint32 checksum) {
        const auto known = fonts_.constFind(path);
        // The checksum is compared on each call, not just on the first, because two subsets may
        // name the same path with different checksums.
        if (known != fonts_.constEnd()) return checked(known->get(), path, checksum);
        std::shared_ptr<SourceFont> font;
        const QFileInfo info(path);
        QFile file(path);
        // The path comes from the printed document, so only an absolute path to a regular file
        // within the size limit is read.
        if (info.isAbsolute() && info.isFile() && info.size() <= kLargestFontFile &&
            file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            checksums_.insert(path, fnCrc32(bytes));
            if (auto parsed = TrueTypeFont::parse(bytes))
                font = std::make_shared<SourceFont>(std::move(*parsed));
        }
        // A null font is stored as well, so a file that could not be read or parsed is not tried
        // again. The map owns the fonts, so the pointers handed out last as long as this object.
        fonts_.insert(path, font);
        return checked(font.get(), path, checksum);
    }

private:
    const SourceFont* checked(const SourceFont* font, const QString& path, quint32 checksum) {
        return font && checksums_.value(path) == checksum ? font : nullptr;
    }

    QHash<QString, std::shared_ptr<SourceFont>> fonts_;
    QHash<QString, quint32> checksums_;
};

// The subset's TrueType data: the hex strings of its /sfnts array, joined. A string of odd
// length ends in a pad byte that is not part of the font.
QByteArray sfnts(const QByteArray& resource) {
    const qsizetype start = resource.indexOf("/sfnts [");
    const qsizetype end = resource.indexOf("] def", start);
    if (start < 0 || end < 0) return {};
    QByteArray font;
    for (qsizetype at = resource.indexOf('<', start); at >= 0 && at < end;) {
        const qsizetype close = resource.indexOf('>', at);
        // A string that does not close before the array ends gives no data at all, rather than a
        // font with a piece missing.
        if (close < 0 || close > end) return {};
        QByteArray part = QByteArray::fromHex(resource.mid(at + 1, close - at - 1));
        if (part.size() % 2 == 1) part.chop(1);
        font += part;
        at = resource.indexOf('<', close);
    }
    return font;
}

QByteArray utf16Hex(const QString& text) {
    QByteArray hex;
    // Each UTF-16 unit takes four digits, so "fi" becomes 00660069 and a character beyond U+FFFF
    // becomes its two surrogates.
    for (const QChar c : text) hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
    return hex.toUpper();
}

// The table that gives each encoded glyph its text, or "" when the subset cannot be matched.
QByteArray glyphTable(const QByteArray& resource, SourceFonts& fonts) {
    static const QRegularExpression source(
        QStringLiteral(R"(^%- Font subset generated from a source font file: '([^\n]*)'$)"),
        QRegularExpression::MultilineOption);
    static const QRegularExpression encoding(QStringLiteral(R"(^Encoding (\d+) /glyph(\d+) put$)"),
                                             QRegularExpression::MultilineOption);
    static const QRegularExpression xuid(
        QStringLiteral(
            R"(^/XUID \[103 0 1 16#([0-9A-Fa-f]{8}) (\d+) 16#([0-9A-Fa-f]{8}) 16#([0-9A-Fa-f]{8})\] def$)"),
        QRegularExpression::MultilineOption);
    const QString text = QString::fromLatin1(resource);
    const auto file = source.match(text), sums = xuid.match(text);
    // A resource that already has a /FontInfo is left alone, since the table would be added as a
    // second one.
    if (!file.hasMatch() || !sums.hasMatch() || resource.contains("/FontInfo")) return {};
    // A zero code stands ahead of the codes read and counts in both checks below: three Encoding
    // lines need a recorded count of 4.
    QByteArray codes(1, '\0');
    PrintedSubset subset{{}, {}, sums.captured(3).toUInt(nullptr, 16)};
    for (auto it = encoding.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        codes += char(m.captured(1).toInt());
        subset.encodedGlyphs.append(m.captured(2).toInt());
    }
    // The codes as read must be the ones the suite wrote.
    if (codes.size() != sums.captured(2).toInt() ||
        fnCrc32(codes) != sums.captured(4).toUInt(nullptr, 16))
        return {};
    auto glyphs = TrueTypeFont::parse(sfnts(resource));
    const SourceFont* font = fonts.find(file.captured(1), sums.captured(1).toUInt(nullptr, 16));
    if (!glyphs || !font) return {};
    subset.glyphs = std::move(*glyphs);
    // The result runs parallel to encodedGlyphs: entry i is the source font's glyph for the i-th
    // encoded one. The loop below relies on that order.
    const QList<int> sourceGlyphs = fnSourceGlyphs(subset, *font);
    QByteArray table;
    for (qsizetype i = 0; i < sourceGlyphs.size(); ++i) {
        const QString characters = font->texts.value(sourceGlyphs[i]);
        // A glyph without known characters gets no entry. Glyph 3 standing for "fi" gives "/glyph3
        // <00660069>". If no glyph has any, the table is empty and the resource stays as it was.
        if (!characters.isEmpty())
            table += "/glyph" + QByteArray::number(subset.encodedGlyphs[i]) + " <" +
                     utf16Hex(characters) + ">\n";
    }
    return table;
}

// The font resource with its glyphs' characters, or as it was.
QByteArray withCharacters(const QByteArray& resource, SourceFonts& fonts, int& restored) {
    // The anchor is a whole line, line breaks included, so only a Type 42 font matches and the
    // insertion starts on a fresh line right after it.
    const QByteArray anchor = "\n/FontType 42 def\n";
    const qsizetype at = resource.indexOf(anchor);
    if (at < 0) return resource;
    const QByteArray table = glyphTable(resource, fonts);
    if (table.isEmpty()) return resource;
    ++restored;
    QByteArray out = resource;
    return out.insert(at + anchor.size(),
                      "/FontInfo << /GlyphNames2Unicode <<\n" + table + ">> >> def\n");
}

}  // namespace

int fnRestoreFontText(const QString& postScript) {
    QFile in(postScript);
    // QSaveFile writes to a temporary file and replaces the target on commit, so the same path can
    // be read and rewritten at once, and a failure leaves the printed file intact.
    QSaveFile out(postScript);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) return -1;
    SourceFonts fonts;
    int restored = 0;
    QByteArray resource;
    bool inResource = false;
    while (!in.atEnd()) {
        const QByteArray line = in.readLine();
        if (!inResource && line.startsWith("%%BeginResource: font ")) inResource = true;
        if (!inResource) {
            out.write(line);
            continue;
        }
        resource += line;
        // A resource that outgrows the limit is written out as it stands, which bounds the memory
        // used. The rest of it is then copied line by line like ordinary text.
        if (line.startsWith("%%EndResource") || resource.size() > kLargestResource) {
            out.write(line.startsWith("%%EndResource") ? withCharacters(resource, fonts, restored)
                                                       : resource);
            resource.clear();
            inResource = false;
        }
    }
    // If the file ends inside a resource, the lines held back are still written, unchanged.
    // Otherwise this is empty.
    out.write(resource);
    // The commit fails if an earlier write did, so the write results need no check of their own.
    // The count covers only fonts that were given a table.
    return out.commit() ? restored : -1;
}

}  // namespace vpub
