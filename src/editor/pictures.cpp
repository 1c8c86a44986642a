/*
 * Draws the editor's icons and splash picture with QPainter, so no image files are loaded. An icon
 * name is looked up in a table of drawing functions, and paint runs the one found on a transparent
 * square of the size asked for. Tree and toolbar icons then pass through themedOrDrawn, which
 * prefers the desktop theme's icon where the name has a counterpart and keeps the drawn one as
 * fallback. The splash bypasses the table and is laid out directly in its own pixels.
 */
#include "editor/pictures.h"

#include <QFont>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace vpub::pictures {

namespace {

// Every icon is drawn on a 32 x 32 grid and scaled to the size asked for.
using Drawing = std::function<void(QPainter&)>;

const QColor kInk(40, 52, 70);
const QColor kPaper(250, 250, 246);
const QColor kBlue(38, 98, 178);
const QColor kGreen(46, 140, 72);
const QColor kRed(190, 48, 40);
const QColor kAmber(222, 160, 40);

QImage paint(int size, const Drawing& draw) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the background has to be cleared before drawing.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Lets the drawing functions work in units of 0 to 32 at any size: at size 16 the factor is
    // 0.5, and a pen 1.2 wide comes out 0.6 pixels wide.
    p.scale(size / 32.0, size / 32.0);
    draw(p);
    return image;
}

// Draws a sheet with its top right corner cut off at 30% of the width, so an 18 wide page folds at
// 5.4. It leaves its own pen and brush set on the painter, so a caller must choose its colours
// again afterwards.
void page(QPainter& p, const QRectF& r) {
    QPainterPath path;
    const qreal fold = r.width() * 0.3;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(kPaper);
    p.drawPath(path);
    // The outline runs only along the slanted cut; these two strokes add the other sides of the
    // folded corner.
    p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
}

// The first stroke lies at top itself and the others follow at step: drawPage's 12, 5 and 3.5 give
// 12, 15.5, 19, 22.5 and 26. The caller's pen is replaced.
void textLines(QPainter& p, qreal left, qreal right, qreal top, int count, qreal step) {
    p.setPen(QPen(QColor(120, 130, 145), 1.2));
    for (int i = 0; i < count; ++i)
        p.drawLine(QPointF(left, top + i * step), QPointF(right, top + i * step));
}

void drawPage(QPainter& p) {
    page(p, QRectF(7, 3, 18, 26));
    textLines(p, 10, 22, 12, 5, 3.5);
}

void drawProperties(QPainter& p) {
    page(p, QRectF(6, 3, 20, 26));
    for (int i = 0; i < 3; ++i) {
        // The boxes start at 10, 16 and 22; the last ends at 26, still above the page's lower edge
        // at 29.
        const qreal y = 10 + i * 6;
        p.setPen(QPen(kInk, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, y, 4, 4));
        p.setPen(QPen(kGreen, 1.6));
        p.drawLine(QPointF(9.8, y + 2), QPointF(11, y + 3.2));
        p.drawLine(QPointF(11, y + 3.2), QPointF(12.8, y + 0.6));
        // With a single line the step is multiplied by 0, so its value does not matter.
        textLines(p, 15, 23, y + 2, 1, 0);
    }
}

void drawPubSelect(QPainter& p) {
    // Painted from back to front: the second page covers part of the first, and the funnel covers
    // both.
    page(p, QRectF(3, 7, 15, 21));
    page(p, QRectF(8, 3, 15, 21));
    QPainterPath funnel;
    funnel.moveTo(15, 17);
    funnel.lineTo(30, 17);
    funnel.lineTo(24, 24);
    funnel.lineTo(24, 30);
    funnel.lineTo(21, 28);
    funnel.lineTo(21, 24);
    funnel.closeSubpath();
    p.setPen(QPen(kInk, 1));
    p.setBrush(kBlue);
    p.drawPath(funnel);
}

