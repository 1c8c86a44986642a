/*
 * Answers messages for runs that nobody watches: each message is folded into one line for standard
 * error, and the reply is a fixed choice that depends only on the button set.
 */
#include "platform/message_service.h"

#include <cstdio>

namespace vpub {

QString applicationTitle() {
    return QStringLiteral("Vantix Publisher");
}

MsgAnswer defaultAnswer(MsgButtons buttons) {
    switch (buttons) {
        case MsgButtons::Ok:
        case MsgButtons::OkCancel:
            return MsgAnswer::Ok;
        case MsgButtons::RetryCancel:
        case MsgButtons::YesNoCancel:
        case MsgButtons::SaveDiscardCancel:
            return MsgAnswer::Cancel;
        case MsgButtons::YesNo:
            return MsgAnswer::No;
        case MsgButtons::AbortRetryIgnore:
            return MsgAnswer::Abort;
    }
    return MsgAnswer::Ok;
}

MsgAnswer BatchMessageService::show(const QString& title, const QString& text, MsgIcon,
                                    MsgButtons buttons) {
    QString line = (title.isEmpty() ? applicationTitle() : title) + QLatin1String(": ") + text;
    // The pair goes first, so that "a\r\nb" becomes "a | b"; replacing the single characters first
    // would give two separators for one line break.
    line.replace(QLatin1String("\r\n"), QLatin1String(" | "));
    line.replace(QLatin1Char('\n'), QLatin1String(" | "));
    line.replace(QLatin1Char('\r'), QLatin1String(" | "));
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
    return defaultAnswer(buttons);
}

}  // namespace vpub
