#include "export/office_print.h"

#include "config/records.h"
#include "export/document_check.h"
#include "export/export_context.h"
#include "export/office_run.h"
#include "export/office_suite.h"
#include "export/warm_office.h"
#include "platform/event_pump.h"
#include "platform/message_service.h"
#include "reporting/reporter.h"

namespace vpub {

namespace {

void show(ExportContext& context, ProgressTarget* progress, const QString& line) {
    if (context.services.reporter)
        context.services.reporter->subDisplayProgress(line, progress, QStringLiteral("LABEL"),
                                                      false);
}

void pump(ExportContext& context) {
    if (context.services.pump) context.services.pump->processEvents();
}

// Checks the document, then exports or prints it; "" on success, else why not. The first document
// that finds no kept office instance says so.
QString printChecked(ExportContext& context, const QString& input, const QString& postScript,
                     const PublisherSettings& settings, OfficeKind kind, ProgressTarget* progress) {
    const QString refused = fnCheckOfficeDocument(input, kind);
    if (!refused.isEmpty()) return refused;
    const QString failure =
        fnOfficeExportsPdf(settings)
            ? fnOfficeExportToPdf(context, input, postScript, kind)
            : fnOfficePrintToPostScript(context, input, postScript, settings.DISTILLER_NAME);
    if (context.warmOffice) {
        const QString notice = context.warmOffice->takeFallbackNotice();
        if (!notice.isEmpty()) show(context, progress, notice);
    }
    return failure;
}

}  // namespace

bool fnOfficeExportsPdf(const PublisherSettings& settings) {
    return settings.OFFICE_EXPORT.trimmed().compare(QLatin1String("POSTSCRIPT"),
                                                    Qt::CaseInsensitive) != 0;
}

ExportResult fnPrintWordToPostScript(ExportContext& context, const QString& input,
                                     const QString& postScript, const PublisherSettings& settings,
                                     ProgressTarget* progress) {
    QString failure;
    show(context, progress, QStringLiteral("About to Start Word"));
    const QString version = fnOfficeVersion(context, failure);
    if (!version.isEmpty()) {
        show(context, progress, QLatin1String("Word Version is ") + version);
        pump(context);
        show(context, progress, QLatin1String("Opening ") + input);
        pump(context);
        show(context, progress, QLatin1String("Printing to ") + postScript);
        failure = printChecked(context, input, postScript, settings, OfficeKind::Word, progress);
    }
    if (!failure.isEmpty()) return {postScript, false, failure};
    show(context, progress, QStringLiteral("Closing Word"));
    return {postScript, true, {}};
}

ExportResult fnPrintPresentationToPostScript(ExportContext& context, const QString& input,
                                             const QString& postScript,
                                             const PublisherSettings& settings,
                                             ProgressTarget* progress) {
    QString failure;
    if (!fnOfficeVersion(context, failure).isEmpty()) {
        show(context, progress, QLatin1String("Opening ") + input);
        pump(context);
        show(context, progress, QLatin1String("Printing to ") + postScript);
        failure =
            printChecked(context, input, postScript, settings, OfficeKind::Presentation, progress);
    }
    return {postScript, failure.isEmpty(), failure};
}

ExportResult fnPrintExcelToPostScript(ExportContext& context, const QString& input,
                                      const QString& postScript,
                                      const PublisherSettings& settings) {
    QString failure;
    if (!fnOfficeVersion(context, failure).isEmpty()) {
        pump(context);
        failure = printChecked(context, input, postScript, settings, OfficeKind::Excel, nullptr);
    }
    if (failure.isEmpty()) return {postScript, true, {}};
    if (context.services.messages) context.services.messages->show(QString(), failure);
    return {postScript, false, failure};
}

}  // namespace vpub
