#pragma once

#include <QString>

namespace vpub {

// Why the PDF at `path` cannot be published, or "" when it can: "Exported file is unreadable:
// ..." when reading it as it stands finds damage (fnCheckPdfFile: its cross-reference table,
// stream lengths, Flate checksums, JPEG and CCITT image data), or when it does not have
// `expectedPages` pages (not compared when that is below 0). Nothing is drawn: that needs a
// PDF renderer, which only the converter loads.
QString fnCheckExportedPdf(const QString& path, int expectedPages);

// The pages of the document a PDF is made from: a PostScript file's "%%Pages:" comment (else
// its "%%Page:" comments), a PDF's page objects; -1 when the file does not say.
int fnSourcePageCount(const QString& path);

}  // namespace vpub
