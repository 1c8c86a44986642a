#pragma once

#include <QMessageBox>
#include <memory>

#include "platform/message_service.h"

namespace vpub {

// Message boxes of the editor: a modal QMessageBox over the active window.
class DialogMessageService final : public MessageService {
public:
    MsgAnswer show(const QString& title, const QString& text, MsgIcon icon,
                   MsgButtons buttons) override;
};

// The box that show() runs, built apart so that its title, icon and buttons can be checked.
std::unique_ptr<QMessageBox> makeMessageBox(const QString& title, const QString& text, MsgIcon icon,
                                            MsgButtons buttons, QWidget* parent = nullptr);

// The answer for the button the user pressed; a box closed without a button gives the answer
// a batch run would give.
MsgAnswer answerFor(QMessageBox::StandardButton pressed, MsgButtons buttons);

}  // namespace vpub
