#include "editor/status_panel.h"

namespace vpub {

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

}  // namespace vpub
