/*
 * Forwards each export step to the function that does the work, so that the dispatcher reaches the
 * office printing, the distiller and the converter through one replaceable object. fnRoutes picks
 * that object for each call, and the steps keep no state between them: what they need arrives in
 * the call and the arguments.
 */
#include "export/routes.h"

#include "export/converter.h"
#include "export/distiller.h"
#include "export/export_context.h"
#include "export/office_print.h"
#include "export/view_settings.h"
#include "platform/system_env.h"

namespace vpub {

ExportResult ExportRoutes::printWord(ExportCall& call, const QString& input,
                                     const QString& postScript, const PublisherSettings& settings,
                                     ProgressTarget* progress) {
    return fnPrintWordToPostScript(call, input, postScript, settings, progress);
}

ExportResult ExportRoutes::printPresentation(ExportCall& call, const QString& input,
                                             const QString& postScript,
                                             const PublisherSettings& settings,
                                             ProgressTarget* progress) {
    return fnPrintPresentationToPostScript(call, input, postScript, settings, progress);
}

ExportResult ExportRoutes::printExcel(ExportCall& call, const QString& input,
                                      const QString& postScript,
                                      const PublisherSettings& settings) {
    return fnPrintExcelToPostScript(call, input, postScript, settings);
}

ExportResult ExportRoutes::createPdf(ExportCall& call, const PublisherSettings& settings,
                                     const QString& postScript, const QString& pdf) {
    return fnCreatePDF(call, settings, postScript, pdf);
}

std::int32_t ExportRoutes::viewRotation(ExportCall& call, const QString& input) {
    // A fresh object starts with rotation 0, which is what comes back when the document has no
    // settings file.
    clsRxViewSettings view(call);
    // Must come before Read, which opens the file this sets. Read returns 0 whatever happens, so
    // its result is not looked at.
    view.ViewFileName(input);
    view.Read();
    return view.Rotation();
}

ExportResult ExportRoutes::runConverter(ExportCall& call, const QString& input,
                                        const QString& output, const QString& documentType,
                                        const PublisherSettings& settings, const QString& jobPrefix,
                                        std::int32_t rotation) {
    return fnRunConverter(call, input, output, documentType, settings, jobPrefix, rotation,
                          localNow(call.services.system));
}

ExportRoutes& fnRoutes(ExportCall& call) {
    // One object serves every call without routes of its own; sharing it is possible because the
    // class has no data members.
    static ExportRoutes real;
    return call.routes() ? *call.routes() : real;
}

}  // namespace vpub
