// The editor's message boxes and its status panel.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include "editor/dialog_messages.h"
#include "editor/status_panel.h"
#include "qstring_print.h"
#include "reporting/reporter.h"

using namespace vpub;

// Checks the editor's message boxes and status panel against real Qt widgets. makeMessageBox turns
// an icon, a button set and a text into a box that is read back or measured once shown, and
// answerFor is tested apart from any box. DialogMessageService::show blocks, so a timer presses
// the button from inside its event loop. The panel is driven through a Reporter, whose
// blnInteractive flag decides whether text reaches it. Each test builds its own objects, so their
// order does not matter.
TEST(DialogMessages, BoxCarriesTitleIconAndButtons) {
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
        {MsgIcon::Question, MsgButtons::SaveDiscardCancel, QMessageBox::Question,
         QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel},
        {MsgIcon::None, MsgButtons::AbortRetryIgnore, QMessageBox::NoIcon,
         QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore},
    };
    // The text is the same for each case because it tests something else as well: the \r\n in it
    // has to come out as a single \n.
    for (const auto& c : cases) {
        const auto box =
            makeMessageBox(QStringLiteral("Plexora Publisher"),
                           QStringLiteral("C:\\x.mdb\r\nnot found"), c.icon, c.buttons);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Plexora Publisher"));
        EXPECT_EQ(box->text(), QStringLiteral("C:\\x.mdb\nnot found"));
        EXPECT_EQ(box->icon(), c.boxIcon);
        EXPECT_EQ(box->standardButtons(), c.boxButtons);
    }
    // An empty title is replaced by the default one, so a caller may pass {} for it.
    EXPECT_EQ(makeMessageBox({}, QStringLiteral("x"), MsgIcon::None, MsgButtons::Ok)->windowTitle(),
              QStringLiteral("Vantix Publisher"));
}

TEST(DialogMessages, AShortTextLeavesRoomForTheTitle) {
    const auto box =
        makeMessageBox({}, QStringLiteral("ABOUT not set"), MsgIcon::None, MsgButtons::Ok);
    // The layout settles when the box is shown and its events are handled; a width read before
    // that would not be the one on screen.
    box->show();
    QCoreApplication::processEvents();
    // A title bar also holds the window's icon and its buttons.
    const int title = box->fontMetrics().horizontalAdvance(box->windowTitle());
    // The 150 pixels stand for the icon and buttons of the title bar: a title 120 pixels wide asks
    // for a box of at least 270.
    EXPECT_GE(box->width(), title + 150) << "box " << box->width() << ", title " << title;
}

TEST(DialogMessages, LongTextsWrapAndShowWholeWithinTheScreen) {
    const QString path = QStringLiteral("/home/admin/plexora/site/workstation/local/") +
                         QStringLiteral("V-PUB12-30-00.TXT");
    const QString texts[] = {
        QStringLiteral("\"99999\" is not a number that Hour to Start Publish Process can hold: it "
                       "takes whole numbers from -32768 to 32767. The setting stays 5."),
        QStringLiteral("Clipboard Loaded with Complete Grid Text"),
        QStringLiteral("File saved as ") + path,
        QStringLiteral("A publish run is in progress: the window closes when it ends."),
        QStringLiteral("Failed to save Publisher Selection: nothing was saved.\r\nRow 3: \"hello "
                       "world\" cannot be read as a rule: a rule names a field in square "
                       "brackets and a value in single quotes, as in [DOCTYPE]='DWG'. ") +
            path + QLatin1Char(' ') + path + QLatin1Char(' ') + path,
    };
    // The texts run from one short line to a message with a line break and three long paths, so
    // both wrapped and unwrapped labels may turn up, and the checks below handle either.
    for (const QString& text : texts) {
        const auto box = makeMessageBox({}, text, MsgIcon::Information, MsgButtons::Ok);
        box->show();
        QCoreApplication::processEvents();
        // QMessageBox gives its text label this object name. There is no public accessor for the
        // label, so the lookup depends on that name and the assert stops the test if it finds
        // nothing.
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        // Every line the label needs fits inside it.
        const int needed =
            label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        // The height of a wrapped label depends on its width, so it is asked for at the width the
        // label really got; an unwrapped one simply has its size hint.
        EXPECT_LE(needed, label->height()) << text.toStdString();
        // Without wrapping, a line that is too long would be cut off at the side, which the height
        // check cannot notice.
        if (!label->wordWrap()) {
            EXPECT_LE(label->sizeHint().width(), label->width()) << text.toStdString();
        }
        EXPECT_LE(box->width(), box->screen()->availableGeometry().width());
        EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);
        const int title = box->fontMetrics().horizontalAdvance(box->windowTitle());
        EXPECT_GE(box->width(), title + 150) << "room for the title stays";
    }
}

