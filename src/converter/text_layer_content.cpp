/*
 * Writes recognised words as one PDF text object. Each word that has codes and a positive size and
 * length gets its own font size, horizontal stretch and text matrix, so no word's place depends on
 * the one before it.
 */
#include "converter/text_layer_content.h"

#include "converter/invisible_font.h"

namespace vpub::converter {

namespace {

// Fixed notation, because PDF numbers have no exponent. Trailing zeros go only while a point is
// left: "12.500" becomes "12.5", "100.000" becomes "100", and "-0.000" ends as "0".
QByteArray num(double v) {
    QByteArray s = QByteArray::number(v, 'f', 3);
    while (s.contains('.') && (s.endsWith('0') || s.endsWith('.'))) s.chop(1);
    return s == "-0" ? QByteArray("0") : s;
}

// The unit vector of a reading direction (clockwise degrees) in the picture's pixels, y down.
QPointF along(int direction) {
    switch (direction) {
        case 90:
            return {0, 1};
        case 180:
            return {-1, 0};
        case 270:
            return {0, -1};
        default:
            return {1, 0};
    }
}

}  // namespace

QByteArray textLayerContent(const QList<RecognisedWord>& words, const QByteArray& font,
                            const std::function<QPointF(QPointF)>& toPage) {
    QByteArray out = "BT 3 Tr\n";
    for (const RecognisedWord& word : words) {
        const int count = invisible_font::codeCount(word.text);
        // A zero count or size would also make the natural width below zero, and it is divided by.
        if (count == 0 || word.size <= 0 || word.length <= 0) continue;
        // The text's own axes: along the baseline, and up its letters.
        const QPointF x = along(word.direction);
        // With y down, direction 0 gives up as (0, -1); direction 90 reads downwards, and its
        // letters' tops point right, (1, 0).
        const QPointF up(x.y(), -x.x());
        const QPointF origin = toPage(word.origin);
        // Subtracting the mapped origin leaves only the turn and scale of one pixel, so the font
        // size can stay in pixels.
        const QPointF xAxis = toPage(word.origin + x) - origin;
        const QPointF yAxis = toPage(word.origin + up) - origin;
        // The width before stretching. Were kAdvance 500, 5 codes at size 20 would be 50 wide, and
        // a word 60 long would get a stretch of 120 percent.
        const double natural = count * word.size * invisible_font::kAdvance / 1000.0;
        out += font + ' ' + num(word.size) + " Tf " + num(100.0 * word.length / natural) + " Tz " +
               num(xAxis.x()) + ' ' + num(xAxis.y()) + ' ' + num(yAxis.x()) + ' ' + num(yAxis.y()) +
               ' ' + num(origin.x()) + ' ' + num(origin.y()) + " Tm <" +
               invisible_font::codes(word.text) + "> Tj\n";
    }
    return out + "ET\n";
}

}  // namespace vpub::converter
