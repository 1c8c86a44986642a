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

void show(ExportCall& call, ProgressTarget* progress, const QString& line) {
    if (call.services.reporter)
        call.services.reporter->subDisplayProgress(line, progress, QStringLiteral("LABEL"), false);
}

void pump(ExportCall& call) {
    if (call.services.pump) call.services.pump->processEvents();
}

// Checks the document, then exports or prints it; "" on success, else why not. The first document
// that finds no kept office instance says so.
QString printChecked(ExportCall& call, const QString& input, const QString& postScript,
                     const PublisherSettings& settings, OfficeKind kind, ProgressTarget* progress) {
    const QString refused = fnCheckOfficeDocument(input, kind);
    if (!refused.isEmpty()) return refused;
    const QString failure =
        fnOfficeExportsPdf(settings)
            ? fnOfficeExportToPdf(call, input, postScript, kind)
            : fnOfficePrintToPostScript(call, input, postScript, settings.DISTILLER_NAME);
    if (call.warmOffice) {
        const QString notice = call.warmOffice->takeFallbackNotice();
        if (!notice.isEmpty()) show(call, progress, notice);
    }
    return failure;
}

}  // namespace

bool fnOfficeExportsPdf(const PublisherSettings& settings) {
    return settings.OFFICE_EXPORT.trimmed().compare(QLatin1String("POSTSCRIPT"),
                                                    Qt::CaseInsensitive) != 0;
}

ExportResult fnPrintWordToPostScript(ExportCall& call, const QString& input,
                                     const QString& postScript, const PublisherSettings& settings,
                                     ProgressTarget* progress) {
    QString failure;
    show(call, progress, QStringLiteral("About to Start Word"));
    const QString version = fnOfficeVersion(call, failure);
    if (!version.isEmpty()) {
        show(call, progress, QLatin1String("Word Version is ") + version);
        pump(call);
        show(call, progress, QLatin1String("Opening ") + input);
        pump(call);
        show(call, progress, QLatin1String("Printing to ") + postScript);
        failure = printChecked(call, input, postScript, settings, OfficeKind::Word, progress);
    }
    if (!failure.isEmpty()) return {postScript, false, failure};
    show(call, progress, QStringLiteral("Closing Word"));
    return {postScript, true, {}};
}

ExportResult fnPrintPresentationToPostScript(ExportCall& call, const QString& input,
                                             const QString& postScript,
                                             const PublisherSettings& settings,
                                             ProgressTarget* progress) {
    QString failure;
    if (!fnOfficeVersion(call, failure).isEmpty()) {
        show(call, progress, QLatin1String("Opening ") + input);
        pump(call);
        show(call, progress, QLatin1String("Printing to ") + postScript);
        failure =
            printChecked(call, input, postScript, settings, OfficeKind::Presentation, progress);
    }
    return {postScript, failure.isEmpty(), failure};
}

ExportResult fnPrintExcelToPostScript(ExportCall& call, const QString& input,
                                      const QString& postScript,
                                      const PublisherSettings& settings) {
    QString failure;
    if (!fnOfficeVersion(call, failure).isEmpty()) {
        pump(call);
        failure = printChecked(call, input, postScript, settings, OfficeKind::Excel, nullptr);
    }
    if (failure.isEmpty()) return {postScript, true, {}};
    if (call.services.messages) call.services.messages->show(QString(), failure);
    return {postScript, false, failure};
}

}  // namespace vpub
