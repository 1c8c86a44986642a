// The window as the user reads and drives it: column widths, the keyboard, narrow windows.
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QTabBar>
#include <QToolButton>
#include <QToolTip>

#include "editor/detail_tabs.h"
#include "editor/display_area.h"
#include "editor/view_keys.h"
#include "editor_fixture.h"

using namespace vpub;
using namespace vpub::test;

namespace {

// Checks the window the way a user meets it: key clicks, header drags, resizes and a tooltip
// event, followed by reads of widths, focus and text. The constructor fills the field map with
// long values and the file types with short ones, so a switch between those views has to refit the
// columns. Tests that depend on shortcuts or focus go through showActive(), since a window that is
// only shown may not be active. Layout and button presses can finish later than the call that
// starts them, hence the processEvents() and qWaitFor() steps before results are read.
class WindowLayoutTest : public EditorTest {
protected:
    WindowLayoutTest() {
        state.reporter.blnInteractive = true;
        state.config.FieldMaps = {{QStringLiteral("DWGNO"),
                                   QStringLiteral("PUBLISHED_DOCUMENT_NUMBER_FIELD"),
                                   QStringLiteral("NOT KNOWN AT THE TIME OF PUBLISHING")}};
        state.config.FileTypes = {{QStringLiteral(".DWG"), QStringLiteral("ZUZAVIZAR"),
                                   QStringLiteral(".PDF"), QStringLiteral("CONVERTEDZIP")}};
    }
    void showActive() {
        window().show();
        QApplication::setActiveWindow(&window());
        // ASSERT leaves only this helper, not the calling test, which goes on with an inactive
        // window after the failure is recorded.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    }
    // Why a column of the grid cannot be read in full ("" when every one can): a column but the
    // last narrower than its caption or a cell, or the last column starting off the right edge.
    static QString unreadable(GridView& g) {
        const int last = g.grid().cols() - 1;
        for (int c = 0; c < last; ++c) {
            // Both the cells and the caption have to fit, so the larger hint counts: with cells
            // needing 80 and a caption needing 95, a column of 90 is reported.
            const int needed =
                qMax(g.sizeHintForColumn(c), g.horizontalHeader()->sectionSizeHint(c));
            if (g.columnWidth(c) < needed)
                return QStringLiteral("column %1 is %2 wide, needs %3")
                    .arg(c)
                    .arg(g.columnWidth(c))
                    .arg(needed);
        }
        // The last column may be cut, but has to begin inside the viewport: in one 600 wide, a
        // start at 599 passes and one at 600 fails.
        if (g.columnViewportPosition(last) >= g.viewport()->width())
            return QStringLiteral("the last column starts off the edge");
        return {};
    }
    // Drags the right edge of a column's caption by dx pixels, as the user widens a column.
    void dragColumnEdge(int column, int dx) {
        QHeaderView* header = grid().horizontalHeader();
        // The section's last pixel, inside the strip where the header starts a resize: a section
        // at 0 and 100 wide is grabbed at 99.
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) - 1;
        const int y = header->height() / 2;
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(x, y));
        QTest::mouseMove(header->viewport(), QPoint(x + dx / 2, y));
        QTest::mouseMove(header->viewport(), QPoint(x + dx, y));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(x + dx, y));
    }
    // The widget that has the focus after each of `presses` Tab keys.
    QList<QWidget*> tabWalk(int presses) {
        QList<QWidget*> walk;
        for (int i = 0; i < presses; ++i) {
            // Each Tab goes to whatever holds the focus now, so the walk carries on from the
            // previous stop. The caller has to focus a widget first, or there would be nothing to
            // send the key to.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walk << QApplication::focusWidget();
        }
        return walk;
    }
};

}  // namespace

TEST_F(WindowLayoutTest, EveryViewFitsItsColumnsWhenShown) {
    window().show();
    // Each view after one whose columns were narrower or wider. (General Settings keeps its
    // key column narrow for the values: below.)
    for (const QString& key : {view::FILETYPES, view::MAPPING, view::GENERALSETTINGS,
                               view::FILETYPES, view::SELECTION, view::MAPPING}) {
        select(key);
        // This view is still selected, though not measured, so that its widths would show up in
        // the File Types view after it if they leaked.
        if (key != view::GENERALSETTINGS) {
            EXPECT_EQ(unreadable(grid()), QString()) << key.toStdString();
        }
    }
}

TEST_F(WindowLayoutTest, WidthsTheUserSetAreKeptForTheirView) {
    window().show();
    select(view::MAPPING);
    const int fitted = grid().columnWidth(0);
    dragColumnEdge(0, 60);
    const int chosen = grid().columnWidth(0);
    // Asks for 40 of the 60 pixels dragged, which leaves room for small differences: a column
    // fitted at 100 has to end above 140.
    ASSERT_GT(chosen, fitted + 40) << "the drag widened the column";

    select(view::FILETYPES);
    EXPECT_EQ(unreadable(grid()), QString()) << "another view is fitted as before";
    EXPECT_LT(grid().columnWidth(0), chosen);
    select(view::MAPPING);
    EXPECT_EQ(grid().columnWidth(0), chosen);
    for (const int column : {1, 2})
        EXPECT_GE(grid().columnWidth(column), grid().sizeHintForColumn(column)) << column;
}

