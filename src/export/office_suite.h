#pragma once

#include <QString>

#include "config/file_types.h"

namespace vpub {

struct ExportCall;

// Prints a document to a PostScript file with the office suite running headless, under the
// tools' time-out: through the call's kept instance when it has one that works, else with one
// process for this document, with a profile folder of its own under the PostScript file's
// folder. The result counts only when the file was written and is PostScript (the
// suite's exit status says nothing). Its fonts get back the characters their glyphs draw
// (fnRestoreFontText), so that the PDF made from it has searchable text. Returns "" on
// success, else why it failed; nothing is left at `postScript` after a failure.
QString fnOfficePrintToPostScript(ExportCall& call, const QString& input, const QString& postScript,
                                  const QString& printer);

// Writes a document to a PDF file with the suite's own PDF export for its kind, as
// fnOfficePrintToPostScript prints it: through the kept instance when there is one that works,
// else with one process for this document; the same time-out, profile and failures. The PDF
// keeps the document's text, links and heading bookmarks, each page or slide at its own size.
// Returns "" on success, else why it failed; nothing is left at `pdf` after a failure.
QString fnOfficeExportToPdf(ExportCall& call, const QString& input, const QString& pdf,
                            OfficeKind kind);

}  // namespace vpub
