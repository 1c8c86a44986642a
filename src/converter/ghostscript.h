#pragma once

#include <QString>
#include <optional>

namespace vpub::converter {

// Ghostscript runs as a separate process with an argument list (never a shell) and -dSAFER,
// which keeps the PostScript program away from every file but its own input and output.

// PostScript or EPS (cropped to its bounding box) to PDF. Pages take the turn their orientation
// comments ask for. A PostScript document without any such comment, when `turnByText`, has each
// page turned so that most of its text reads upright (a plotter's landscape sheet drawn with
// "90 rotate"); otherwise the pages stay as drawn. Returns the pages the document's comments
// promise, when they can be trusted (PageTurns::pageCount).
std::optional<int> postScriptToPdf(const QString& input, const QString& output, bool eps,
                                   bool turnByText);

// A copy of the PDF with every page turned clockwise by 90, 180 or 270 degrees, still vector.
void rotatePdf(const QString& input, const QString& output, int degrees);

}  // namespace vpub::converter
