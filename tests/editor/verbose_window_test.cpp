// The verbose activity window: rows from progress lines, Save List, Save to Clipboard.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "editor/verbose_window.h"
#include "qstring_print.h"
#include "reporting/reporter.h"
#include "support/recording_messages.h"
#include "support/temp_dir.h"

using namespace vpub;
using vpub::test::RecordingMessages;
using vpub::test::TempDir;

namespace {

// Sends progress lines through a real Reporter and checks what the verbose window does with them.
// The host listens to the reporter and creates the window, hidden, when the first line arrives;
// each line goes in at the top with its time in column 0 and its text in column 1. From there the
// rows leave by two routes, a text file in the workstation's LocalPath or the clipboard, and each
// route reports through the recorded messages. A closed window takes its lines with it, and the
// next line starts a new one.
class VerboseWindowTest : public ::testing::Test {
protected:
    VerboseWindowTest() : host(reporter, messages, workstation) {
        // The blanks at the end check that the path is trimmed before use. It is set after the
        // host was built, so the host must read it when saving.
        workstation.LocalPath = dir.path() + QLatin1String("  ");
        reporter.blnVerbose = true;
    }
    void line(const char* text, bool isError = false) {
        reporter.subDisplayProgress(QString::fromLatin1(text), nullptr, QStringLiteral("LABEL"),
                                    isError);
    }
    // Needs a window that is already loaded and a row that exists, so call it after at least one
    // line().
    QString cell(int row, int column) { return host.existing()->grid()->item(row, column)->text(); }

    TempDir dir;
    RecordingMessages messages;
    WorkstationConfig workstation;
    Reporter reporter;
    // Declared last because it is built from the members above: it is constructed after them and
    // destroyed before them.
    VerboseWindowHost host;
};

}  // namespace

TEST_F(VerboseWindowTest, ProgressLinesLoadTheWindowHiddenNewestOnTop) {
    EXPECT_EQ(host.existing(), nullptr);
    line("first");
    line("second", true);
    frmVerbose* w = host.existing();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Vantix Verbose Activity"));
    ASSERT_EQ(w->grid()->rowCount(), 2);
    EXPECT_EQ(cell(0, 1), QStringLiteral("second"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("first"));
    // Parsing with the same pattern proves the format of the time without depending on the clock.
    EXPECT_TRUE(QDateTime::fromString(cell(0, 0), QStringLiteral("HH:mm:ss-dd-MM-yy")).isValid());
    EXPECT_EQ(w->grid()->item(0, 1)->foreground().color(), QColor(Qt::red));
    // The error colour belongs to one row and must not spread to its neighbours when rows shift
    // down.
    EXPECT_NE(w->grid()->item(1, 1)->foreground().color(), QColor(Qt::red));
}

TEST_F(VerboseWindowTest, ClosingDiscardsTheLinesAndTheNextLineStartsAnEmptyWindow) {
    line("old");
    host.showWindow();
    host.existing()->close();
    // Closing schedules the window for deletion, and deferred deletions wait for an event loop
    // that does not run here. They are carried out by hand, so that the host can be seen to have
    // let go of the window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(host.existing(), nullptr);
    line("new");
    ASSERT_NE(host.existing(), nullptr);
    EXPECT_EQ(host.existing()->grid()->rowCount(), 1);
    EXPECT_EQ(cell(0, 1), QStringLiteral("new"));
}

TEST_F(VerboseWindowTest, SaveListWritesNewestFirstInLocalPath) {
    line("one");
    // The comma is written as it is, without quotes. In a saved line the first comma ends the
    // time, and the rest is text.
    line("two, with a comma", true);
    host.existing()->findChild<QPushButton*>(QStringLiteral("btnSave"))->click();

    // The name depends on the moment of saving, so the file is looked up by pattern and then
    // checked for its three two-digit groups.
    const QStringList files =
        QDir(dir.path()).entryList({QStringLiteral("V-PUB*.TXT")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^V-PUB\\d\\d-\\d\\d-\\d\\d\\.TXT$"))
                    .match(files[0])
                    .hasMatch());
    const QString path = dir.file(files[0]);
    const QStringList lines = QString::fromUtf8(TempDir::read(path)).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3);  // two lines and the empty text after the last line end
    EXPECT_EQ(lines[0], cell(0, 0) + QStringLiteral(",two, with a comma"));
    EXPECT_EQ(lines[1], cell(1, 0) + QStringLiteral(",one"));
    EXPECT_EQ(lines[2], QString());

    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("Vantix Server"));
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("File saved as ") + path);
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Information);
}

