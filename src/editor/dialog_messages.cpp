#include "editor/dialog_messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QSpacerItem>

namespace vpub {

namespace {

// Exclamation becomes Qt's Warning icon. The return after the switch covers values outside the
// enum.
QMessageBox::Icon boxIcon(MsgIcon icon) {
    switch (icon) {
        case MsgIcon::None:
            return QMessageBox::NoIcon;
        case MsgIcon::Information:
            return QMessageBox::Information;
        case MsgIcon::Exclamation:
            return QMessageBox::Warning;
        case MsgIcon::Critical:
            return QMessageBox::Critical;
        case MsgIcon::Question:
            return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons boxButtons(MsgButtons buttons) {
    switch (buttons) {
        case MsgButtons::Ok:
            return QMessageBox::Ok;
        case MsgButtons::OkCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case MsgButtons::RetryCancel:
            return QMessageBox::Retry | QMessageBox::Cancel;
        case MsgButtons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case MsgButtons::YesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case MsgButtons::AbortRetryIgnore:
            return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
        case MsgButtons::SaveDiscardCancel:
            return QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

// Texts carry CR LF line ends; a label wants plain line feeds.
QString displayText(QString text) {
    // The pair must go first: "a\r\nb" becomes "a\nb", whereas replacing single carriage returns
    // first would give "a\n\nb".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

}  // namespace

std::unique_ptr<QMessageBox> makeMessageBox(const QString& title, const QString& text, MsgIcon icon,
                                            MsgButtons buttons, QWidget* parent) {
    auto box =
        std::make_unique<QMessageBox>(boxIcon(icon), title.isEmpty() ? applicationTitle() : title,
                                      displayText(text), boxButtons(buttons), parent);
    box->setTextFormat(Qt::PlainText);
    // A path or a message can be copied from the box.
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A window manager puts the title beside its own buttons: a box as narrow as a short text
    // would show the title cut down to a few letters. The room is kept by a spacer below the
    // text, not by the label's own width: the box wraps a long text and sizes itself to it
    // (within the screen) from the label's natural width.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        const int room = box->fontMetrics().horizontalAdvance(box->windowTitle()) + 160;
        grid->addItem(new QSpacerItem(room, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    return box;
}

MsgAnswer answerFor(QMessageBox::StandardButton pressed, MsgButtons buttons) {
    switch (pressed) {
        case QMessageBox::Ok:
            return MsgAnswer::Ok;
        case QMessageBox::Cancel:
            return MsgAnswer::Cancel;
        case QMessageBox::Retry:
            return MsgAnswer::Retry;
        case QMessageBox::Yes:
            return MsgAnswer::Yes;
        case QMessageBox::No:
            return MsgAnswer::No;
        case QMessageBox::Abort:
            return MsgAnswer::Abort;
        case QMessageBox::Ignore:
            return MsgAnswer::Ignore;
        case QMessageBox::Save:
            return MsgAnswer::Yes;
        case QMessageBox::Discard:
            return MsgAnswer::No;
        default:
            return defaultAnswer(buttons);
    }
}

MsgAnswer DialogMessageService::show(const QString& title, const QString& text, MsgIcon icon,
                                     MsgButtons buttons) {
    // activeWindow is null when no window of the application has the focus; the box then has no
    // parent.
    const auto box = makeMessageBox(title, text, icon, buttons, QApplication::activeWindow());
    // Blocks in a nested event loop, so timers and other events still run meanwhile. The clicked
    // button belongs to the box and has to be read before the box goes out of scope.
    box->exec();
    return answerFor(box->standardButton(box->clickedButton()), buttons);
}

}  // namespace vpub
