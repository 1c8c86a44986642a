/*
 * Draws the start picture and swaps it with the grid inside one stacked widget. Both pages are
 * built once and stay alive, so a change of view only changes which page is current.
 */
#include "editor/display_area.h"

#include <QPainter>

#include "editor/grid_view.h"
#include "editor/pictures.h"
#include "editor/view_keys.h"

namespace vpub {

SplashView::SplashView(QWidget* parent) : QWidget(parent), picture_(pictures::splash()) {
    setObjectName(QStringLiteral("splash"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void SplashView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QSize size = picture_.size();
    // Only a picture too large for the widget is scaled, and it keeps its proportions: 800 by 600
    // in a widget of 400 by 400 is drawn 400 by 300, starting 50 pixels below the top edge.
    if (size.width() > width() || size.height() > height())
        size.scale(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.drawImage(target, picture_);
}

DisplayArea::DisplayArea(QWidget* parent)
    : QStackedWidget(parent),
      splash_(new SplashView),
      grid_(new GridView(QStringLiteral("grdDisplay"))) {
    addWidget(splash_);
    addWidget(grid_);
}

void DisplayArea::subSetGrid(const QString& viewKey) {
    if (viewKey == view::PUBLISHER) {
        grid_->grid().clear();
        setCurrentWidget(splash_);
    } else {
        setCurrentWidget(grid_);
    }
}

}  // namespace vpub
