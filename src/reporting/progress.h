#pragma once

#include <QString>

namespace vpub {

// A control that shows progress lines: the editor's help panel, a text box or a list.
class ProgressTarget {
public:
    virtual ~ProgressTarget() = default;
    // Text and label controls: replace the shown text. Colour 255 is red, 0 black.
    virtual void setText(const QString& text, int colour) = 0;
    // List and combo controls: add an item.
    virtual void appendItem(const QString& text, int colour) { setText(text, colour); }
};

// The verbose activity list: the newest row on top.
class VerboseSink {
public:
    virtual ~VerboseSink() = default;
    virtual void insertTopRow(const QString& timeStamp, const QString& message, bool isError) = 0;
};

constexpr int kColourRed = 255;
constexpr int kColourBlack = 0;

}  // namespace vpub
