#pragma once

#include <QString>

namespace vpub {

enum class MsgIcon { None, Information, Exclamation, Critical, Question };
// SaveDiscardCancel asks about unsaved edits: its Save and Discard answer Yes and No.
enum class MsgButtons {
    Ok,
    OkCancel,
    RetryCancel,
    YesNo,
    YesNoCancel,
    AbortRetryIgnore,
    SaveDiscardCancel
};
enum class MsgAnswer { Ok, Cancel, Retry, Yes, No, Abort, Ignore };

// How the program talks to a person. The editor shows dialogs; a batch run prints and answers
// at once, because a scheduled run never waits for anybody.
class MessageService {
public:
    virtual ~MessageService() = default;
    // An empty title stands for the application's title.
    virtual MsgAnswer show(const QString& title, const QString& text, MsgIcon icon = MsgIcon::None,
                           MsgButtons buttons = MsgButtons::Ok) = 0;
};

// The title of message boxes that name no other: the application's own.
QString applicationTitle();

// The answer a batch run gives: OK, Cancel for retry questions, No for yes/no questions.
MsgAnswer defaultAnswer(MsgButtons buttons);

// Writes one line "title: text" to standard error (line breaks folded to " | ") and returns
// the default answer.
class BatchMessageService final : public MessageService {
public:
    MsgAnswer show(const QString& title, const QString& text, MsgIcon icon,
                   MsgButtons buttons) override;
};

// Answers as a batch run does and shows nothing: for work that only looks ahead.
class SilentMessageService final : public MessageService {
public:
    MsgAnswer show(const QString&, const QString&, MsgIcon, MsgButtons buttons) override {
        return defaultAnswer(buttons);
    }
};

}  // namespace vpub
