#pragma once

#include <QString>

#include "export/export_result.h"

namespace vpub {

class ProgressTarget;
struct ExportCall;
struct PublisherSettings;

// Whether OFFICE_EXPORT has Office documents written with the office suite's own PDF export
// (anything but "POSTSCRIPT", letter case ignored) rather than printed to PostScript.
bool fnOfficeExportsPdf(const PublisherSettings& settings);

// The functions below write the intermediate file the distiller takes: the suite's own PDF when
// fnOfficeExportsPdf says so, else PostScript; `postScript` names that file either way.

// Prints a word-processing document to a PostScript file (on the printer DISTILLER_NAME when it
// is set) and shows each step as a progress line. Ok when the PostScript file was written. A
// failure shows no message; the result's reason describes it.
ExportResult fnPrintWordToPostScript(ExportCall& call, const QString& input,
                                     const QString& postScript, const PublisherSettings& settings,
                                     ProgressTarget* progress);

// Prints a presentation, every slide, to a PostScript file and shows each step as a progress
// line. Ok when the PostScript file was written. A failure shows no message; the result's
// reason describes it.
ExportResult fnPrintPresentationToPostScript(ExportCall& call, const QString& input,
                                             const QString& postScript,
                                             const PublisherSettings& settings,
                                             ProgressTarget* progress);

// Prints a workbook to a PostScript file. A failure is shown in a message box and is the
// result's reason.
ExportResult fnPrintExcelToPostScript(ExportCall& call, const QString& input,
                                      const QString& postScript, const PublisherSettings& settings);

}  // namespace vpub