void drawFileType(QPainter& p) {
    page(p, QRectF(6, 3, 20, 26));
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(3, 16, 20, 10), 2, 2);
    QFont font(QStringLiteral("DejaVu Sans"));
    // A pixel size follows the painter's scale and, unlike a point size, does not depend on the
    // screen's resolution.
    font.setPixelSize(7);
    font.setBold(true);
    p.setFont(font);
    // Text is drawn with the pen, which was switched off for the label's outline.
    p.setPen(Qt::white);
    p.drawText(QRectF(3, 16, 20, 10), Qt::AlignCenter, QStringLiteral(".PDF"));
}

void drawLog(QPainter& p) {
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(QColor(200, 120, 60));
    p.drawRoundedRect(QRectF(5, 3, 22, 26), 2, 2);
    p.setBrush(kPaper);
    p.drawRect(QRectF(9, 5, 16, 22));
    textLines(p, 11, 23, 10, 5, 3.5);
    p.setPen(QPen(kInk, 1.6));
    // The marks sit at 7, 13, 19 and 25 and run from x 3.5 to 7.5, across the cover's left edge at
    // 5.
    for (int i = 0; i < 4; ++i) p.drawLine(QPointF(3.5, 7 + i * 6), QPointF(7.5, 7 + i * 6));
}

void drawTools(QPainter& p) {
    // A spanner crossed with a screwdriver.
    p.save();
    // With the origin moved to the middle of the grid, both tools turn about the icon's centre and
    // can be given in coordinates around 0.
    p.translate(16, 16);
    p.rotate(45);
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(160, 170, 185));
    p.drawRoundedRect(QRectF(-2.5, -6, 5, 19), 1.5, 1.5);
    QPainterPath head;
    head.addEllipse(QPointF(0, -9), 6, 6);
    QPainterPath jaw;
    jaw.addRect(QRectF(-2, -16, 4, 8));
    // The head is a circle from y -15 to -3; the rectangle cuts a slot 4 wide from its top down to
    // -8, which leaves the open jaw.
    p.drawPath(head.subtracted(jaw));
    // Turns are cumulative: 45 - 90 = -45 degrees, at right angles to the first tool. Being drawn
    // later, this one lies on top.
    p.rotate(-90);
    p.setBrush(kAmber);
    p.drawRoundedRect(QRectF(-3, 2, 6, 11), 2, 2);
    p.setBrush(QColor(200, 205, 215));
    p.drawRect(QRectF(-1, -13, 2, 15));
    p.restore();
}

void drawInfo(QPainter& p) {
    p.setPen(QPen(kBlue.darker(130), 1.2));
    p.setBrush(kBlue);
    p.drawEllipse(QPointF(16, 16), 13, 13);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(16, 9.5), 2.3, 2.3);
    p.drawRoundedRect(QRectF(13.8, 13.5, 4.4, 11.5), 1.2, 1.2);
}

void drawHandshake(QPainter& p) {
    // Two arrows passing each other: one field handed to another.
    const auto arrow = [&p](qreal y, bool right, const QColor& colour) {
        QPainterPath path;
        const qreal from = right ? 3 : 29;
        const qreal to = right ? 29 : 3;
        // The sign sets the arrowhead back from the tip towards the tail, so one path serves both
        // directions: pointing right the head begins at 29 - 8 = 21, pointing left at 3 + 8 = 11.
        const qreal dir = right ? 1 : -1;
        path.moveTo(from, y - 2.5);
        path.lineTo(to - dir * 8, y - 2.5);
        path.lineTo(to - dir * 8, y - 6.5);
        path.lineTo(to, y);
        path.lineTo(to - dir * 8, y + 6.5);
        path.lineTo(to - dir * 8, y + 2.5);
        path.lineTo(from, y + 2.5);
        path.closeSubpath();
        p.setPen(QPen(kInk, 1));
        p.setBrush(colour);
        p.drawPath(path);
    };
    // The heads reach 6.5 above and below their centre lines, to 16.5 and up to 15.5; they do not
    // collide because they lie at opposite ends.
    arrow(10, true, kGreen);
    arrow(22, false, kBlue);
}

