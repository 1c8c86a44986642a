/*
 * Draws made-up engineering drawings, letters and text pages and gives them back as a scanner
 * would, together with the words printed on them. Each public function passes render a drawing
 * function that works in millimetres on an upright Sheet; render adds resolution, turn, colour
 * depth and dirt. The page is painted in bands and the drawing function runs once for each, so it
 * has to draw the same thing every time. The specks come from a seeded generator, which makes a
 * page repeatable.
 */
#include "support/scan_samples.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <stdexcept>

namespace vpub::test {

namespace {

// Draws on the upright sheet in millimetres and keeps the words it prints.
class Sheet {
public:
    // The painter and the word list belong to render and must outlive the sheet, which only keeps
    // references to them.
    Sheet(QPainter& painter, double pxPerMm, QStringList& words)
        : p_(painter), s_(pxPerMm), words_(words) {}

    void line(double x1, double y1, double x2, double y2, double widthMm = 0.35) {
        p_.setPen(pen(widthMm));
        p_.drawLine(QPointF(x1 * s_, y1 * s_), QPointF(x2 * s_, y2 * s_));
    }
    void rect(double x, double y, double w, double h, double widthMm = 0.35) {
        p_.setPen(pen(widthMm));
        // Outlines only, so lines drawn earlier inside the shape stay visible.
        p_.setBrush(Qt::NoBrush);
        p_.drawRect(QRectF(x * s_, y * s_, w * s_, h * s_));
    }
    void circle(double cx, double cy, double r, double widthMm = 0.5) {
        p_.setPen(pen(widthMm));
        p_.setBrush(Qt::NoBrush);
        p_.drawEllipse(QPointF(cx * s_, cy * s_), r * s_, r * s_);
    }
    // Text with its baseline's start at (x, y), `size` the font's em in millimetres, turned
    // anticlockwise by `up` degrees (90: reads up the sheet).
    void text(double x, double y, double size, const QString& text, bool bold = false, int up = 0) {
        QFont font(family_);
        // 3.5 mm at 200 dpi is 3.5 * 7.874 = 27.6, so 28 pixels. The lower limit of 1 is there
        // because Qt refuses a pixel size of 0.
        font.setPixelSize(std::max(1, int(std::lround(size * s_))));
        font.setBold(bold);
        // Hinting would fit the letters to the pixel grid and change their shape and width with
        // the resolution.
        font.setHintingPreference(QFont::PreferNoHinting);
        // The shift and the turn below must not carry over to the next item on the sheet.
        p_.save();
        p_.setFont(font);
        p_.setPen(Qt::black);
        p_.translate(x * s_, y * s_);
        // QPainter turns clockwise for positive angles, hence the minus sign.
        p_.rotate(-up);
        p_.drawText(QPointF(0, 0), text);
        p_.restore();
        static const QRegularExpression space(QStringLiteral("\\s+"));
        // Words are kept in the order of drawing, split at white space, even if the text lies
        // outside the current band. "SECTION B-B" counts as two words.
        words_ << text.split(space, Qt::SkipEmptyParts);
    }

