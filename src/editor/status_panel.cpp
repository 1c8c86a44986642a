/*
 * Draws a framed label that cuts its text with "..." at paint time while QLabel keeps the whole
 * string. The two-argument setText puts the colour into the palette's WindowText role, where
 * textColour reads it back. The small minimum size lets a layout shrink the panel below its text.
 */
#include "editor/status_panel.h"

#include <QPainter>
#include <QStyle>

namespace vpub {

// 255 (0x0000FF) gives red and 16711680 (0xFF0000) gives blue; bits above the low 24 are masked
// off.
QColor colourFromValue(int value) {
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

StatusPanel::StatusPanel(const QString& objectName, QWidget* parent) : QLabel(parent) {
    setObjectName(objectName);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setTextFormat(Qt::PlainText);
    setMinimumWidth(0);
}

void StatusPanel::setText(const QString& text, int colour) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colourFromValue(colour));
    setPalette(p);
    QLabel::setText(text);
}

QColor StatusPanel::textColour() const {
    return palette().color(QPalette::WindowText);
}

QSize StatusPanel::sizeHint() const {
    const QSize hint = QLabel::sizeHint();
    return preferredWidth_ > 0 ? QSize(preferredWidth_, hint.height()) : hint;
}

QSize StatusPanel::minimumSizeHint() const {
    // Room for the frame and the "..." of a cut text.
    const int width = 2 * frameWidth() + fontMetrics().horizontalAdvance(QStringLiteral("x...x"));
    return {width, QLabel::minimumSizeHint().height()};
}

void StatusPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    const int indent = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
    const QRect area = contentsRect().adjusted(indent, 0, -indent, 0);
    // The cut is measured against the indented area that the text is then drawn in, so both must
    // use the same rectangle.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    style()->drawItemText(&painter, area, QStyle::visualAlignment(layoutDirection(), alignment()),
                          palette(), isEnabled(), shown, foregroundRole());
}

}  // namespace vpub
