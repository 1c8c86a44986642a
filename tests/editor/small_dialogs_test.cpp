// The question dialog and the window-placement helpers.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "editor/question_dialog.h"
#include "editor/window_placement.h"
#include "qstring_print.h"

using namespace vpub;

// Exercises small window helpers and the question dialog built on them: centring, staying on top,
// filtering typed characters and reading a flag from text. Layout coordinates are finer than
// pixels, 15 to one, so a CentreX of 7500 is pixel 500. The helpers are tested alone first, with
// plain values or a bare widget. The dialog tests then show the same rules at work through real
// button clicks and key presses, with one fixture supplying the layout and the dialog.
TEST(CentreForm, WindowsCentreOnTheLayoutsCentrePoint) {
    ScreenLayout layout;
    layout.CentreX = 7500;
    layout.CentreY = 5000;
    // The corner is the centre minus half the size: 7500 - 3000/2 = 6000 and 5000 - 2000/2 = 4000.
    // A negative result is kept down to -200. A width of 15402 gives 7500 - 7701 = -201, which is
    // past that limit and becomes 0.
    const struct {
        QSize size;
        QPoint expected;
    } cases[] = {
        {{3000, 2000}, {6000, 4000}},
        {{16000, 2000}, {0, 4000}},      // far wider than the screen: left edge at 0
        {{15300, 10300}, {-150, -150}},  // a small overhang is kept
        {{15400, 10400}, {-200, -200}},
        {{15402, 10402}, {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(centredPosition(c.size, layout), c.expected) << c.size.width();
}

TEST(CentreForm, MovesTheWindowAndKeepsItsSize) {
    ScreenLayout layout;
    layout.CentreX = 7500;
    layout.CentreY = 6000;
    QWidget window;
    window.resize(200, 100);
    subCentreForm(window, layout);
    // In pixels the centre is 7500/15 = 500 by 6000/15 = 400. Half the window is 100 by 50, which
    // leaves 400 by 350.
    EXPECT_EQ(window.pos(), QPoint(400, 350));
    EXPECT_EQ(window.size(), QSize(200, 100));
}

TEST(Topmost, SetAndClearKeepThePlaceAndTheWindowOnScreen) {
    QWidget window;
    window.setGeometry(40, 50, 300, 200);
    window.show();
    const QRect before = window.geometry();
    subSetTopmost(window);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Qt hides a visible widget when its window flags change, so the helper has to show it again
    // and restore its place.
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), before);
    subClearTopmost(window);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), before);
}

TEST(FilterKey, RefusedCharactersBecomeNothing) {
    for (QChar c : QStringLiteral(",\t\n\r\"';")) {
        QChar key = c;
        // The filter works in place: a refused character is replaced by the null character and an
        // accepted one is left as it was.
        subFilterKey(key);
        EXPECT_TRUE(key.isNull()) << int(c.unicode());
    }
    for (QChar c : QStringLiteral("aZ9 .-{}")) {
        QChar key = c;
        subFilterKey(key);
        EXPECT_EQ(key, c);
    }
}

// Case does not matter for the word, and a number counts when it is not zero, negative ones
// included. Empty text and other words such as "yes" read as false.
TEST(Tags, TrueOrANonZeroNumber) {
    EXPECT_TRUE(tagReadsAsTrue(QStringLiteral("True")));
    EXPECT_TRUE(tagReadsAsTrue(QStringLiteral("TRUE")));
    EXPECT_TRUE(tagReadsAsTrue(QStringLiteral("-1")));
    EXPECT_TRUE(tagReadsAsTrue(QStringLiteral("2")));
    EXPECT_FALSE(tagReadsAsTrue(QStringLiteral("0")));
    EXPECT_FALSE(tagReadsAsTrue(QString()));
    EXPECT_FALSE(tagReadsAsTrue(QStringLiteral("yes")));
}

namespace {

class QuestionTest : public ::testing::Test {
protected:
    // The dialog is built before the centre values are set in the body. They still take effect
    // because it reads the layout when it is shown, not when it is constructed.
    QuestionTest() : dialog(layout) {
        layout.CentreX = 7500;
        layout.CentreY = 6000;
    }
    void press(const char* name) {
        dialog.findChild<QPushButton*>(QString::fromLatin1(name))->click();
    }
    // Must stay declared above the dialog: members are built in this order and destroyed in
    // reverse, so the layout outlives its user.
    ScreenLayout layout;
    frmQuestion dialog;
};

}  // namespace

