#include "export/routes.h"

#include "export/converter.h"
#include "export/distiller.h"
#include "export/export_context.h"
#include "export/office_print.h"
#include "export/view_settings.h"

namespace vpub {

bool ExportRoutes::printWord(ExportContext& context, const QString& input,
                             const QString& postScript, const PublisherSettings& settings,
                             ProgressTarget* progress, QString* why) {
    return fnPrintWordToPostScript(context, input, postScript, settings, progress, why);
}

bool ExportRoutes::printPresentation(ExportContext& context, const QString& input,
                                     const QString& postScript, const PublisherSettings& settings,
                                     ProgressTarget* progress, QString* why) {
    return fnPrintPresentationToPostScript(context, input, postScript, settings, progress, why);
}

void ExportRoutes::printExcel(ExportContext& context, const QString& input,
                              const QString& postScript, const PublisherSettings& settings,
                              bool& ok, QString* why) {
    fnPrintExcelToPostScript(context, input, postScript, settings, ok, why);
}

void ExportRoutes::createPdf(ExportContext& context, const PublisherSettings& settings,
                             const QString& postScript, QString& pdf, bool& ok,
                             QString& errorText) {
    fnCreatePDF(context, settings, postScript, pdf, ok, errorText);
}

std::int32_t ExportRoutes::viewRotation(ExportContext& context, const QString& input) {
    clsRxViewSettings view(context);
    view.ViewFileName(input);
    view.Read();
    return view.Rotation();
}

void ExportRoutes::runConverter(ExportContext& context, const QString& input, const QString& output,
                                const QString& documentType, const PublisherSettings& settings,
                                QString& errorText, const QString& jobPrefix,
                                std::int32_t rotation) {
    fnRunConverter(context, input, output, documentType, settings, errorText, jobPrefix, rotation);
}

ExportRoutes& fnRoutes(ExportContext& context) {
    static ExportRoutes real;
    return context.routes ? *context.routes : real;
}

}  // namespace vpub
