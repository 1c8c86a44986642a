#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

// The editor's pictures, drawn here. Where the desktop's icon theme has a fitting icon it is
// used instead; without a theme (or off screen) the drawn picture shows.
namespace vpub::pictures {

// Tree pictures: PUBSELECT, FILETYPE, LOG, PROPERTIES, TOOLS, PAGE, FOLDERFULL, INFO, HANDSHAKE.
QIcon treeIcon(const QString& name);
// Toolbar pictures: SAVE, ADD, SUBTRACT, EXIT.
QIcon toolbarIcon(const QString& name);
// The drawn picture alone, without the theme (null for an unknown name).
QImage drawnIcon(const QString& name, int size = 32);

// The splash picture of the root view: 460 x 319 pixels with the product's mark and name.
QImage splash();
// The small decoration at the left end of the status line.
QImage statusDecoration();
// The picture in the banner of the question dialog.
QImage bannerIcon();

}  // namespace vpub::pictures
