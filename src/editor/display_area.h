#pragma once

#include <QImage>
#include <QStackedWidget>

namespace vpub {

class GridView;

// The splash picture, centred, shrunk to fit when the area is smaller than the picture.
class SplashView : public QWidget {
    Q_OBJECT
public:
    explicit SplashView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};

// The main grid `grdDisplay`, or in the root view the splash picture in its place.
class DisplayArea : public QStackedWidget {
    Q_OBJECT
public:
    explicit DisplayArea(QWidget* parent = nullptr);

    GridView* grid() const { return grid_; }
    bool showsSplash() const { return currentWidget() == splash_; }
    // Prepares the grid for a view: the root view empties it and shows the splash picture; any
    // other view shows the grid and leaves its content to the view's builder.
    void subSetGrid(const QString& viewKey);

private:
    SplashView* splash_;
    GridView* grid_;
};

}  // namespace vpub
