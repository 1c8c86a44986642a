#include "export/font_text.h"

#include <QSet>
#include <algorithm>
#include <array>

#include "export/gsub.h"

namespace vpub {

namespace {

// A glyph's outline data as a key for finding equal glyphs: the numbers of a composite's
// components zeroed (the subset numbers them anew), trailing padding dropped.
QByteArray outlineKey(const TrueTypeFont& font, int id) {
    QByteArray data = font.glyph(id).bytes();
    for (const TrueTypeFont::Component& c : font.components(id)) {
        if (c.at + 1 < data.size()) data[c.at] = data[c.at + 1] = 0;
    }
    while (data.endsWith('\0')) data.chop(1);
    return data;
}

using Candidates = QList<QList<int>>;  // by subset glyph: the source glyphs it may be

// Source glyphs with the subset glyph's outline and width; for a composite, only those whose
// components may be the subset's components.
Candidates candidates(const TrueTypeFont& subset, const SourceFont& from) {
    const TrueTypeFont& source = from.font;
    Candidates out(subset.glyphCount());
    for (int id = 0; id < subset.glyphCount(); ++id)
        for (int s : from.byOutline.value(outlineKey(subset, id)))
            if (source.advance(s) == subset.advance(id)) out[id].append(s);
    // Composites of composites: narrow until nothing changes.
    for (bool changed = true; changed;) {
        changed = false;
        for (int id = 0; id < subset.glyphCount(); ++id) {
            const QList<TrueTypeFont::Component> parts = subset.components(id);
            if (parts.isEmpty()) continue;
            const qsizetype before = out[id].size();
            out[id].removeIf([&](int s) {
                const QList<TrueTypeFont::Component> sourceParts = source.components(s);
                if (sourceParts.size() != parts.size()) return true;
                for (qsizetype i = 0; i < parts.size(); ++i)
                    if (parts[i].glyph >= out.size() ||
                        !out[parts[i].glyph].contains(sourceParts[i].glyph))
                        return true;
                return false;
            });
            changed = changed || out[id].size() != before;
        }
    }
    return out;
}

QByteArray glyphNumbers(const QList<int>& glyphs, bool bigEndian) {
    QByteArray bytes;
    auto add = [&](int g) {
        const char hi = char((g >> 8) & 0xFF), lo = char(g & 0xFF);
        bytes += bigEndian ? QByteArray(1, hi) + lo : QByteArray(1, lo) + hi;
    };
    add(0);  // .notdef comes first
    for (int g : glyphs) add(g);
    return bytes;
}

// Tries the assignments of source glyphs in order of preference (each glyph's candidates as
// found, the lowest number first) until one matches the checksum; gives up after `limit`.
QList<int> confirmed(const QList<QList<int>>& choices, quint32 checksum, int limit) {
    QList<qsizetype> pick(choices.size(), 0);
    for (int tried = 0; tried < limit; ++tried) {
        QList<int> glyphs;
        for (qsizetype i = 0; i < choices.size(); ++i) glyphs.append(choices[i][pick[i]]);
        for (const bool bigEndian : {false, true})
            if (fnCrc32(glyphNumbers(glyphs, bigEndian)) == checksum) return glyphs;
        qsizetype i = 0;  // the next assignment, as an odometer turns
        while (i < pick.size() && ++pick[i] == choices[i].size()) pick[i++] = 0;
        if (i == pick.size()) break;
    }
    return {};
}

QString spelled(char32_t c) {
    const QString text = QString::fromUcs4(&c, 1);
    // Compatibility ligatures (U+FB00 "ff" to U+FB06) are searched for as their letters.
    return c >= 0xFB00 && c <= 0xFB06 ? text.normalized(QString::NormalizationForm_KC) : text;
}

QHash<int, QString> glyphTexts(const TrueTypeFont& font) {
    QHash<int, QString> texts;
    const QHash<int, QList<char32_t>> characters = font.characters();
    for (auto it = characters.begin(); it != characters.end(); ++it)
        texts.insert(it.key(), spelled(*std::min_element(it->begin(), it->end())));
    const QHash<int, QList<QList<int>>> sources = fnGlyphSources(font);
    // A glyph made from made glyphs gets its text once those have theirs.
    for (bool changed = true; changed;) {
        changed = false;
        for (auto it = sources.begin(); it != sources.end(); ++it) {
            if (texts.contains(it.key())) continue;
            for (const QList<int>& parts : *it) {
                QString text;
                const bool known = std::all_of(parts.begin(), parts.end(), [&](int part) {
                    const auto t = texts.constFind(part);
                    if (t != texts.constEnd()) text += *t;
                    return t != texts.constEnd();
                });
                if (!known) continue;
                texts.insert(it.key(), text);
                changed = true;
                break;
            }
        }
    }
    return texts;
}

}  // namespace

SourceFont::SourceFont(TrueTypeFont f) : font(std::move(f)), texts(glyphTexts(font)) {
    for (int id = 0; id < font.glyphCount(); ++id) byOutline[outlineKey(font, id)].append(id);
}

QList<int> fnSourceGlyphs(const PrintedSubset& subset, const SourceFont& source) {
    const Candidates found = candidates(subset.glyphs, source);
    QList<QList<int>> choices;
    for (int id : subset.encodedGlyphs) {
        if (id <= 0 || id >= found.size() || found[id].isEmpty()) return {};
        choices.append(found[id]);
    }
    return confirmed(choices, subset.glyphChecksum, 1 << 16);
}

quint32 fnCrc32(const QByteArray& bytes) {
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char b : bytes) crc = table[(crc ^ uchar(b)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

}  // namespace vpub
