#pragma once

#include <QByteArray>
#include <QString>

namespace vpub {

// CCITT G4 data read as a PDF reader's CCITTFaxDecode filter reads it with the parameters the
// converter writes (/K -1, /Columns and /Rows given, no byte-aligned rows, no end-of-line
// codes). Nothing is mended: a code that is not one of the standard's, a row whose changes run
// past the width, or data that ends before the last row stops the decoding with a problem, as
// strict readers stop at that row.
struct G4Rows {
    QByteArray rows;  // packed rows of (columns + 7) / 8 bytes, 1 for a black pixel, padding 0
    QString problem;  // empty when every row decoded
    bool ok() const { return problem.isEmpty(); }
};

G4Rows decodeG4(const QByteArray& data, int columns, int rows);

}  // namespace vpub
