#pragma once

#include <QString>
#include <cstdint>

namespace vpub {

class ProgressTarget;
struct ExportContext;
struct PublisherSettings;

// The steps the export dispatcher hands a document to. The real ones drive the office suite, the
// distiller and the converter; a test can put its own in the context to watch the dispatcher's
// decisions without them.
class ExportRoutes {
public:
    virtual ~ExportRoutes() = default;
    virtual bool printWord(ExportContext& context, const QString& input, const QString& postScript,
                           const PublisherSettings& settings, ProgressTarget* progress,
                           QString* why);
    virtual void printExcel(ExportContext& context, const QString& input, const QString& postScript,
                            const PublisherSettings& settings, bool& ok, QString* why);
    virtual bool printPresentation(ExportContext& context, const QString& input,
                                   const QString& postScript, const PublisherSettings& settings,
                                   ProgressTarget* progress, QString* why);
    virtual void createPdf(ExportContext& context, const PublisherSettings& settings,
                           const QString& postScript, QString& pdf, bool& ok, QString& errorText);
    // The rotation the document's view settings give (0 when it has none).
    virtual std::int32_t viewRotation(ExportContext& context, const QString& input);
    virtual void runConverter(ExportContext& context, const QString& input, const QString& output,
                              const QString& documentType, const PublisherSettings& settings,
                              QString& errorText, const QString& jobPrefix, std::int32_t rotation);
};

// The routes of the context, or the real ones.
ExportRoutes& fnRoutes(ExportContext& context);

}  // namespace vpub
