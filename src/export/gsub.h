#pragma once

#include <QHash>
#include <QList>

#include "export/sfnt.h"

namespace vpub {

// The glyphs a font's substitutions (GSUB) make out of other glyphs, and from which: a
// ligature from its components ("ffi" from f, f, i), a variant (small capital, old-style
// figure, alternate) from its plain glyph. Such glyphs have no characters of their own in the
// character map; they stand for the characters of the glyphs they were made from.
QHash<int, QList<QList<int>>> fnGlyphSources(const TrueTypeFont& font);

}  // namespace vpub