TEST_F(QuestionTest, OpensCentredOnTopWithTheFocusInTheAnswer) {
    dialog.show();
    const QRect frame = dialog.frameGeometry();  // the window with its frame is centred
    // The frame, not the client area, is centred on pixel 500 by 400. Halves are rounded down, so
    // a frame 301 wide starts at 500 - 150 = 350.
    EXPECT_EQ(frame.topLeft(), QPoint(500 - frame.width() / 2, 400 - frame.height() / 2));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(dialog.focusWidget(), dialog.answerBox());
    press("btnCancel");
    EXPECT_FALSE(dialog.isVisible());
    // Closing also drops the stay-on-top flag, so it is set afresh with each showing.
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(QuestionTest, QuestionAndButtonsKeepClearOfTheEdges) {
    dialog.setMessage(QStringLiteral("Which drawing number should the new sheet carry?"));
    dialog.show();
    // Lets the pending layout work finish, since child geometries read before it could be stale.
    QCoreApplication::processEvents();
    const QRect message = dialog.findChild<QLabel*>(QStringLiteral("lblMessage"))->geometry();
    EXPECT_GE(message.left(), 20);
    // QRect's right() is the last pixel inside, so this bound leaves at least 19 free pixels
    // beside the text. The button checks below leave at least 6 in the same way.
    EXPECT_LE(message.right(), dialog.width() - 20);
    EXPECT_GE(message.top(),
              dialog.findChild<QWidget*>(QStringLiteral("DetailBanner"))->geometry().bottom() + 6);
    for (const char* name : {"btnOK", "btnCancel"}) {
        const QRect button = dialog.findChild<QPushButton*>(QLatin1String(name))->geometry();
        EXPECT_LE(button.right(), dialog.width() - 7) << name;
        EXPECT_LE(button.bottom(), dialog.height() - 7) << name;
    }
    const QRect answer = dialog.answerBox()->geometry();
    EXPECT_EQ(answer.left(), 0) << "the answer box spans the dialog";
    // The last pixel column of a dialog of width w is w - 1, so this together with left 0 means
    // the full width.
    EXPECT_EQ(answer.right(), dialog.width() - 1);
}

TEST_F(QuestionTest, LengthLimitRefusesOkAtTheLimit) {
    dialog.setLengthLimit(10);
    dialog.show();
    // Ten characters with a limit of 10 are refused and the dialog stays open. Nine are accepted,
    // so the text must be shorter than the limit, not equal to it.
    dialog.answerBox()->setPlainText(QStringLiteral("0123456789"));
    press("btnOK");
    EXPECT_TRUE(dialog.isVisible());
    dialog.answerBox()->setPlainText(QStringLiteral("012345678"));
    press("btnOK");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.strQuestionAnswer(), QStringLiteral("012345678"));
    EXPECT_FALSE(dialog.cancelled());
}

TEST_F(QuestionTest, CancelAnswersMinusOneButCanBeToldApart) {
    dialog.show();
    dialog.answerBox()->setPlainText(QStringLiteral("kept out"));
    press("btnCancel");
    EXPECT_EQ(dialog.strQuestionAnswer(), QStringLiteral("{-1}"));
    EXPECT_TRUE(dialog.cancelled());

    dialog.show();
    // A user can type the very text that Cancel returns. The answers are then equal and
    // cancelled() tells them apart, so it must not stay true from the earlier showing.
    dialog.answerBox()->setPlainText(QStringLiteral("{-1}"));
    press("btnOK");
    EXPECT_EQ(dialog.strQuestionAnswer(), QStringLiteral("{-1}"));
    EXPECT_FALSE(dialog.cancelled());
}

TEST_F(QuestionTest, FilterRefusesSeparatorsAndQuotesWhenOn) {
    dialog.show();
    // The filter is off until it is asked for, so separators, quotes and the line break from
    // Return all arrive.
    QTest::keyClicks(dialog.answerBox(), QStringLiteral("a,b;c'd\"e"));
    QTest::keyClick(dialog.answerBox(), Qt::Key_Return);
    EXPECT_EQ(dialog.answerBox()->toPlainText(), QStringLiteral("a,b;c'd\"e\n"));

    dialog.answerBox()->clear();
    // With the filter on, the four marks, Return and Tab vanish and the five letters remain.
    // Nothing is put in place of a refused key.
    dialog.setFilterKeys(true);
    QTest::keyClicks(dialog.answerBox(), QStringLiteral("a,b;c'd\"e"));
    QTest::keyClick(dialog.answerBox(), Qt::Key_Return);
    QTest::keyClick(dialog.answerBox(), Qt::Key_Tab);
    EXPECT_EQ(dialog.answerBox()->toPlainText(), QStringLiteral("abcde"));
}
