#pragma once

#include <QString>

namespace vpub {

// A PDF read as it stands, before it is published. Readers mend some damage without a word (a
// cross-reference table that points beside its objects, Flate data that ends early or whose
// checksum is wrong, JPEG data cut short), so a file that opens and draws is not yet a sound
// file.
struct PdfFileCheck {
    // "" when the file is sound, else what is wrong with it: it is no PDF, its cross-reference
    // table does not point at its objects, a stream does not hold the length it states, Flate
    // data does not inflate with its checksum, JPEG data does not decode without libjpeg
    // reporting damage, or CCITT G4 data does not decode row by row to the image's size.
    // Stream data of an encrypted file is not decoded.
    QString problem;
    // The pages of its page tree, as readers show them; -1 when the tree cannot be followed
    // through the cross-reference tables (objects packed into object streams, or found only
    // through a cross-reference stream).
    int pages = -1;
};

PdfFileCheck fnCheckPdfFile(const QString& path);

// The pages of a PDF's page tree, read without decoding anything; -1 as for
// PdfFileCheck::pages, and for a file whose tables cannot be read.
int fnPdfPages(const QString& path);

}  // namespace vpub