void drawFolderFull(QPainter& p) {
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(kAmber.darker(115));
    p.drawRoundedRect(QRectF(2, 7, 28, 21), 2, 2);
    page(p, QRectF(7, 4, 16, 14));
    // page has left its paper brush and ink pen behind, so both are set again for the folder's
    // front, which hides the lower part of the sheet.
    p.setBrush(kAmber);
    p.setPen(QPen(kInk, 1.2));
    p.drawRoundedRect(QRectF(2, 12, 28, 16), 2, 2);
}

void drawSave(QPainter& p) {
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(4, 4, 24, 24), 2.5, 2.5);
    p.setBrush(kPaper);
    p.drawRect(QRectF(8, 4, 16, 10));
    p.setBrush(QColor(200, 205, 215));
    p.drawRect(QRectF(10, 19, 12, 9));
    p.setBrush(kInk);
    p.drawRect(QRectF(12, 21, 3, 5));
}

void drawAdd(QPainter& p) {
    p.setPen(QPen(kGreen.darker(140), 1.2));
    p.setBrush(kGreen);
    p.drawRoundedRect(QRectF(12, 4, 8, 24), 2, 2);
    p.drawRoundedRect(QRectF(4, 12, 24, 8), 2, 2);
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(12.7, 12.7, 6.6, 6.6));
}

void drawSubtract(QPainter& p) {
    p.setPen(QPen(kRed.darker(140), 1.2));
    p.setBrush(kRed);
    p.drawRoundedRect(QRectF(4, 12, 24, 8), 2, 2);
}

void drawExit(QPainter& p) {
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(QColor(150, 95, 55));
    p.drawRect(QRectF(4, 3, 14, 26));
    p.setBrush(kAmber);
    p.drawEllipse(QPointF(15, 16), 1.3, 1.3);
    QPainterPath arrow;
    arrow.moveTo(14, 13.5);
    arrow.lineTo(22, 13.5);
    arrow.lineTo(22, 9);
    arrow.lineTo(30, 16);
    arrow.lineTo(22, 23);
    arrow.lineTo(22, 18.5);
    arrow.lineTo(14, 18.5);
    arrow.closeSubpath();
    p.setBrush(kGreen);
    p.drawPath(arrow);
}

// Built on the first call and shared from then on. The names are the ones the navigation tree and
// the toolbar pass in, so renaming an entry here means renaming it there too.
const QHash<QString, Drawing>& drawings() {
    static const QHash<QString, Drawing> all = {
        {QStringLiteral("PUBSELECT"), drawPubSelect},
        {QStringLiteral("FILETYPE"), drawFileType},
        {QStringLiteral("LOG"), drawLog},
        {QStringLiteral("PROPERTIES"), drawProperties},
        {QStringLiteral("TOOLS"), drawTools},
        {QStringLiteral("PAGE"), drawPage},
        {QStringLiteral("FOLDERFULL"), drawFolderFull},
        {QStringLiteral("INFO"), drawInfo},
        {QStringLiteral("HANDSHAKE"), drawHandshake},
        {QStringLiteral("SAVE"), drawSave},
        {QStringLiteral("ADD"), drawAdd},
        {QStringLiteral("SUBTRACT"), drawSubtract},
        {QStringLiteral("EXIT"), drawExit},
    };
    return all;
}

// Names in the freedesktop icon naming scheme.
QString themeName(const QString& name) {
    static const QHash<QString, QString> names = {
        {QStringLiteral("PROPERTIES"), QStringLiteral("document-properties")},
        {QStringLiteral("PAGE"), QStringLiteral("text-x-generic")},
        {QStringLiteral("FOLDERFULL"), QStringLiteral("folder")},
        {QStringLiteral("INFO"), QStringLiteral("help-about")},
        {QStringLiteral("SAVE"), QStringLiteral("document-save")},
        {QStringLiteral("ADD"), QStringLiteral("list-add")},
        {QStringLiteral("SUBTRACT"), QStringLiteral("list-remove")},
        {QStringLiteral("EXIT"), QStringLiteral("application-exit")},
    };
    // Names without an entry, such as LOG or TOOLS, give an empty string, which makes
    // themedOrDrawn keep the drawn picture.
    return names.value(name);
}

