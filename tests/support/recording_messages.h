#pragma once

#include <QList>
#include <QString>

#include "platform/message_service.h"

namespace vpub::test {

// Remembers every message and answers from a queue (then with the batch default).
class RecordingMessages : public vpub::MessageService {
public:
    struct Shown {
        QString title;
        QString text;
        vpub::MsgIcon icon;
        vpub::MsgButtons buttons;
    };
    QList<Shown> shown;
    QList<vpub::MsgAnswer> answers;

    vpub::MsgAnswer show(const QString& title, const QString& text, vpub::MsgIcon icon,
                         vpub::MsgButtons buttons) override {
        shown.append({title, text, icon, buttons});
        if (!answers.isEmpty()) return answers.takeFirst();
        return vpub::defaultAnswer(buttons);
    }
};

}  // namespace vpub::test
