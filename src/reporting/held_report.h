#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "platform/message_service.h"
#include "reporting/reporter.h"

namespace vpub {

class ProgressTarget;

// What work done ahead of its turn (a conversion on a worker thread) would have reported: its
// progress lines, error-log lines and messages, kept in order and given out on the run's thread
// when its request's turn comes, so that a run's output reads as if it had been done then.
// Messages are answered at once with a batch run's answer.
class HeldReport final : public MessageService {
public:
    void addLine(const QString& message, ProgressTarget* target, const QString& targetKind,
                 bool isError);
    void addErrorLog(const QString& procedure, const std::optional<ErrorInfo>& error,
                     const QString& detail);
    MsgAnswer show(const QString& title, const QString& text, MsgIcon icon,
                   MsgButtons buttons) override;

    qsizetype size() const { return static_cast<qsizetype>(entries_.size()); }
    // Gives out the first `count` entries (all of them when negative), `from` written as `to`
    // in their texts (a file's temporary name as the name it ends up with).
    void replay(Reporter& reporter, MessageService* messages, qsizetype count = -1,
                const QString& from = QString(), const QString& to = QString()) const;

private:
    enum class Kind { Line, ErrorLog, Message };
    struct Entry {
        Kind kind = Kind::Line;
        QString text, label;  // line / detail / message text; target kind / procedure / title
        ProgressTarget* target = nullptr;
        bool isError = false;
        std::optional<ErrorInfo> error;
        MsgIcon icon = MsgIcon::None;
        MsgButtons buttons = MsgButtons::Ok;
    };
    std::vector<Entry> entries_;
};

}  // namespace vpub
