#pragma once

#include <QString>
#include <cstdint>

#include "export/export_result.h"

namespace vpub {

class ProgressTarget;
struct ExportCall;
struct PublisherSettings;

// The steps the export dispatcher hands a document to. The real ones drive the office suite, the
// distiller and the converter; a test can put its own in the run's context to watch the
// dispatcher's decisions without them.
class ExportRoutes {
public:
    virtual ~ExportRoutes() = default;
    virtual ExportResult printWord(ExportCall& call, const QString& input,
                                   const QString& postScript, const PublisherSettings& settings,
                                   ProgressTarget* progress);
    virtual ExportResult printExcel(ExportCall& call, const QString& input,
                                    const QString& postScript, const PublisherSettings& settings);
    virtual ExportResult printPresentation(ExportCall& call, const QString& input,
                                           const QString& postScript,
                                           const PublisherSettings& settings,
                                           ProgressTarget* progress);
    virtual ExportResult createPdf(ExportCall& call, const PublisherSettings& settings,
                                   const QString& postScript, const QString& pdf);
    // The rotation the document's view settings give (0 when it has none).
    virtual std::int32_t viewRotation(ExportCall& call, const QString& input);
    virtual ExportResult runConverter(ExportCall& call, const QString& input, const QString& output,
                                      const QString& documentType,
                                      const PublisherSettings& settings, const QString& jobPrefix,
                                      std::int32_t rotation);
};

// The routes of the run's context, or the real ones.
ExportRoutes& fnRoutes(ExportCall& call);

}  // namespace vpub
