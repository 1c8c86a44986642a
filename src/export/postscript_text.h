#pragma once

#include <QString>

namespace vpub {

// Gives the fonts of PostScript printed by the office suite back the characters their glyphs
// draw. The suite embeds each TrueType font as a subset whose glyphs are named only by number
// ("glyph7"), so a distiller cannot tell which character a glyph draws and the PDF has no
// searchable text. Each subset names the font file it was made from and records checksums of
// that file and of the glyphs it took from it: the subset's glyphs are matched with the file's
// by outline and width, the match is confirmed by the checksum, and each glyph's characters go
// into the font as a GlyphNames2Unicode table, which the distiller turns into the PDF font's
// ToUnicode map. A font that cannot be matched so (its file changed or missing) stays as
// printed; nothing else in the file changes. Rewrites the file in place; returns the number of
// fonts given their characters, or -1 when the file could not be rewritten.
int fnRestoreFontText(const QString& postScript);

}  // namespace vpub