TEST_F(WindowLayoutTest, SettingValuesGetTheFreeWidth) {
    state.config.settings.PUBLISHDB_MAINDB_LOCATION =
        QStringLiteral("/srv/plexora/site/data/VPUBLISH.MDB");
    window().show();
    select(view::GENERALSETTINGS);
    const int row = settingRow(QStringLiteral("PUBLISHDB_MAINDB_LOCATION"));
    // settingRow() counts the caption row and model().index() does not, so grid row 5 is index row
    // 4.
    const QRect value = grid().visualRect(model().index(row - 1, 2));
    const int needed = grid().fontMetrics().horizontalAdvance(model().textMatrix(row, 2));
    EXPECT_GE(value.width(), needed) << "at the design size a data path reads in full";
    EXPECT_GE(grid().columnWidth(1), grid().sizeHintForColumn(1)) << "captions read in full";
}

TEST_F(WindowLayoutTest, ToolbarMnemonicsShowAndPressTheirButtons) {
    dir.write(QStringLiteral("INIFILES/Vpublisher.Ini"), {});
    showActive();
    for (const char* key : {"SAVE", "ADD", "REMOVE", "EXIT"}) {
        QAction* action = window().toolbar()->button(QLatin1String(key));
        auto* button = qobject_cast<QToolButton*>(window().toolbar()->widgetForAction(action));
        ASSERT_NE(button, nullptr) << key;
        EXPECT_EQ(button->text(), action->text()) << key << ": the caption with its \"&\"";
    }
    select(view::GENERALSETTINGS);
    QTest::keyClick(window().tree(), Qt::Key_S, Qt::AltModifier);
    // A mnemonic presses the button through animateClick(), which clicks after a short delay, so
    // the result is waited for and not read at once.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window().helpPanel()->text() == QStringLiteral("Publisher Settings saved"); },
        2000));

    select(view::MAPPING);
    QTest::keyClick(window().tree(), Qt::Key_A, Qt::AltModifier);
    // Caption row, the fixture's mapping and the new one: 1 + 1 + 1 = 3.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model().rows() == 3; }, 2000));
    // Makes the fixture's DWGNO row current, so that is the one Alt+R takes; the added row moves
    // up to row 1 and shows its UNKNOWN.
    clickCell(1, 0);
    QTest::keyClick(grid().viewport(), Qt::Key_R, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return model().rows() == 2; }, 2000));
    EXPECT_EQ(model().textMatrix(1, 0), QStringLiteral("UNKNOWN"));

    messages->answers = {MsgAnswer::No};  // the rows added and removed are not kept
    QTest::keyClick(window().tree(), Qt::Key_X, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window().isVisible(); }, 2000));
}

TEST_F(WindowLayoutTest, TabWalksTreeGridTabsCheckBoxAndList) {
    showActive();
    EXPECT_EQ(window().currentViewKey(), QString()) << "no node is chosen by the opening focus";
    select(view::MAPPING);
    window().details()->setCurrentIndex(1);  // the Logging page with the log type list
    window().tree()->setFocus(Qt::TabFocusReason);
    QWidget* tabs = window().details()->tabBar();
    QWidget* checkBox = window().findChild<QCheckBox*>(QStringLiteral("chkDelete"));
    // The last stop is the tree the walk began on, so six presses prove a closed ring and not just
    // an order.
    const QList<QWidget*> expected = {&grid(),
                                      tabs,
                                      checkBox,
                                      window().details()->logType(),
                                      window().details()->logGrid(),
                                      window().tree()};
    EXPECT_EQ(tabWalk(6), expected);
    EXPECT_TRUE(grid().currentIndex().isValid()) << "the grid shows where its focus is";

    window().details()->setCurrentIndex(0);  // the list is not on show: Tab goes past it
    window().tree()->setFocus(Qt::TabFocusReason);
    // The log type list and log grid sit on page 1, so with page 0 in front the ring shrinks from
    // six stops to four.
    EXPECT_EQ(tabWalk(4), (QList<QWidget*>{&grid(), tabs, checkBox, window().tree()}));
}

