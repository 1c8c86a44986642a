// The editor window: its start, the tree, the view switch and the toolbar's enabling.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>

#include "editor/detail_tabs.h"
#include "editor/display_area.h"
#include "editor/verbose_window.h"
#include "editor/view_keys.h"
#include "editor_fixture.h"

using namespace vpub;
using namespace vpub::test;

namespace {

// Pins down how the window starts, what its tree and toolbar hold, and how choosing a node changes
// both the grid and the buttons. The chosen node's key decides the view, and toolbarStateFor()
// gives the flags for Save, Add and Remove from a key and a grid row; Exit is not among them.
// Views that cannot be shown put a message in the grid's first row instead of captions. The last
// tests call text helpers directly, with no window.
QString displayType(frmPublisher& w) {
    return w.findChild<QLabel*>(QStringLiteral("lblDisplayType"))->text();
}

}  // namespace

TEST_F(EditorTest, OpensOnTheSplashWithEditingButtonsOff) {
    frmPublisher& w = window();
    EXPECT_EQ(w.windowTitle(), QStringLiteral(" Vantix Publisher"));
    EXPECT_EQ(w.pos(), QPoint(0, 0));
    EXPECT_TRUE(w.display()->showsSplash());
    EXPECT_EQ(buttons(), ToolbarState{});
    EXPECT_TRUE(w.toolbar()->button(QStringLiteral("EXIT"))->isEnabled());
    EXPECT_EQ(displayType(w), QString());
    EXPECT_TRUE(w.findChild<QCheckBox*>(QStringLiteral("chkDelete"))->isChecked());
    EXPECT_EQ(w.details()->currentIndex(), 0);
    EXPECT_EQ(w.details()->tabText(0), QStringLiteral("Main"));
    EXPECT_EQ(w.details()->tabText(1), QStringLiteral("Logging"));
    EXPECT_EQ(w.details()->tabText(2), QStringLiteral("Test"));
}

TEST_F(EditorTest, DeleteCheckBoxShowsAndChangesTheFlag) {
    // Set before this test first calls window(), because the box is expected to come up showing
    // the flag; each click then has to write the opposite value back.
    state.blnDeleteAfterPublish = false;
    auto* box = window().findChild<QCheckBox*>(QStringLiteral("chkDelete"));
    EXPECT_FALSE(box->isChecked());
    box->click();
    EXPECT_TRUE(state.blnDeleteAfterPublish);
    box->click();
    EXPECT_FALSE(state.blnDeleteAfterPublish);
}

TEST_F(EditorTest, TreeHoldsItsNodesInOrder) {
    // Each entry reads key/parent key/caption, with "-" for a node without a parent.
    const QStringList expected = {
        QStringLiteral("PUBLISHER/-/Vantix Publisher"),
        QStringLiteral("GENERALSETTINGS/PUBLISHER/General Settings"),
        QStringLiteral("PUBLIST/PUBLISHER/Publish List"),
        QStringLiteral("MAPPING/PUBLISHER/Field Mapping"),
        QStringLiteral("SELECTION/PUBLISHER/Publish Selections"),
        QStringLiteral("SELECTIONPLUS/PUBLISHER/Additional Publish Selections"),
        QStringLiteral("FILETYPES/PUBLISHER/File Types"),
        QStringLiteral("PATHS/PUBLISHER/Windows Paths"),
        QStringLiteral("REPORTS/PUBLISHER/Reports & Logging"),
        QStringLiteral("PUBLISHLOG/REPORTS/Publish Events"),
        QStringLiteral("ERRORS/REPORTS/Error Events"),
        QStringLiteral("ABOUT/PUBLISHER/Publisher Information"),
    };
    QStringList nodes;
    // The iterator goes depth first, so the two children of REPORTS come right after it and before
    // ABOUT.
    for (QTreeWidgetItemIterator it(window().tree()); *it; ++it) {
        const QString parent =
            (*it)->parent() ? NavigationTree::keyOf((*it)->parent()) : QStringLiteral("-");
        nodes << NavigationTree::keyOf(*it) + QLatin1Char('/') + parent + QLatin1Char('/') +
                     (*it)->text(0);
        EXPECT_FALSE((*it)->icon(0).isNull());
    }
    EXPECT_EQ(nodes, expected);
}

