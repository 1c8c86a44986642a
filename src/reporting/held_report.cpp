/*
 * Records reporting calls as entries of one list, in the order they come, and later makes the same
 * calls on a real reporter and message service. Texts are copied, but a progress target is kept as
 * a bare pointer and must still exist at the replay. Replaying removes nothing, so a second replay
 * gives the same entries out again.
 */
#include "reporting/held_report.h"

#include <algorithm>

namespace vpub {

void HeldReport::addLine(const QString& message, ProgressTarget* target, const QString& targetKind,
                         bool isError) {
    Entry e;
    e.kind = Kind::Line;
    e.text = message;
    e.label = targetKind;
    e.target = target;
    e.isError = isError;
    entries_.push_back(std::move(e));
}

void HeldReport::addErrorLog(const QString& procedure, const std::optional<ErrorInfo>& error,
                             const QString& detail) {
    Entry e;
    e.kind = Kind::ErrorLog;
    e.text = detail;
    e.label = procedure;
    e.error = error;
    entries_.push_back(std::move(e));
}

MsgAnswer HeldReport::show(const QString& title, const QString& text, MsgIcon icon,
                           MsgButtons buttons) {
    Entry e;
    e.kind = Kind::Message;
    e.text = text;
    e.label = title;
    e.icon = icon;
    e.buttons = buttons;
    entries_.push_back(std::move(e));
    // The caller has its answer before anybody sees the message; what the replayed message returns
    // is dropped.
    return defaultAnswer(buttons);
}

// The reporter must no longer be holding into this report, or the entries would be appended here
// again instead of going out.
void HeldReport::replay(Reporter& reporter, MessageService* messages, qsizetype count,
                        const QString& from, const QString& to) const {
    const qsizetype end = count < 0 ? size() : std::min(count, size());
    auto mapped = [&](QString text) {
        if (!from.isEmpty()) text.replace(from, to);
        return text;
    };
    for (qsizetype i = 0; i < end; ++i) {
        const Entry& e = entries_[static_cast<std::size_t>(i)];
        switch (e.kind) {
            case Kind::Line:
                reporter.subDisplayProgress(mapped(e.text), e.target, e.label, e.isError);
                break;
            case Kind::ErrorLog:
                reporter.subWriteErrorLog(e.label, e.error, mapped(e.text));
                break;
            case Kind::Message:
                if (messages) messages->show(e.label, mapped(e.text), e.icon, e.buttons);
                break;
        }
    }
}

}  // namespace vpub
