#pragma once

#include <QColor>
#include <QLabel>

#include "reporting/progress.h"

namespace vpub {

// A colour value as progress lines carry it: red in the low byte, then green, then blue.
QColor colourFromValue(int value);

// A sunken status panel that shows progress lines (the help panel `lblHelpPanel`) or the view
// key (`lblDisplayType`). A text longer than the panel ends in "..." on screen, so the panel
// never holds the window wider than it is; text() keeps the whole text.
class StatusPanel : public QLabel, public ProgressTarget {
    Q_OBJECT
public:
    explicit StatusPanel(const QString& objectName, QWidget* parent = nullptr);

    using QLabel::setText;
    void setText(const QString& text, int colour) override;
    QColor textColour() const;
    // The width the panel asks for when the window has room for it.
    void setPreferredWidth(int width) { preferredWidth_ = width; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int preferredWidth_ = 0;
};

}  // namespace vpub
