#include "export/font_text.h"

#include <QMap>
#include <QSet>
#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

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

using Candidates = QHash<int, QList<int>>;  // by subset glyph: the source glyphs it may be

// The subset glyphs that matching looks at: the encoded ones and the components of composites,
// each after its components.
QList<int> neededGlyphs(const TrueTypeFont& subset, const QList<int>& encoded) {
    QList<int> order;
    QSet<int> seen;
    // Depth first, without recursion: a damaged font can nest its composites deeply.
    struct Visit {
        int glyph;
        QList<TrueTypeFont::Component> parts;
        qsizetype next = 0;
    };
    for (int root : encoded) {
        if (root < 0 || root >= subset.glyphCount() || seen.contains(root)) continue;
        seen.insert(root);
        QList<Visit> stack = {{root, subset.components(root)}};
        while (!stack.isEmpty()) {
            Visit& top = stack.last();
            if (top.next == top.parts.size()) {
                order.append(top.glyph);
                stack.removeLast();
                continue;
            }
            const int part = top.parts[top.next++].glyph;
            if (part >= subset.glyphCount() || seen.contains(part)) continue;
            seen.insert(part);
            stack.append({part, subset.components(part)});
        }
    }
    return order;
}

// Source glyphs with the subset glyph's outline and width; for a composite, only those whose
// components may be the subset's components. `needed` lists components before the composites
// made of them, so that one pass narrows composites of composites.
Candidates candidates(const TrueTypeFont& subset, const SourceFont& from,
                      const QList<int>& needed) {
    const TrueTypeFont& source = from.font;
    Candidates out;
    for (int id : needed) {
        QList<int>& found = out[id];
        for (int s : from.byOutline.value(outlineKey(subset, id)))
            if (source.advance(s) == subset.advance(id)) found.append(s);
    }
    for (int id : needed) {
        const QList<TrueTypeFont::Component> parts = subset.components(id);
        if (parts.isEmpty()) continue;
        QList<QSet<int>> allowed;  // by component: the source glyphs it may be
        for (const TrueTypeFont::Component& part : parts) {
            const QList<int> found = out.value(part.glyph);
            allowed.append(QSet<int>(found.begin(), found.end()));
        }
        out[id].removeIf([&](int s) {
            const QList<TrueTypeFont::Component> sourceParts = source.components(s);
            if (sourceParts.size() != parts.size()) return true;
            for (qsizetype i = 0; i < parts.size(); ++i)
                if (!allowed[i].contains(sourceParts[i].glyph)) return true;
            return false;
        });
    }
    return out;
}

// Tries the assignments of source glyphs in order of preference (each glyph's candidates as
// found, the lowest number first) until one matches the checksum; gives up after `limit`. The
// checksum is of the glyph numbers in either byte order, .notdef first; each try rewrites only
// the numbers that changed.
QList<int> confirmed(const QList<QList<int>>& choices, quint32 checksum, int limit) {
    QList<qsizetype> pick(choices.size(), 0);
    QByteArray little(2 * (choices.size() + 1), '\0'), big = little;
    auto put = [&](qsizetype i) {
        const int g = choices[i][pick[i]];
        little[2 * i + 2] = big[2 * i + 3] = char(g & 0xFF);
        little[2 * i + 3] = big[2 * i + 2] = char((g >> 8) & 0xFF);
    };
    for (qsizetype i = 0; i < choices.size(); ++i) put(i);
    for (int tried = 0; tried < limit; ++tried) {
        if (fnCrc32(little) == checksum || fnCrc32(big) == checksum) {
            QList<int> glyphs;
            for (qsizetype i = 0; i < choices.size(); ++i) glyphs.append(choices[i][pick[i]]);
            return glyphs;
        }
        qsizetype i = 0;  // the next assignment, as an odometer turns
        while (i < pick.size() && ++pick[i] == choices[i].size()) {
            pick[i] = 0;
            put(i++);
        }
        if (i == pick.size()) break;
        put(i);
    }
    return {};
}