    // Typed text is set in a serif face, a drawing's in a sans-serif one.
    void setFamily(const QString& family) { family_ = family; }

private:
    QPen pen(double widthMm) const {
        QPen pen(Qt::black, widthMm * s_);
        // Qt's default cap makes a line longer by half its width at both ends; a flat one stops at
        // the given coordinates.
        pen.setCapStyle(Qt::FlatCap);
        return pen;
    }
    QPainter& p_;
    double s_;
    QStringList& words_;
    QString family_ = QStringLiteral("DejaVu Sans");
};

using Drawer = std::function<void(Sheet&)>;

// Paints the sheet in bands of the turned page and keeps each band in its final depth.
ScannedPage render(QSizeF sizeMm, const ScanOptions& options, const Drawer& draw) {
    // A sheet of 210 x 297 mm at 300 dpi has 11.81 pixels per millimetre and becomes 2480 x 3508
    // pixels.
    const double pxPerMm = options.dpi / 25.4;
    const int w = int(std::lround(sizeMm.width() * pxPerMm));
    const int h = int(std::lround(sizeMm.height() * pxPerMm));
    // A quarter turn swaps the width and height of the page; w and h below remain those of the
    // upright sheet.
    const bool across = options.turn == 90 || options.turn == 270;
    const QSize size = across ? QSize(h, w) : QSize(w, h);
    ScannedPage out;
    out.image = QImage(size, options.bits == 1 ? QImage::Format_Mono : QImage::Format_Grayscale8);
    // QImage reports a failed allocation only by being null.
    if (out.image.isNull()) throw std::runtime_error("not enough memory for a sample scan");
    // Index 1 is black, so a row of zero bytes is white.
    if (options.bits == 1) out.image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    // Limits the 32-bit working image to 64 MiB. At 600 dpi a 210 x 297 mm page is 4961 x 7016
    // pixels, a band holds 67108864 / 19844 = 3381 rows, and three bands are needed; at 300 dpi
    // one is enough.
    const int band = std::max(1, std::min(size.height(), (64 << 20) / (size.width() * 4)));
    for (int top = 0; top < size.height(); top += band) {
        const int rows = std::min(band, size.height() - top);
        QImage part(size.width(), rows, QImage::Format_RGB32);
        part.fill(Qt::white);
        QStringList words;
        {
            // The painter lives in a block of its own, so that it has finished before the pixels
            // are read.
            QPainter painter(&part);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            // Moves the page up so that its row `top` falls on the first row of the band. It comes
            // before the turn and so applies to the turned page.
            painter.translate(0, -top);
            if (options.turn == 90) {
                // Turning about the origin moves the sheet out of the image, and this shift brings
                // it back. For 90 degrees the point (x, y) lands at (h - y, x), so the sheet's top
                // left corner ends up at the top right.
                painter.translate(h, 0);
                painter.rotate(90);
            } else if (options.turn == 180) {
                painter.translate(w, h);
                painter.rotate(180);
            } else if (options.turn == 270) {
                painter.translate(0, w);
                painter.rotate(270);
            }
            Sheet sheet(painter, pxPerMm, words);
            draw(sheet);
        }
        // Every band draws the whole sheet and collects the same words, so one list is enough;
        // adding them all would repeat each word.
        if (top == 0) out.words = words;
        for (int y = 0; y < rows; ++y) {
            const QRgb* from = reinterpret_cast<const QRgb*>(part.constScanLine(y));
            uchar* to = out.image.scanLine(top + y);
            if (options.bits == 1) {
                std::fill(to, to + out.image.bytesPerLine(), uchar(0));
                // The leftmost pixel is the highest bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1.
                // Greys below 128 become black, which gives smoothed edges the hard steps of a
                // 1-bit scan.
                for (int x = 0; x < size.width(); ++x)
                    if (qGray(from[x]) < 128) to[x >> 3] |= uchar(0x80 >> (x & 7));
            } else {
                for (int x = 0; x < size.width(); ++x) to[x] = uchar(qGray(from[x]));
            }
        }
    }
    // Dirt on the glass: specks of one to three pixels.
    std::mt19937 random(options.seed);
    // `noise` is roughly the share of dirty pixels. A speck covers (1 + 4 + 9) / 3 = 4.7 pixels on
    // average, so the division by 4 comes close; 0.001 on 2480 x 3508 pixels gives 2174 specks.
    const qint64 specks = qint64(double(size.width()) * size.height() * options.noise / 4);
    // The margin of 4 keeps a speck of three pixels inside the image without a check for each
    // pixel; the page must be at least 4 pixels wide and high.
    std::uniform_int_distribution<int> xs(0, size.width() - 4), ys(0, size.height() - 4),
        sides(1, 3);
    for (qint64 i = 0; i < specks; ++i) {
        // The order of these three draws is part of what a seed stands for; changing it moves
        // every speck.
        const int x = xs(random), y = ys(random), side = sides(random);
        for (int dy = 0; dy < side; ++dy)
            for (int dx = 0; dx < side; ++dx) {
                // In a 1-bit image setPixel takes the colour index, 1 for black. In a grey one the
                // specks are dark but not quite black.
                if (options.bits == 1)
                    out.image.setPixel(x + dx, y + dy, 1);
                else
                    out.image.scanLine(y + dy)[x + dx] = 40;
            }
    }
    return out;
}

// `right` and `bottom` are the corner the block sits in, and everything else is measured from its
// top left. With 410 and 287 it starts at (230, 231). Its rows are 14, 18 and 24 mm high.
void titleBlock(Sheet& s, double right, double bottom, const QString& number,
                const QString& title) {
    const double x = right - 180, y = bottom - 56;
    s.rect(x, y, 180, 56, 0.7);
    s.line(x, y + 14, right, y + 14);
    s.line(x, y + 32, right, y + 32);
    s.line(x + 110, y + 32, x + 110, bottom);
    s.line(x + 150, y + 32, x + 150, bottom);
    s.line(x + 60, y, x + 60, y + 14);
    s.line(x + 120, y, x + 120, y + 14);
    s.text(x + 2, y + 4, 2.2, QStringLiteral("DRAWN"));
    s.text(x + 2, y + 11, 3.5, QStringLiteral("J. MILLER"));
    s.text(x + 62, y + 4, 2.2, QStringLiteral("SCALE"));
    s.text(x + 62, y + 11, 3.5, QStringLiteral("1:5"));
    s.text(x + 122, y + 4, 2.2, QStringLiteral("MATERIAL"));
    s.text(x + 122, y + 11, 3.5, QStringLiteral("GREY IRON"));
    s.text(x + 2, y + 18, 2.2, QStringLiteral("TITLE"));
    s.text(x + 2, y + 28, 6, title, true);
    s.text(x + 2, y + 36, 2.2, QStringLiteral("DRAWING NO."));
    s.text(x + 2, y + 50, 8, number, true);
    s.text(x + 112, y + 36, 2.2, QStringLiteral("REV"));
    s.text(x + 120, y + 50, 8, QStringLiteral("C"), true);
    s.text(x + 152, y + 36, 2.2, QStringLiteral("SHEET"));
    s.text(x + 152, y + 50, 5, QStringLiteral("1/2"));
}

// All positions are fixed and do not follow the sheet size, so the sheet must reach beyond 320 mm
// across to hold the side view's centre line.
void views(Sheet& s) {
    // A flanged housing in front view and side view, with centre lines and dimensions.
    s.rect(60, 60, 120, 90, 0.7);
    s.circle(120, 105, 30, 0.7);
    s.circle(120, 105, 12, 0.7);
    // Four bolt holes on a circle of 40 mm around the centre (120, 105); the one at 45 degrees
    // lies at (148.3, 133.3).
    for (double a : {45.0, 135.0, 225.0, 315.0})
        s.circle(120 + 40 * std::cos(a * M_PI / 180), 105 + 40 * std::sin(a * M_PI / 180), 4);
    s.line(50, 105, 190, 105, 0.25);
    s.line(120, 50, 120, 160, 0.25);
    s.line(60, 170, 180, 170, 0.25);
    s.line(60, 165, 60, 175, 0.25);
    s.line(180, 165, 180, 175, 0.25);
    // The figure is the true width of the front view, from 60 to 180.
    s.text(112, 168, 3.5, QStringLiteral("120"));
    s.rect(230, 60, 50, 90, 0.7);
    s.rect(280, 85, 30, 40, 0.7);
    s.line(220, 105, 320, 105, 0.25);
    s.text(235, 55, 3.5, QStringLiteral("SECTION B-B"));
    s.text(60, 55, 3.5, QStringLiteral("FRONT VIEW"));
    s.text(290, 80, 3.5, QStringLiteral("OUTLET"));
    // A label that reads up the sheet, along the side view.
    s.text(215, 140, 3.5, QStringLiteral("INLET FLANGE DN100"), false, 90);
}

void notes(Sheet& s) {
    s.text(30, 200, 3.5, QStringLiteral("NOTES:"), true);
    s.text(30, 208, 3.5, QStringLiteral("1. ALL DIMENSIONS IN MILLIMETRES"));
    s.text(30, 216, 3.5, QStringLiteral("2. REMOVE ALL SHARP EDGES"));
    s.text(30, 224, 3.5, QStringLiteral("3. PAINT RAL 5010 GENTIAN BLUE"));
}

// The index of a paragraph decides which text a variant shows, so inserting or reordering entries
// changes existing sample pages.
const QStringList& bodyText() {
    static const QStringList paragraphs = {
        QStringLiteral("The pump housing was inspected after delivery and found to be in good "
                       "order. The flange faces show no damage and the bolt holes are clean."),
        QStringLiteral("Please note that the impeller must be balanced before the unit is "
                       "installed. Our service engineer will visit the site next week."),
        QStringLiteral("The revised drawing shows the new outlet position and the larger "
                       "drain valve. All other dimensions remain as agreed in March."),
        QStringLiteral("Maintenance should follow the schedule in section four of the manual. "
                       "Bearings are greased every six months and seals checked yearly."),
        QStringLiteral("Spare parts can be ordered from the main office by quoting the drawing "
                       "number and the revision letter shown in the title block."),
        QStringLiteral("Temperature readings above ninety degrees indicate a problem with the "
                       "cooling circuit and the plant must be stopped at once."),
        QStringLiteral("Each valve is tested at one and a half times its working pressure "
                       "before it leaves the factory, and the results are kept on file."),
        QStringLiteral("The contractor shall provide access to the pump room during normal "
                       "working hours and keep the area free of stored material."),
    };
    return paragraphs;
}

// Lines of at most `width` millimetres of a paragraph in text of `size` millimetres.
QStringList wrap(const QString& paragraph, double size, double width) {
    // Must be the family that paragraphs sets, or the measured widths would not be those of the
    // printed text.
    QFont font(QStringLiteral("DejaVu Serif"));
    // Measured at a fixed 100 pixels and scaled to millimetres, so lines break at the same words
    // at every resolution. An advance of 3000 at size 4.2 is 126 mm.
    font.setPixelSize(100);
    const QFontMetricsF metrics(font);
    const double scale = size / 100.0;
    QStringList lines;
    QString line;
    for (const QString& word : paragraph.split(QLatin1Char(' '))) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // A word wider than the line is not split: with nothing before it, it stays on a line of
        // its own.
        if (!line.isEmpty() && metrics.horizontalAdvance(longer) * scale > width) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.isEmpty()) lines << line;
    return lines;
}

// Running text in a serif face, as typed.
void paragraphs(Sheet& s, double top, int first, int count) {
    // The face stays set afterwards, so what scannedLetter prints below its paragraphs is in serif
    // as well.
    s.setFamily(QStringLiteral("DejaVu Serif"));
    double y = top;
    for (int i = 0; i < count; ++i) {
        // Counts on from the start after the last paragraph: of the eight, six from index 6 are 6,
        // 7, 0, 1, 2 and 3. `first` must not be negative.
        const QString& text = bodyText()[(first + i) % bodyText().size()];
        for (const QString& line : wrap(text, 4.2, 160)) {
            s.text(25, y, 4.2, line);
            y += 6.5;
        }
        y += 4;
    }
}

}  // namespace

