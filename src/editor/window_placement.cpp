/*
 * Places windows on the screen, switches their stay-on-top flag and filters typed characters.
 * Layout positions are in twips and Qt's in pixels, so subCentreForm converts on the way in and
 * out.
 */
#include "editor/window_placement.h"

#include <QWidget>

#include "platform/system_env.h"

namespace vpub {

namespace {

// Centre 100 with extent 500 gives -150, which is kept; extent 700 gives -250, which becomes 0.
int startOf(int centre, int extent) {
    const int start = centre - extent / 2;
    return start < -200 ? 0 : start;
}

void setStaysOnTop(QWidget& window, bool on) {
    // Leaving early spares a window that already has the wanted state from being hidden and shown
    // again.
    if (window.windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on) return;
    const QRect geometry = window.geometry();
    const bool visible = window.isVisible();
    window.setWindowFlag(Qt::WindowStaysOnTopHint, on);  // this hides a visible window
    window.setGeometry(geometry);
    if (visible) window.show();
}

}  // namespace

QPoint centredPosition(const QSize& windowTwips, const ScreenLayout& layout) {
    return {startOf(layout.CentreX, windowTwips.width()),
            startOf(layout.CentreY, windowTwips.height())};
}

void subCentreForm(QWidget& window, const ScreenLayout& layout) {
    const QSize twips = window.frameGeometry().size() * kTwipsPerPixel;
    window.move(centredPosition(twips, layout) / kTwipsPerPixel);
}

void subSetTopmost(QWidget& window) {
    setStaysOnTop(window, true);
}
void subClearTopmost(QWidget& window) {
    setStaysOnTop(window, false);
}

void subFilterKey(QChar& key) {
    static const QString refused = QStringLiteral(",\t\n\r\"';");
    if (refused.contains(key)) key = QChar();
}

}  // namespace vpub