TEST_F(WindowLayoutTest, WindowWorksAt800PixelsWide) {
    window().show();
    select(view::PUBLISHLOG);
    // Too long for 800 pixels: if the panel asked for room for its full text, it would raise the
    // window's minimum width.
    const QString longLine = QStringLiteral("1. Document Creation Success ") + QString(200, 'x');
    state.reporter.subDisplayProgress(longLine, window().helpPanel(), QStringLiteral("LABEL"),
                                      false);
    window().resize(800, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(window().width(), 800);
    EXPECT_LE(window().minimumSizeHint().width(), 800);
    EXPECT_EQ(window().helpPanel()->text(), longLine) << "the panel keeps the whole line";
    EXPECT_LE(window().helpPanel()->geometry().right(), window().width());
}

TEST_F(WindowLayoutTest, KeyboardMovesEnableRemoveAndDeleteRemovesTheRow) {
    // Each of the five lists ends up with two entries, which with the caption row makes the three
    // rows checked in the loop, and two after Delete.
    state.config.Selections = {QStringLiteral("[A]='1'"), QStringLiteral("[B]='2'")};
    state.config.AdditionalSelections = state.config.Selections;
    state.config.PathMaps = {{QStringLiteral("F:\\"), QStringLiteral("/srv")},
                             {QStringLiteral("G:\\"), QStringLiteral("/srv")}};
    state.config.FieldMaps << state.config.FieldMaps.first();
    state.config.FileTypes << state.config.FileTypes.first();
    showActive();
    const struct {
        const QString& key;
        Qt::Key key1;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {
        {view::MAPPING, Qt::Key_Down, {}},
        {view::FILETYPES, Qt::Key_End, Qt::ControlModifier},
        {view::PATHS, Qt::Key_PageDown, {}},
        {view::SELECTION, Qt::Key_Down, {}},
        {view::SELECTIONPLUS, Qt::Key_Home, {}},
    };
    for (const auto& c : cases) {
        select(c.key);
        ASSERT_EQ(model().rows(), 3) << qPrintable(c.key);
        grid().setFocus();
        QTest::keyClick(&grid(), c.key1, c.modifiers);
        EXPECT_GT(grid().currentGridRow(), 0) << qPrintable(c.key);
        EXPECT_TRUE(buttons().remove) << qPrintable(c.key);
        QTest::keyClick(&grid(), Qt::Key_Delete);
        EXPECT_EQ(model().rows(), 2) << qPrintable(c.key);
        messages->answers = {MsgAnswer::No};  // leaving asks about the removed row
    }
}

TEST_F(WindowLayoutTest, AddOpensTheFirstCellOfTheNewRow) {
    showActive();
    select(view::FILETYPES);
    window().toolbar()->button(QStringLiteral("ADD"))->trigger();
    EXPECT_EQ(grid().currentGridRow(), 2);
    EXPECT_EQ(grid().currentIndex().column(), 0);
    auto* editor = grid().viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr) << "the new row's first cell is open";
    editor->setText(QStringLiteral(".TIF"));
    commit(editor);
    EXPECT_EQ(model().textMatrix(2, 0), QStringLiteral(".TIF"));
}

TEST_F(WindowLayoutTest, ValuesShareANarrowWindowAndCutValuesShowTheirText) {
    state.config.settings.FILE_STORE_PATH =
        QStringLiteral("/srv/plexora/site/demo-output/site-published-drawings");
    window().show();
    select(view::GENERALSETTINGS);
    window().resize(800, 520);
    QCoreApplication::processEvents();
    const int width = grid().viewport()->width();
    // A third is the least the values get: with a viewport 600 wide, column 2 has to be 200 or
    // more.
    EXPECT_GE(grid().columnWidth(2), width / 3)
        << "value column " << grid().columnWidth(2) << " of " << width;

    // A value cut by its column shows whole as its tooltip.
    const QModelIndex cell = model().index(settingRow(QStringLiteral("FILE_STORE_PATH")) - 1, 2);
    // The cell has to be on screen, since the event below is aimed at its rectangle in the
    // viewport.
    grid().scrollTo(cell);
    // Guards the test itself: if the value fitted, the tooltip would say nothing about cut ones.
    ASSERT_LT(grid().visualRect(cell).width(), grid().sizeHintForIndex(cell).width());
    QHelpEvent help(QEvent::ToolTip, grid().visualRect(cell).center(),
                    grid().viewport()->mapToGlobal(grid().visualRect(cell).center()));
    QCoreApplication::sendEvent(grid().viewport(), &help);
    EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 2000));
    EXPECT_EQ(QToolTip::text(), state.config.settings.FILE_STORE_PATH);
    // The tooltip belongs to the application, not to this window, and could stay up into a later
    // test.
    QToolTip::hideText();
}

TEST_F(WindowLayoutTest, TheMainGridGetsTheLargerShareOfTheHeight) {
    window().show();
    select(view::MAPPING);
    for (const QSize size : {QSize(800, 520), window().minimumSizeHint()}) {
        window().resize(size);
        QCoreApplication::processEvents();
        EXPECT_GT(window().display()->height(), window().details()->height())
            << size.width() << "x" << size.height();
    }
}

TEST_F(WindowLayoutTest, TheStatusPanelDoesNotCarryAMessageIntoTheNextView) {
    window().show();
    select(view::MAPPING);
    // Save reports success here though nothing was edited, which puts a message in the panel for
    // the switch below to clear.
    window().toolbar()->button(QStringLiteral("SAVE"))->trigger();
    EXPECT_EQ(window().helpPanel()->text(), QStringLiteral("Publisher Mappings saved"));
    select(view::SELECTION);
    EXPECT_EQ(window().helpPanel()->text(), QString());
}
