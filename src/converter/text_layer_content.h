#pragma once

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <functional>

#include "converter/recogniser.h"

namespace vpub::converter {

// The words as invisible text (render mode 3) in the text layer's font, named `font` in the
// page's resources: each laid from its baseline's start along its direction and stretched to
// its length. `toPage` takes a point of the picture the words were read on (pixels, y down) to
// the page's user space.
QByteArray textLayerContent(const QList<RecognisedWord>& words, const QByteArray& font,
                            const std::function<QPointF(QPointF)>& toPage);

}  // namespace vpub::converter
