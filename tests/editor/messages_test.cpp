// The editor's message boxes and its status panel.
#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include "editor/dialog_messages.h"
#include "editor/status_panel.h"
#include "qstring_print.h"
#include "reporting/reporter.h"

using namespace vpub;

TEST(DialogMessages, BoxCarriesTitleIconAndButtons) {
    // Each message icon and each button set appears at least once, with the Qt values it must turn
    // into.
    const struct {
        MsgIcon icon;
        MsgButtons buttons;
        QMessageBox::Icon boxIcon;
        QMessageBox::StandardButtons boxButtons;
    } cases[] = {
        {MsgIcon::None, MsgButtons::Ok, QMessageBox::NoIcon, QMessageBox::Ok},
        {MsgIcon::Information, MsgButtons::OkCancel, QMessageBox::Information,
         QMessageBox::Ok | QMessageBox::Cancel},
        {MsgIcon::Exclamation, MsgButtons::RetryCancel, QMessageBox::Warning,
         QMessageBox::Retry | QMessageBox::Cancel},
        {MsgIcon::Critical, MsgButtons::YesNo, QMessageBox::Critical,
         QMessageBox::Yes | QMessageBox::No},
        {MsgIcon::Question, MsgButtons::YesNoCancel, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel},
        {MsgIcon::None, MsgButtons::AbortRetryIgnore, QMessageBox::NoIcon,
         QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore},
    };
    for (const auto& c : cases) {
        const auto box =
            makeMessageBox(QStringLiteral("Plexora Publisher"),
                           QStringLiteral("C:\\x.mdb\r\nnot found"), c.icon, c.buttons);
        // A title that is given is used as it is; the default is checked after the loop.
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Plexora Publisher"));
        // The carriage return is dropped and the line feed kept, so the text still breaks in one
        // place; the backslash in the path is untouched.
        EXPECT_EQ(box->text(), QStringLiteral("C:\\x.mdb\nnot found"));
        EXPECT_EQ(box->icon(), c.boxIcon);
        EXPECT_EQ(box->standardButtons(), c.boxButtons);
    }
    // An empty title is replaced by a default one.
    EXPECT_EQ(makeMessageBox({}, QStringLiteral("x"), MsgIcon::None, MsgButtons::Ok)->windowTitle(),
              QStringLiteral("Vantix Publisher"));
}

TEST(DialogMessages, AShortTextLeavesRoomForTheTitle) {
    const auto box =
        makeMessageBox({}, QStringLiteral("ABOUT not set"), MsgIcon::None, MsgButtons::Ok);
    // The width is final only once the box has been shown and its events have run.
    box->show();
    QCoreApplication::processEvents();
    // A title bar also holds the window's icon and its buttons.
    const int title = box->fontMetrics().horizontalAdvance(box->windowTitle());
    // Without a minimum width the box would follow its short text and could cut the title off.
    // Both widths are printed on failure because they depend on the fonts in use.
    EXPECT_GE(box->width(), title + 150) << "box " << box->width() << ", title " << title;
}

TEST(DialogMessages, AnswerFollowsThePressedButton) {
    // The second argument matters only when no button was pressed.
    EXPECT_EQ(answerFor(QMessageBox::Retry, MsgButtons::RetryCancel), MsgAnswer::Retry);
    EXPECT_EQ(answerFor(QMessageBox::No, MsgButtons::YesNo), MsgAnswer::No);
    EXPECT_EQ(answerFor(QMessageBox::Ignore, MsgButtons::AbortRetryIgnore), MsgAnswer::Ignore);
    // Closed without a button: the careful answer.
    EXPECT_EQ(answerFor(QMessageBox::NoButton, MsgButtons::RetryCancel), MsgAnswer::Cancel);
    // This set has no Cancel, so closing the box counts as No.
    EXPECT_EQ(answerFor(QMessageBox::NoButton, MsgButtons::YesNo), MsgAnswer::No);
}

TEST(DialogMessages, ShowWaitsForThePersonAndReturnsTheAnswer) {
    QString seenText;
    // Queued before show(), which does not return until the box is closed; the timer then fires
    // inside the box's own event loop.
    QTimer::singleShot(0, [&] {
        // show() does not hand out its box, so it is found as the active modal widget.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seenText = box->text();
        // Ends the wait; without a click show() would not return.
        box->button(QMessageBox::Retry)->click();
    });
    DialogMessageService messages;
    EXPECT_EQ(messages.show(QStringLiteral("T"), QStringLiteral("Try again?"), MsgIcon::Question,
                            MsgButtons::RetryCancel),
              MsgAnswer::Retry);
    EXPECT_EQ(seenText, QStringLiteral("Try again?"));
}

TEST(StatusPanel, ErrorLinesAreRedAndTheNextLineIsBlackAgain) {
    // A new reporter is not interactive, so the first line below is dropped and the panel stays
    // empty.
    Reporter reporter;
    StatusPanel panel(QStringLiteral("lblHelpPanel"));
    reporter.subDisplayProgress(QStringLiteral("shown before the editor is active"), &panel,
                                QStringLiteral("LABEL"), false);
    EXPECT_EQ(panel.text(), QString());

    reporter.blnInteractive = true;
    // The last argument marks an error, which is what turns the line red.
    reporter.subDisplayProgress(QStringLiteral("Failed to save"), &panel,
                                QStringLiteral("LABEL CONTROL"), true);
    EXPECT_EQ(panel.text(), QStringLiteral("Failed to save"));
    EXPECT_EQ(panel.textColour(), QColor(255, 0, 0));
    // The kind of target is matched whatever its case: "label" reaches the panel as "LABEL
    // CONTROL" did. The colour is set again for each line, so red does not carry over.
    reporter.subDisplayProgress(QStringLiteral("Saved"), &panel, QStringLiteral("label"), false);
    EXPECT_EQ(panel.text(), QStringLiteral("Saved"));
    EXPECT_EQ(panel.textColour(), QColor(0, 0, 0));
}

TEST(StatusPanel, ColourValuesHoldRedInTheLowByte) {
    // 255 is 0x0000FF, and its low byte is red.
    EXPECT_EQ(colourFromValue(255), QColor(255, 0, 0));
    EXPECT_EQ(colourFromValue(0), QColor(0, 0, 0));
    // The third byte is blue, the reverse of the usual RRGGBB order, in which this value would be
    // red.
    EXPECT_EQ(colourFromValue(0xFF0000), QColor(0, 0, 255));
}