// The frame leaves 20 mm at the left and 10 mm on the other sides, and the title block sits in its
// lower right corner.
ScannedPage scannedDrawing(const QString& number, const QString& title, const ScanOptions& options,
                           QSizeF sizeMm) {
    return render(sizeMm, options, [&](Sheet& s) {
        const double right = sizeMm.width() - 10, bottom = sizeMm.height() - 10;
        s.rect(20, 10, right - 20, bottom - 10, 0.7);
        views(s);
        notes(s);
        titleBlock(s, right, bottom, number, title);
    });
}

ScannedPage scannedLetter(const ScanOptions& options, int variant) {
    return render(QSizeF(210, 297), options, [&](Sheet& s) {
        s.text(25, 30, 7, QStringLiteral("NORTHWIND PUMPS"), true);
        s.text(25, 38, 3.5, QStringLiteral("Harbour Road 12, Fairport"));
        s.text(140, 60, 4.2, QStringLiteral("14 May 2019"));
        s.text(25, 75, 4.2, QStringLiteral("Dear Mr Hansen,"));
        // The three paragraphs start at 88 mm and have to end above the closing line at 200 mm;
        // longer texts would run into it.
        paragraphs(s, 88, variant, 3);
        s.text(25, 200, 4.2, QStringLiteral("Yours sincerely,"));
        s.text(25, 215, 4.2, QStringLiteral("Anna Lindqvist"));
    });
}

// Neighbouring variants share five of their six paragraphs, and the number in the heading is one
// higher than the variant.
ScannedPage scannedTextPage(const ScanOptions& options, int variant) {
    return render(QSizeF(210, 297), options, [&](Sheet& s) {
        s.text(25, 30, 6, QStringLiteral("Service Report %1").arg(variant + 1), true);
        paragraphs(s, 45, variant, 6);
    });
}

}  // namespace vpub::test