TEST_F(VerboseWindowTest, SaveListIntoAMissingFolderSaysSoInsteadOfClaimingSuccess) {
    // The save does not create folders, so opening the file fails, and the user must get the
    // failure text with the exclamation icon.
    workstation.LocalPath = dir.file(QStringLiteral("no/such/folder"));
    line("one");
    host.existing()->subSaveList();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("Unable to save the list as ")));
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Exclamation);
}

// Blanks around the folder are dropped, and one slash is used whether or not the folder ends in
// one. Time parts are padded to two digits, so 7:05:09 becomes 07-05-09.
TEST(VerboseFileName, TimeOfDayNamesTheFile) {
    EXPECT_EQ(verboseListFileName(QStringLiteral(" /tmp/ws "), QTime(7, 5, 9)),
              QStringLiteral("/tmp/ws/V-PUB07-05-09.TXT"));
    EXPECT_EQ(verboseListFileName(QStringLiteral("/tmp/ws/"), QTime(23, 59, 0)),
              QStringLiteral("/tmp/ws/V-PUB23-59-00.TXT"));
}

TEST_F(VerboseWindowTest, ClipboardTakesTheSelectionOrTheWholeGrid) {
    line("a");
    line("b");
    line("c");
    frmVerbose* w = host.existing();
    VerboseGrid* grid = w->grid();
    // Columns are joined by a tab and rows by a line feed, with none after the last row.
    const QString all = cell(0, 0) + QStringLiteral("\tc\n") + cell(1, 0) +
                        QStringLiteral("\tb\n") + cell(2, 0) + QStringLiteral("\ta");

    // Nothing chosen, or only the top-left cell: the complete grid.
    w->subCopyToClipBoard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), all);
    // Making a cell current also selects it. The top-left cell on its own is treated as no choice,
    // so the whole grid is copied.
    grid->setCurrentCell(0, 0);
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), all);

    // Two rows chosen and Ctrl+C in the grid: just those rows.
    grid->clearSelection();
    // Rows 1 to 2 and columns 0 to 1, both ends included, which leaves out the newest line in row
    // 0.
    grid->setRangeSelected(QTableWidgetSelectionRange(1, 0, 2, 1), true);
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              cell(1, 0) + QStringLiteral("\tb\n") + cell(2, 0) + QStringLiteral("\ta"));

    // Each of the three copies gives one message, and its text tells whether the grid or a
    // selection was taken.
    ASSERT_EQ(messages.shown.size(), 3);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Clipboard Loaded with Complete Grid Text"));
    EXPECT_EQ(messages.shown[1].text, QStringLiteral("Clipboard Loaded with Complete Grid Text"));
    EXPECT_EQ(messages.shown[2].text, QStringLiteral("Clipboard Loaded with Selected Text"));
    EXPECT_EQ(messages.shown[2].title, QStringLiteral("Verbose"));
    EXPECT_EQ(messages.shown[2].icon, MsgIcon::Information);
}

TEST_F(VerboseWindowTest, LinesArrivingAfterTheGridTookTheFocusAreCopiedWhole) {
    line("Opening Publish Database");
    host.showWindow();
    frmVerbose* w = host.existing();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // A table without a current cell makes its first one current when it takes the focus. This
    // happens while there is one row.
    w->grid()->setFocus(Qt::ActiveWindowFocusReason);  // as the window takes it on showing
    line("Number of Documents to Publish=1");
    line("Publish Complete Success=1 Fail=0");
    // New lines go in above, so the current cell is pushed from row 0 to row 2. It is no longer
    // the top-left cell, yet the user chose nothing, and the copy must still be complete.
    ASSERT_GT(w->grid()->currentIndex().row(), 0) << "the current cell moved down with the lines";

    w->findChild<QPushButton*>(QStringLiteral("btnSaveToClipboard"))->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              cell(0, 0) + QStringLiteral("\tPublish Complete Success=1 Fail=0\n") + cell(1, 0) +
                  QStringLiteral("\tNumber of Documents to Publish=1\n") + cell(2, 0) +
                  QStringLiteral("\tOpening Publish Database"));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Clipboard Loaded with Complete Grid Text"));

    // A row the user clicks is a selection of its own.
    const QRect second = w->grid()->visualRect(w->grid()->model()->index(1, 1));
    // visualRect() gives viewport coordinates, so the click goes to the viewport and not to the
    // grid around it.
    QTest::mouseClick(w->grid()->viewport(), Qt::LeftButton, {}, second.center());
    w->subCopyToClipBoard();
    // One clicked cell is copied as its bare text, without the time or a tab. The row alone cannot
    // mark it as a choice, since the focus cell above was also below the top.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("Number of Documents to Publish=1"));
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("Clipboard Loaded with Selected Text"));
}
