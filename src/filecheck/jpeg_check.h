#pragma once

#include <QByteArrayView>
#include <QSize>
#include <QString>

namespace vpub {

// Why JPEG data cannot be shown as it stands, or "" when it can. libjpeg decodes it whole (at
// an eighth of its size: every coefficient is still read, the picture is not drawn at full
// size), and every warning of corrupt data counts as damage: readers that go on past such a
// warning show grey where the data was lost. With `expected` given, the frame must be that
// many pixels.
QString fnJpegProblem(QByteArrayView data, QSize expected = {});

}  // namespace vpub
