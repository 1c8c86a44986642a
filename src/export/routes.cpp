/*
 * Supplies the standard export steps, each of which forwards to the function or class that does
 * the work, and chooses between them and a context's own replacements. The standard object has no
 * data members, so one instance serves all contexts; what a step needs comes in through its
 * arguments.
 */
#include "export/routes.h"

#include "export/converter.h"
#include "export/distiller.h"
#include "export/export_context.h"
#include "export/office_print.h"
#include "export/view_settings.h"
#include "platform/system_env.h"

namespace vpub {

ExportResult ExportRoutes::printWord(ExportContext& context, const QString& input,
                                     const QString& postScript, const PublisherSettings& settings,
                                     ProgressTarget* progress) {
    return fnPrintWordToPostScript(context, input, postScript, settings, progress);
}

ExportResult ExportRoutes::printPresentation(ExportContext& context, const QString& input,
                                             const QString& postScript,
                                             const PublisherSettings& settings,
                                             ProgressTarget* progress) {
    return fnPrintPresentationToPostScript(context, input, postScript, settings, progress);
}

ExportResult ExportRoutes::printExcel(ExportContext& context, const QString& input,
                                      const QString& postScript,
                                      const PublisherSettings& settings) {
    return fnPrintExcelToPostScript(context, input, postScript, settings);
}

ExportResult ExportRoutes::createPdf(ExportContext& context, const PublisherSettings& settings,
                                     const QString& postScript, const QString& pdf) {
    return fnCreatePDF(context, settings, postScript, pdf);
}

// The order matters: ViewFileName sets the path that Read opens. The object is new for each call,
// so a document without a settings file gets the initial 0 and not the rotation of the one before.
// The stored number is returned as it is, without being limited to quarter turns.
std::int32_t ExportRoutes::viewRotation(ExportContext& context, const QString& input) {
    clsRxViewSettings view(context);
    view.ViewFileName(input);
    view.Read();
    return view.Rotation();
}

// Adds the local time, obtained from the context's system services at the moment of the call, so
// callers do not pass one.
ExportResult ExportRoutes::runConverter(ExportContext& context, const QString& input,
                                        const QString& output, const QString& documentType,
                                        const PublisherSettings& settings, const QString& jobPrefix,
                                        std::int32_t rotation) {
    return fnRunConverter(context, input, output, documentType, settings, jobPrefix, rotation,
                          localNow(context.services.system));
}

ExportRoutes& fnRoutes(ExportContext& context) {
    // Built on the first call and kept until the program ends, so the reference stays valid. A
    // reference to the context's own routes lasts only as long as that object.
    static ExportRoutes real;
    return context.routes ? *context.routes : real;
}

}  // namespace vpub
