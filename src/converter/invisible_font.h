#pragma once

#include <QByteArray>
#include <QString>

namespace vpub::converter {

// The font of the text layer over a scanned page: its glyphs draw nothing and are all as wide
// (half an em), so that a word is laid over its picture by stretching it to the picture's
// width. Characters are written as their UTF-16 code (Identity-H), and the ToUnicode map gives
// each code back as that character, so readers find, select and copy the words.
namespace invisible_font {

// Every glyph's advance, in thousandths of an em.
constexpr int kAdvance = 500;

// A TrueType font program of two empty glyphs, for FontFile2.
QByteArray trueTypeProgram();

// The CIDToGIDMap stream's data: every code shows glyph 1.
QByteArray cidToGidMap();

// The ToUnicode CMap: each two-byte code is the character of that UTF-16 code.
QByteArray toUnicodeCMap();

// The text as the font's codes, for a hex string: characters outside the Basic Multilingual
// Plane and control characters are left out.
QByteArray codes(const QString& text);
// How many characters codes() keeps.
int codeCount(const QString& text);

}  // namespace invisible_font

}  // namespace vpub::converter
