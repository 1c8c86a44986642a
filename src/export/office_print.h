#pragma once

#include <QString>

namespace vpub {

class ProgressTarget;
struct ExportContext;
struct PublisherSettings;

// Prints a word-processing document to a PostScript file (on the printer DISTILLER_NAME when it
// is set) and shows each step as a progress line. True when the PostScript file was written.
// A failure shows no message; `why`, when given, receives its description.
bool fnPrintWordToPostScript(ExportContext& context, const QString& input,
                             const QString& postScript, const PublisherSettings& settings,
                             ProgressTarget* progress, QString* why = nullptr);

// Prints a presentation, every slide, to a PostScript file and shows each step as a progress
// line. True when the PostScript file was written; a failure shows no message, `why` receives
// its description.
bool fnPrintPresentationToPostScript(ExportContext& context, const QString& input,
                                     const QString& postScript, const PublisherSettings& settings,
                                     ProgressTarget* progress, QString* why = nullptr);

// Prints a workbook to a PostScript file. A failure sets `ok` false and shows its description
// in a message box; `why`, when given, receives it too.
void fnPrintExcelToPostScript(ExportContext& context, const QString& input,
                              const QString& postScript, const PublisherSettings& settings,
                              bool& ok, QString* why = nullptr);

}  // namespace vpub
