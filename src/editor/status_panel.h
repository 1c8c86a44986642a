#pragma once

#include <QColor>
#include <QLabel>

#include "reporting/progress.h"

namespace vpub {

// A colour value as progress lines carry it: red in the low byte, then green, then blue.
QColor colourFromValue(int value);

// A sunken status panel that shows progress lines: the help panel `lblHelpPanel`.
class StatusPanel : public QLabel, public ProgressTarget {
    Q_OBJECT
public:
    explicit StatusPanel(const QString& objectName, QWidget* parent = nullptr);

    using QLabel::setText;
    void setText(const QString& text, int colour) override;
    QColor textColour() const;
};

}  // namespace vpub
