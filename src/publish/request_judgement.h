#pragma once

#include <QString>

#include "config/records.h"

namespace vpub {

class MessageService;
struct DocumentRecord;

// What the run does with a request whose document was found, decided once from the document
// and the run's rules.
struct Decision {
    enum class Kind {
        Publish,
        Withdraw,
        MiscTitle,
        FailedSelection,
        FailedAdditional,
        BadRule,
    };
    Kind kind = Kind::Publish;
    QString source;   // Publish: the document's file as stored (FileDesc and Ext)
    QString badRule;  // BadRule: the rule that cannot be read
    QString error;    // BadRule: why, for the progress output
    // Whether the selection rules were applied (the run announces the document before).
    bool rulesApplied() const { return kind != Kind::Withdraw && kind != Kind::MiscTitle; }
};

// The rules one run applies to every request.
struct RequestRules {
    const PublisherConfig* config = nullptr;
    bool blnMatchAny = false;
    // Where the rules' messages go.
    MessageService* messages = nullptr;
};

// Withdrawals are never held back by the rules; a title with "MISC" is refused when NOMISC is
// set; then the selection rules, then the additional ones, decide.
Decision judgeRequest(const DocumentRecord& record, bool unpublish, const RequestRules& rules);

}  // namespace vpub
