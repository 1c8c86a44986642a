#pragma once

#include <QString>

#include "config/records.h"
#include "export/export_result.h"

namespace vpub {

class ProgressTarget;
struct ExportCall;

// Turns one document file into its published form in FILE_STORE_PATH, by the row of `fileTypes`
// for the file's extension: "DISTILLER" has the office suite export word-processor documents,
// workbooks and presentations as PDF (or print them to PostScript, as OFFICE_EXPORT says) in
// `workFolder` and the distiller apply the job options; "ZUZAVIZAR" has the converter
// write the row's ExportExt, turned as the document's view settings say. An empty `outputPath` is
// named after the document. The result holds the exported file's path; it is ok only when that file
// exists and nothing failed, and its reason says why not. While the editor is up the outcome
// is shown on `progress`.
ExportResult fnExportDocument(ExportCall& call, const QString& inputPath, const QString& workFolder,
                              const FileTypeList& fileTypes, const QString& outputPath,
                              const PublisherSettings& settings, const QString& jobPrefix,
                              ProgressTarget* progress);

// fnExportDocument without showing its outcome; fnShowExportOutcome shows it later (its reason
// becomes "Export Failed" once shown, as it does in fnExportDocument).
ExportResult fnExportDocumentUnshown(ExportCall& call, const QString& inputPath,
                                     const QString& workFolder, const FileTypeList& fileTypes,
                                     const QString& outputPath, const PublisherSettings& settings,
                                     const QString& jobPrefix, ProgressTarget* progress);
void fnShowExportOutcome(ExportCall& call, ExportResult& result, ProgressTarget* progress);

// Whether the row of `fileTypes` for the document's extension has the office suite print it.
bool fnExportsThroughOffice(const QString& inputPath, const FileTypeList& fileTypes);

// Removes from the store folder the temporary files that jobs of this machine left when they
// were killed (the converter's and the distiller's); files of jobs that still run stay. A job
// removes such files itself, so this matters to a run that converts nothing.
void fnRemoveLeftoverStoreFiles(const PublisherSettings& settings, const PathMapList& pathMaps);

}  // namespace vpub