QString spelled(char32_t c) {
    const QString text = QString::fromUcs4(&c, 1);
    // Compatibility ligatures (U+FB00 "ff" to U+FB06) are searched for as their letters.
    return c >= 0xFB00 && c <= 0xFB06 ? text.normalized(QString::NormalizationForm_KC) : text;
}

// The longest text a glyph gets from the glyphs it was made from: a damaged font can make
// ligatures of ligatures until the texts no longer fit in memory; real ligatures stand for a few
// characters.
constexpr qsizetype kLongestMadeText = 256;

QHash<int, QString> glyphTexts(const TrueTypeFont& font) {
    QHash<int, QString> texts;
    const QHash<int, char32_t> characters = font.lowestCharacters();
    for (auto it = characters.begin(); it != characters.end(); ++it)
        texts.insert(it.key(), spelled(*it));
    const QHash<int, QList<QList<int>>> sources = fnGlyphSources(font);
    // A glyph made from made glyphs gets its text once those have theirs: in rounds, each glyph
    // whose sources' glyphs all got their texts in the rounds before takes the first such
    // source. Each source counts the glyphs it still waits for, so that every glyph is looked at
    // once for each source it is part of.
    struct Waiting {
        int glyph;
        qsizetype source;   // its index among the glyph's sources
        qsizetype missing;  // glyphs of the source without a text yet
    };
    const auto eachSource = [&](auto&& visit) {
        for (auto it = sources.begin(); it != sources.end(); ++it)
            if (!texts.contains(it.key()))
                for (qsizetype i = 0; i < it->size(); ++i) visit(it.key(), i, it->at(i));
    };
    // By glyph: the sources it is part of, uses[firstUse[g]] to uses[firstUse[g + 1]].
    // Substitutions name glyphs by 16-bit numbers.
    constexpr int kGlyphs = 0x10000;
    QList<Waiting> waiting;
    std::vector<qsizetype> firstUse(kGlyphs + 1, 0);
    eachSource([&](int glyph, qsizetype i, const QList<int>& parts) {
        for (int part : parts)
            if (part >= 0 && part < kGlyphs) ++firstUse[size_t(part) + 1];
        waiting.append({glyph, i, parts.size()});
    });
    std::partial_sum(firstUse.begin(), firstUse.end(), firstUse.begin());
    std::vector<qsizetype> uses(size_t(firstUse.back()));
    std::vector<qsizetype> next(firstUse.begin(), firstUse.end() - 1);
    qsizetype index = 0;
    eachSource([&](int, qsizetype, const QList<int>& parts) {
        for (int part : parts)
            if (part >= 0 && part < kGlyphs) uses[size_t(next[size_t(part)]++)] = index;
        ++index;
    });
    QList<int> known = texts.keys();
    while (!known.isEmpty()) {
        QMap<int, QList<qsizetype>> complete;  // by glyph: its sources complete in this round
        for (int glyph : known) {
            if (glyph < 0 || glyph >= kGlyphs) continue;
            for (qsizetype u = firstUse[size_t(glyph)]; u < firstUse[size_t(glyph) + 1]; ++u) {
                Waiting& w = waiting[uses[size_t(u)]];
                if (--w.missing == 0 && !texts.contains(w.glyph))
                    complete[w.glyph].append(w.source);
            }
        }
        known.clear();
        for (auto it = complete.begin(); it != complete.end(); ++it) {
            std::sort(it->begin(), it->end());
            const QList<QList<int>> made = sources.value(it.key());
            for (qsizetype source : *it) {
                QString text;
                for (int part : made[source]) text += texts.value(part);
                if (text.size() > kLongestMadeText) continue;
                texts.insert(it.key(), text);
                known.append(it.key());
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
    for (int id : subset.encodedGlyphs)
        if (id <= 0 || id >= subset.glyphs.glyphCount()) return {};
    const Candidates found =
        candidates(subset.glyphs, source, neededGlyphs(subset.glyphs, subset.encodedGlyphs));
    QList<QList<int>> choices;
    for (int id : subset.encodedGlyphs) {
        if (found.value(id).isEmpty()) return {};
        choices.append(found.value(id));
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
