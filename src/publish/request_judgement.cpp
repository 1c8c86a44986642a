/*
 * Decides what happens to one request by letting the first matching check win: withdrawal, title,
 * selection rules, additional rules. It changes neither the record nor the configuration.
 */
#include "publish/request_judgement.h"

#include "publish/document_record.h"
#include "publish/selection_rules.h"

namespace vpub {

Decision judgeRequest(const DocumentRecord& record, bool unpublish, const RequestRules& rules) {
    Decision d;
    if (unpublish) {
        d.kind = Decision::Kind::Withdraw;
        return d;
    }
    const PublisherConfig& config = *rules.config;
    // Matches anywhere in the title, in any letter case: "Miscellaneous parts" is refused too.
    if (config.settings.NOMISC &&
        record.title.contains(QLatin1String("MISC"), Qt::CaseInsensitive)) {
        d.kind = Decision::Kind::MiscTitle;
        return d;
    }
    try {
        if (!passesSelections(fnCheckSelections(record, config.Selections, *rules.messages))) {
            d.kind = Decision::Kind::FailedSelection;
            return d;
        }
        const SelectionList& plus = config.AdditionalSelections;
        if (!passesAdditionalSelections(fnCheckSelections(record, plus, *rules.messages),
                                        plus.size(), rules.blnMatchAny)) {
            d.kind = Decision::Kind::FailedAdditional;
            return d;
        }
    } catch (const BadSelectionRule& e) {
        // Reached from either rule list; an unreadable rule stops the judging.
        d.kind = Decision::Kind::BadRule;
        d.badRule = e.rule;
        d.error = QString::fromUtf8(e.what());
        return d;
    }
    // Kind is still its default, Publish. No separator is put between the two parts.
    d.source = trimSpaces(record.FileDesc) + trimSpaces(record.Ext);
    return d;
}

}  // namespace vpub
