#pragma once

#include <QString>

namespace vpub {

// A PDF read as it stands, before it is published: readers mend some damage without a word (a
// cross-reference table that points beside its objects, Flate data that ends early), so a file
// that opens is not yet a sound file. Why the PDF at `path` cannot be published, or "" when it
// can: "Exported file is unreadable: ..." when its cross-reference table does not point at its
// objects, a stream does not hold the length it states, Flate data does not inflate with its
// checksum, or it does not have `expectedPages` pages (not compared when that is below 0).
QString fnCheckExportedPdf(const QString& path, int expectedPages);

// The pages of the document a PDF is made from: a PostScript file's "%%Pages:" comment (else
// its "%%Page:" comments), a PDF's page objects; -1 when the file does not say.
int fnSourcePageCount(const QString& path);

}  // namespace vpub