QIcon themedOrDrawn(const QString& name) {
    QIcon drawn;
    // Several sizes give QIcon a close match to pick from; 24 is exactly what the toolbar shows.
    // An unknown name yields null pixmaps, which QIcon ignores, so the icon stays empty. QPixmap
    // needs a running QGuiApplication, so icons cannot be made before it exists.
    for (int size : {16, 24, 32}) drawn.addPixmap(QPixmap::fromImage(drawnIcon(name, size)));
    const QString theme = themeName(name);
    return theme.isEmpty() ? drawn : QIcon::fromTheme(theme, drawn);
}

void drawSplashMark(QPainter& p) {
    // Three fanned sheets with the product's V across the top one.
    for (int i = 0; i < 3; ++i) {
        // Saving and restoring in each round keeps the shifts and turns from adding up over the
        // three sheets.
        p.save();
        p.translate(92, 150);
        // The angles are -14, -3 and 8 degrees; the last sheet, the white one, ends up on top.
        p.rotate(-14 + i * 11);
        p.setPen(QPen(QColor(20, 40, 70), 1.5));
        p.setBrush(i == 2 ? QColor(255, 255, 255) : QColor(215, 228, 242));
        p.drawRoundedRect(QRectF(-38, -56, 76, 100), 4, 4);
        p.restore();
    }
    QPainterPath v;
    v.moveTo(62, 110);
    v.lineTo(80, 110);
    v.lineTo(96, 165);
    v.lineTo(112, 110);
    v.lineTo(130, 110);
    v.lineTo(104, 190);
    v.lineTo(88, 190);
    v.closeSubpath();
    // The gradient's ends match the top and bottom of the letter, 110 and 190, so they must move
    // with it.
    QLinearGradient g(0, 110, 0, 190);
    g.setColorAt(0, QColor(240, 150, 30));
    g.setColorAt(1, QColor(200, 70, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(v);
}

void drawSplashText(QPainter& p) {
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(36);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRectF(170, 95, 280, 44), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Vantix"));
    p.drawText(QRectF(170, 138, 280, 44), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Publisher"));
    QFont sub(QStringLiteral("DejaVu Sans"));
    sub.setPixelSize(14);
    p.setFont(sub);
    p.setPen(QColor(200, 220, 240));
    p.drawText(QRectF(172, 188, 280, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Plexora document publishing"));
}

}  // namespace

// Both calls of drawings() return the same table, which is what makes comparing the iterators
// valid.
QImage drawnIcon(const QString& name, int size) {
    const auto it = drawings().find(name);
    return it == drawings().end() ? QImage() : paint(size, *it);
}

QIcon treeIcon(const QString& name) {
    return themedOrDrawn(name);
}
QIcon toolbarIcon(const QString& name) {
    return themedOrDrawn(name);
}

QImage splash() {
    QImage image(460, 319, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 460, 319);
    sky.setColorAt(0, QColor(16, 42, 84));
    sky.setColorAt(1, QColor(22, 110, 140));
    // The gradient covers the whole picture, so no clearing is needed first as it is in paint.
    p.fillRect(image.rect(), sky);
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    // Each line climbs at 45 degrees from the bottom edge to the top. Starting at -319 brings in
    // those that enter through the left side; the first just touches the top left corner.
    for (int x = -319; x < 460; x += 18) p.drawLine(x, 319, x + 319, 0);
    drawSplashMark(p);
    drawSplashText(p);
    p.setPen(QPen(QColor(240, 150, 30), 3));
    // The rule lies at 182, where the title's lower box ends (138 + 44), and above the subtitle's
    // box at 188.
    p.drawLine(172, 182, 420, 182);
    return image;
}

// Takes the drawn picture directly, so the desktop theme never changes it.
QImage statusDecoration() {
    return drawnIcon(QStringLiteral("TOOLS"), 20);
}

QImage bannerIcon() {
    return drawnIcon(QStringLiteral("INFO"), 22);
}

}  // namespace vpub::pictures
