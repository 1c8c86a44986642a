#pragma once

#include <QPoint>
#include <QSize>

#include "config/workstation.h"

class QWidget;

namespace vpub {

// The top-left corner, in twips, that centres a window of the given size (twips) on the centre
// point of the screen layout. A window that would start more than 200 twips off the screen
// starts at 0 instead; a smaller overhang is kept.
QPoint centredPosition(const QSize& windowTwips, const ScreenLayout& layout);

// Moves a window so that it is centred on the screen layout's centre point; its size stays.
void subCentreForm(QWidget& window, const ScreenLayout& layout);

// Puts a window into, or takes it out of, the layer of windows that stay on top, without moving
// or resizing it.
void subSetTopmost(QWidget& window);
void subClearTopmost(QWidget& window);

// Turns a typed character that the answer box refuses (comma, tab, line feed, carriage return,
// double quote, single quote, semicolon) into nothing (a null character).
void subFilterKey(QChar& key);

}  // namespace vpub
