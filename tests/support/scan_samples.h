#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// Scanned paper as a data set's back catalogue holds it, made by the tests from words they
// know: drawings with a title block and labels, typed letters and text pages. Pages are drawn
// in bands, so that an A0 sheet at 400 dpi never needs more than its 1-bit picture in memory.
namespace vpub::test {

struct ScanOptions {
    double dpi = 300;
    int bits = 1;      // 1: black and white (thresholded as a scanner does), 8: grey
    int turn = 0;      // the sheet lies turned clockwise by this much on the scanner (0, 90, ...)
    double noise = 0;  // share of the page's pixels that become specks of dirt
    unsigned seed = 1;
};

struct ScannedPage {
    QImage image;       // Format_Mono (index 1 black) or Format_Grayscale8
    QStringList words;  // every word printed on the page, in reading order
};

// An engineering drawing: a border, views with dimensions, notes, labels across and one up the
// sheet's left side, and a title block in the lower right corner that holds the drawing number
// `number` and the title `title`. `sizeMm`: the sheet (A3 landscape: 420 x 297).
ScannedPage scannedDrawing(const QString& number, const QString& title, const ScanOptions& options,
                           QSizeF sizeMm = QSizeF(420, 297));

// A typed letter on A4 about a pump's delivery; `variant` picks one of several texts.
ScannedPage scannedLetter(const ScanOptions& options, int variant = 0);

// A page of running text on A4, paragraph `variant` onwards of a fixed body of sentences.
ScannedPage scannedTextPage(const ScanOptions& options, int variant = 0);

}  // namespace vpub::test