// answerFor needs the button set as well as the button: NoButton means Cancel in one set and No in
// another.
TEST(DialogMessages, AnswerFollowsThePressedButton) {
    EXPECT_EQ(answerFor(QMessageBox::Retry, MsgButtons::RetryCancel), MsgAnswer::Retry);
    EXPECT_EQ(answerFor(QMessageBox::No, MsgButtons::YesNo), MsgAnswer::No);
    EXPECT_EQ(answerFor(QMessageBox::Ignore, MsgButtons::AbortRetryIgnore), MsgAnswer::Ignore);
    // Closed without a button: the careful answer.
    EXPECT_EQ(answerFor(QMessageBox::NoButton, MsgButtons::RetryCancel), MsgAnswer::Cancel);
    // YesNo offers no Cancel, so No is the answer that changes nothing.
    EXPECT_EQ(answerFor(QMessageBox::NoButton, MsgButtons::YesNo), MsgAnswer::No);
    // Unsaved edits: Save and Discard answer as Yes and No; closing the box keeps the edits.
    EXPECT_EQ(answerFor(QMessageBox::Save, MsgButtons::SaveDiscardCancel), MsgAnswer::Yes);
    EXPECT_EQ(answerFor(QMessageBox::Discard, MsgButtons::SaveDiscardCancel), MsgAnswer::No);
    // This set does have a Cancel. Answering No here would mean Discard and lose the edits.
    EXPECT_EQ(answerFor(QMessageBox::NoButton, MsgButtons::SaveDiscardCancel), MsgAnswer::Cancel);
}

TEST(DialogMessages, ShowWaitsForThePersonAndReturnsTheAnswer) {
    QString seenText;
    // The timer is started before show() because show() does not return until the box is answered.
    // With a delay of 0 it fires once the box's own event loop runs, when the box is the active
    // modal widget.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // The text is copied now, while the box exists, and compared after show() has returned.
        seenText = box->text();
        box->button(QMessageBox::Retry)->click();
    });
    DialogMessageService messages;
    EXPECT_EQ(messages.show(QStringLiteral("T"), QStringLiteral("Try again?"), MsgIcon::Question,
                            MsgButtons::RetryCancel),
              MsgAnswer::Retry);
    EXPECT_EQ(seenText, QStringLiteral("Try again?"));
}

TEST(StatusPanel, ErrorLinesAreRedAndTheNextLineIsBlackAgain) {
    Reporter reporter;
    StatusPanel panel(QStringLiteral("lblHelpPanel"));
    reporter.subDisplayProgress(QStringLiteral("shown before the editor is active"), &panel,
                                QStringLiteral("LABEL"), false);
    // blnInteractive has not been switched on yet, so the reporter drops the line and the panel
    // stays empty.
    EXPECT_EQ(panel.text(), QString());

    reporter.blnInteractive = true;
    reporter.subDisplayProgress(QStringLiteral("Failed to save"), &panel,
                                QStringLiteral("LABEL CONTROL"), true);
    EXPECT_EQ(panel.text(), QStringLiteral("Failed to save"));
    EXPECT_EQ(panel.textColour(), QColor(255, 0, 0));
    // The control kind is given as "LABEL CONTROL" above and as "label" here, and both reach the
    // panel: neither the extra word nor the case matters. The last argument marks an error, so
    // false also has to take the red away again.
    reporter.subDisplayProgress(QStringLiteral("Saved"), &panel, QStringLiteral("label"), false);
    EXPECT_EQ(panel.text(), QStringLiteral("Saved"));
    EXPECT_EQ(panel.textColour(), QColor(0, 0, 0));
}

TEST(StatusPanel, ColourValuesHoldRedInTheLowByte) {
    EXPECT_EQ(colourFromValue(255), QColor(255, 0, 0));
    EXPECT_EQ(colourFromValue(0), QColor(0, 0, 0));
    // Red is the lowest byte, then green, then blue. 0xFF0000 has 0xFF in the third byte and is
    // blue, the reverse of the usual RRGGBB reading.
    EXPECT_EQ(colourFromValue(0xFF0000), QColor(0, 0, 255));
}
