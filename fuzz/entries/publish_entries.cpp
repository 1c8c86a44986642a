// Selection rules and the view settings XML.
#include "export/export_context.h"
#include "export/px_xml.h"
#include "export/view_settings.h"
#include "fuzz_entries.h"
#include "platform/event_pump.h"
#include "platform/message_service.h"
#include "platform/system_env.h"
#include "publish/document_record.h"
#include "publish/selection_rules.h"
#include "reporting/reporter.h"
#include "scratch.h"

namespace vpub::fuzz {

namespace {

class SilentMessages : public MessageService {
public:
    MsgAnswer show(const QString&, const QString&, MsgIcon, MsgButtons buttons) override {
        return defaultAnswer(buttons);
    }
};

DocumentRecord sampleDocument() {
    DocumentRecord r;
    r.Dwgno = QStringLiteral("AB-1234-03");
    r.Sheetno = QStringLiteral("1");
    r.title = QStringLiteral("Pump housing 'general' [arrangement]");
    r.Drgtype = QStringLiteral("ASSEMBLY");
    r.Revdescription = QStringLiteral("03");
    r.Ext = QStringLiteral(".TIF");
    return r;
}

}  // namespace

// Each line of the input is one rule; the list is tested against a document.
int selectionRules(const std::uint8_t* data, std::size_t size) {
    const SelectionList rules = QString::fromUtf8(bytesOf(data, size)).split(QLatin1Char('\n'));
    SilentMessages messages;
    const DocumentRecord document = sampleDocument();
    for (const QString& rule : rules) {
        QString field, value;
        try {
            subParseCriterion(rule, field, value);
        } catch (const BadSelectionRule&) {
        }
    }
    try {
        const long count = fnCheckSelections(document, rules, messages);
        passesSelections(count);
        passesAdditionalSelections(count, rules.size(), true);
    } catch (const BadSelectionRule&) {
        // A rule that cannot be read is reported to the run, which fails the request.
    }
    return 0;
}

// The input as a document's view settings file, and as XML for the value reader.
int viewSettings(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = bytesOf(data, size);
    SilentMessages messages;
    EventPump pump;
    SystemEnv system;
    Reporter reporter(&system);
    ExportContext context;
    context.centralPath = QStringLiteral("c:");  // no error log file
    ExportCall call(context);
    call.services = {&messages, &pump, &system, &reporter};
    clsRxViewSettings settings(call);
    settings.SettingsFileName = scratchFile(QStringLiteral("DRAWING.XML"), bytes);
    settings.Read();

    XmlValueDocument xml;
    xml.loadData(bytes);
    for (const char* name :
         {"Rotation", "MeasureUnit", "Calibration", "CustomUnitScale", "Date", "Flag"}) {
        const std::optional<QVariant> value = fnGetXmlValue(xml, QLatin1String(name));
        fnNumberOf(value);
    }
    QString text = QString::fromUtf8(bytes);
    fnDecodeXmlText(text);
    fnLeadingNumber(text);
    return 0;
}

}  // namespace vpub::fuzz
