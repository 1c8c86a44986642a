#pragma once

#include <QImage>
#include <QSize>

namespace vpub::converter {

// Shrinks a 1-bit image (Format_Mono) to `target`, no larger than the image on either side, by
// averaging each target pixel's area of the source. A target pixel turns black once a quarter
// of its area is black, so that thin lines of a drawing survive. Works on the packed bits and
// skips white bytes, so a drawing costs about one pass over its data; a null image when the
// target cannot be allocated. The result's colour table is black, white.
QImage shrinkMono(const QImage& source, QSize target);

}  // namespace vpub::converter