TEST_F(EditorTest, ToolbarButtonsCarryTheirCaptionsAndTips) {
    // The padding spaces are part of the captions and are compared too. The "&" marks the Alt
    // letter: S, A and R for the first three, but x for Exit.
    const struct {
        const char *key, *caption, *tip;
    } cases[] = {
        {"SAVE", "&Save     ", "Save Settings"},
        {"ADD", "&Add       ", "Add entry to list"},
        {"REMOVE", "&Remove", "Remove Entry From List"},
        {"EXIT", "E&xit       ", "Leave Plexora Publisher Configuration"},
    };
    for (const auto& c : cases) {
        QAction* action = window().toolbar()->button(QString::fromLatin1(c.key));
        ASSERT_NE(action, nullptr) << c.key;
        EXPECT_EQ(action->text(), QString::fromLatin1(c.caption));
        EXPECT_EQ(action->toolTip(), QString::fromLatin1(c.tip));
        EXPECT_FALSE(action->icon().isNull());
    }
}

TEST(ToolbarTable, ButtonsFollowTheViewAndTheRow) {
    // Row 0 is the caption row, so Remove is off there and on from row 1 in the list views.
    // General Settings gets neither Add nor Remove, even on row 3.
    const struct {
        const char* key;
        int row;
        // An empty optional is not the same as all flags off: it means the buttons stay as they
        // are, which ReportsAndAboutKeepThePreviousRows shows for ABOUT.
        std::optional<ToolbarState> state;
    } cases[] = {
        {"GENERALSETTINGS", 3, ToolbarState{true, false, false}},
        {"MAPPING", 0, ToolbarState{true, true, false}},
        {"MAPPING", 1, ToolbarState{true, true, true}},
        {"SELECTION", 2, ToolbarState{true, true, true}},
        {"SELECTIONPLUS", 0, ToolbarState{true, true, false}},
        {"FILETYPES", 1, ToolbarState{true, true, true}},
        {"PATHS", 0, ToolbarState{true, true, false}},
        {"PATHS", 2, ToolbarState{true, true, true}},
        {"PUBLISHLOG", 0, ToolbarState{false, false, false}},
        {"PUBLISHLOG", 1, ToolbarState{false, false, true}},
        {"PUBLIST", 4, ToolbarState{false, false, true}},
        {"ERRORS", 5, ToolbarState{}},
        {"PUBLISHER", 0, ToolbarState{}},
        {"REPORTS", 2, ToolbarState{}},
        {"", 0, ToolbarState{}},
        {"ABOUT", 1, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toolbarStateFor(QString::fromLatin1(c.key), c.row), c.state) << c.key << c.row;
}

TEST_F(EditorTest, NodeSelectionBuildsTheViewAndSetsTheKey) {
    // One mapping makes a data row, yet the table expects Remove off: opening a view does not make
    // an entry current.
    state.config.FieldMaps = {{QStringLiteral("DWGNO"), QStringLiteral("DOCNO"), {}}};
    const struct {
        const char* key;
        const char* header;  // the grid's header row, cells joined by "|"
        ToolbarState buttons;
    } cases[] = {
        {"GENERALSETTINGS", "|Setting|Value", {true, false, false}},
        {"MAPPING", "PX Field|Publish Field|Default Value|", {true, true, false}},
        {"FILETYPES", "File Ext|Export Utility|Export Ext|Compress Type", {true, true, false}},
        {"PATHS", "Windows Prefix|Local Folder", {true, true, false}},
        {"SELECTION", "SQL Selection", {true, true, false}},
        {"SELECTIONPLUS", "SQL Selection", {true, true, false}},
        {"ERRORS", "The error events cannot be shown: not available in this version", {}},
        {"PUBLIST", "The publish list cannot be shown: not available in this version", {}},
        {"PUBLISHLOG", "The publish events cannot be shown: not available in this version", {}},
    };
    for (const auto& c : cases) {
        select(QString::fromLatin1(c.key));
        EXPECT_EQ(displayType(window()), QString::fromLatin1(c.key));
        EXPECT_FALSE(window().display()->showsSplash());
        // Row 0 is the caption row in the views that hold data; in the three that cannot be shown
        // it is the message itself.
        EXPECT_EQ(model().rowTexts(0).join(QLatin1Char('|')), QString::fromLatin1(c.header))
            << c.key;
        EXPECT_EQ(buttons(), c.buttons) << c.key;
    }
    select(view::PUBLISHER);
    EXPECT_TRUE(window().display()->showsSplash());
    EXPECT_EQ(model().rows(), 1);
    EXPECT_EQ(buttons(), ToolbarState{});
}

TEST_F(EditorTest, ReportsAndAboutKeepThePreviousRows) {
    select(view::GENERALSETTINGS);
    select(view::REPORTS);
    // The settings table with its caption row, 1 + 32, is still there: REPORTS puts nothing of its
    // own in the grid.
    EXPECT_EQ(model().rows(), 33);
    EXPECT_EQ(buttons(), ToolbarState{});
    EXPECT_EQ(displayType(window()), QStringLiteral("REPORTS"));

    // Chosen again because REPORTS switched the buttons off; Save has to be on for the check that
    // ABOUT leaves it alone.
    select(view::GENERALSETTINGS);
    select(view::ABOUT);
    EXPECT_EQ(model().rows(), 33);
    EXPECT_EQ(buttons(), (ToolbarState{true, false, false}));
    EXPECT_EQ(displayType(window()), QStringLiteral("ABOUT"));
}

TEST_F(EditorTest, RemoveComesOnWhenADataRowBecomesCurrent) {
    state.config.FieldMaps = {{QStringLiteral("A"), QStringLiteral("B"), {}},
                              {QStringLiteral("C"), QStringLiteral("D"), {}}};
    window().show();
    select(view::MAPPING);
    EXPECT_FALSE(buttons().remove);
    grid().setCurrentCell(2, 0);  // moved there without a click
    EXPECT_TRUE(buttons().remove);
    select(view::FILETYPES);
    EXPECT_FALSE(buttons().remove);
    select(view::MAPPING);
    clickCell(1, 1);
    EXPECT_TRUE(buttons().remove);
    select(view::FILETYPES);
    EXPECT_FALSE(buttons().remove);
}

TEST_F(EditorTest, DatabaseViewsAndRunsSayTheyAreNotAvailable) {
    select(view::PUBLIST);
    EXPECT_EQ(model().rows(), 1);
    EXPECT_TRUE(model().textMatrix(0, 0).contains(QStringLiteral("not available")));
    for (const char* name : {"mnuPublish", "mnuRetry"})
        EXPECT_FALSE(window().findChild<QAction*>(QString::fromLatin1(name))->isEnabled()) << name;
    EXPECT_TRUE(window().findChild<QAction*>(QStringLiteral("mnuExit"))->isEnabled());
}

TEST_F(EditorTest, ActivationTurnsOnProgressOutput) {
    EXPECT_FALSE(state.reporter.blnInteractive);
    // The event is sent by hand, which reaches the window at once and does not depend on the
    // desktop giving it the focus.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&window(), &activate);
    EXPECT_TRUE(state.reporter.blnInteractive);
    EXPECT_TRUE(state.reporter.blnVerbose);
}

TEST_F(EditorTest, ExitAsksAboutUnsavedEditsAndDiscardSavesNothing) {
    const QString mapFile = dir.write(QStringLiteral("INIFILES/VpubMap.Ini"), "A,B,\r\n");
    state.config.FieldMaps = {{QStringLiteral("A"), QStringLiteral("B"), {}}};
    window().show();
    select(view::MAPPING);
    typeInto(1, 0, QStringLiteral("CHANGED"));
    state.reporter.blnVerbose = true;
    state.reporter.subDisplayProgress(QStringLiteral("line"), nullptr, QStringLiteral("LABEL"),
                                      false);
    // Opens a second top-level window: a Qt program normally goes on while one is visible, so Exit
    // has to take this one down as well.
    window().verbose().showWindow();
    messages->answers = {MsgAnswer::No};
    window().toolbar()->button(QStringLiteral("EXIT"))->trigger();
    EXPECT_FALSE(window().isVisible());
    // deleteLater() takes effect only when an event loop runs, and none runs here, so the pending
    // deletions are delivered by hand; before that, existing() could still find the window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window().verbose().existing(), nullptr);  // no window keeps the program alive
    ASSERT_EQ(messages->shown.size(), 1);
    EXPECT_EQ(messages->shown[0].text, QStringLiteral("Save changes to Publisher Mappings?"));
    EXPECT_EQ(fileText(mapFile), QStringLiteral("A,B,\r\n"));
}

TEST_F(EditorTest, SelectInputFileShowsTheAnswer) {
    auto* button = window().findChild<QPushButton*>(QStringLiteral("btnSelectInputFile"));
    dialogs.nextFile = QStringLiteral("/data/in.dwg");
    button->click();
    EXPECT_EQ(window().details()->fileIn()->text(), QStringLiteral("/data/in.dwg"));
    ASSERT_EQ(dialogs.opens.size(), 1);
    EXPECT_EQ(dialogs.opens[0].title, QStringLiteral("Select Input File"));
    EXPECT_EQ(dialogs.opens[0].filter, QStringLiteral("*.*"));
    EXPECT_EQ(dialogs.opens[0].defaultExt, QStringLiteral(".*"));
    EXPECT_EQ(dialogs.opens[0].initialFile, QString());
    // nextFile serves one click, so this one gets the empty answer of a cancelled dialog. Cancel
    // empties the field; it does not keep the earlier path.
    button->click();  // cancelled
    EXPECT_EQ(window().details()->fileIn()->text(), QString());
}

TEST(DetailTabs, VersionCaption) {
    EXPECT_EQ(versionCaption(QStringLiteral("2.2.8")), QStringLiteral("V 2.2.8"));
    // A version of two parts is filled up with .0, so 0.1 becomes V 0.1.0; one of three parts is
    // left alone.
    EXPECT_EQ(versionCaption(QStringLiteral("0.1")), QStringLiteral("V 0.1.0"));
}

TEST(FileDialogFilters, PairsBecomeQtFiltersInBothCases) {
    // Each pattern is followed by its twin in the other case, because file names can be case
    // sensitive: *.MDB also needs *.mdb.
    EXPECT_EQ(qtNameFilters(QStringLiteral("Ms-Access Files (*.MDB)|*.MDB")),
              QStringList{QStringLiteral("Ms-Access Files (*.MDB *.mdb)")});
    // A bare pattern has no label, so it gets one. *.* turns into *, which also matches names
    // without a dot.
    EXPECT_EQ(qtNameFilters(QStringLiteral("*.*")), QStringList{QStringLiteral("All Files (*)")});
    // Labels and patterns alternate between bars, and semicolons part the patterns: *.doc;*.docx
    // gives four, each in lower and upper case.
    EXPECT_EQ(qtNameFilters(QStringLiteral("Word|*.doc;*.docx|All|*.*")),
              (QStringList{QStringLiteral("Word (*.doc *.DOC *.docx *.DOCX)"),
                           QStringLiteral("All (*)")}));
}
