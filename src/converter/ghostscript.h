#pragma once

#include <QString>

namespace vpub::converter {

// Ghostscript runs as a separate process with an argument list (never a shell) and -dSAFER,
// which keeps the PostScript program away from every file but its own input and output.

// PostScript or EPS (cropped to its bounding box) to PDF, keeping the pages as drawn.
void postScriptToPdf(const QString& input, const QString& output, bool eps);

// A copy of the PDF with every page turned clockwise by 90, 180 or 270 degrees, still vector.
void rotatePdf(const QString& input, const QString& output, int degrees);

}  // namespace vpub::converter
