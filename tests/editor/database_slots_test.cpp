// The window's use of the database services it is given: the request list and run-log views,
// Remove in them, the log detail, and the run commands.
#include <QComboBox>
#include <QMenu>

#include "editor/detail_tabs.h"
#include "editor/verbose_window.h"
#include "editor/view_keys.h"
#include "editor_fixture.h"

using namespace vpub;
using namespace vpub::test;

namespace {

// Fills grids with fixed rows and records the calls.
class FakeViewers : public RecordViewers {
public:
    // One text per fake call, in call order, so a test can compare the sequence as well as the
    // presence of a call.
    QStringList calls;
    // What subDropPublishRequest returns. With false the view must keep its row, with true it
    // takes the row out.
    bool dropAnswer = true;

    // The header is row 0, so after the two items the model has 3 rows and the first request is
    // row 1. Tabs separate the cells. The apostrophe in D'2 has to come through unchanged in
    // questions and calls.
    void subDisplayPublishList(GridView& grid) override {
        calls << QStringLiteral("list");
        grid.grid().subReset(
            QStringLiteral("<DocNo|<ShtNo|<Db|<SubID|<Back O ID|<Un-Publish|<Failed|<Comments"));
        grid.grid().addItem(QStringLiteral("D-1\t1\tKORDB\t0\t7\tFalse\tFalse\t"));
        grid.grid().addItem(QStringLiteral("D'2\t2\tKORDB\t0\t8\tFalse\tTrue\tno file"));
    }
    void subDisplayPublishEvents(GridView& grid, const PublisherSettings&) override {
        calls << QStringLiteral("events");
        grid.grid().subReset(QStringLiteral("<ID|<Date|<Files.Exp.|<Request Date|<By"));
        grid.grid().addItem(QStringLiteral("41\t2024-01-02\t3\t\t"));
        grid.grid().addItem(QStringLiteral("42\t2024-01-03\t1\t\t"));
    }
    // The grid's object name is recorded with the run, since the same call can fill the log grid
    // below a view or the main grid itself.
    void subDisplayErrorEvents(int runId, GridView& grid, const PublisherSettings&) override {
        calls << QStringLiteral("errors %1 %2").arg(runId).arg(grid.objectName());
    }
    void subDisplayExportDetail(int runId, GridView& grid, const PublisherSettings&) override {
        calls << QStringLiteral("detail %1 %2").arg(runId).arg(grid.objectName());
    }
    bool subDeleteRunLog(int runId, const PublisherSettings&) override {
        calls << QStringLiteral("delete %1").arg(runId);
        return true;
    }
    bool subDropPublishRequest(const QString& dwgNo, const QString& sheetNo,
                               const QString& dbSource) override {
        calls << QStringLiteral("drop %1 %2 %3").arg(dwgNo, sheetNo, dbSource);
        return dropAnswer;
    }
};

// Records how a run was started and samples the state of the verbose window during the call. A
// look after the call could not tell whether the window was opened before the run or after it.
class FakeRunner : public PublishRunner {
public:
    QList<bool> retries;
    QList<ProgressTarget*> targets;
    bool verboseAtStart = false;
    // Must be set before a run command is triggered, because calling an empty std::function
    // throws.
    std::function<bool()> verboseShown;
    bool subRunPublish(bool retry, ProgressTarget* target) override {
        retries << retry;
        targets << target;
        verboseAtStart = verboseShown();
        return true;
    }
};

}  // namespace

// The row may leave the grid only after the database has answered that the request is dropped. The
// first Remove is answered with false and leaves 3 rows, the second with true and leaves 2.
TEST_F(EditorTest, RemoveInThePublishListDropsTheRequestFirst) {
    FakeViewers viewers;
    window({nullptr, &viewers, nullptr}).show();
    select(view::PUBLIST);
    EXPECT_EQ(viewers.calls, QStringList{QStringLiteral("list")});
    // Remove stays disabled until a row has been picked, as no request is chosen right after the
    // view is filled.
    EXPECT_FALSE(buttons().remove);
    clickCell(2, 3);
    EXPECT_TRUE(buttons().remove);

    // One answer for each of the two Remove commands below, as both ask before they call the
    // database.
    messages->answers = {MsgAnswer::Yes, MsgAnswer::Yes};
    viewers.dropAnswer = false;  // already gone: the row stays, nothing more is said
    window().toolbar()->button(QStringLiteral("REMOVE"))->trigger();
    EXPECT_EQ(model().rows(), 3);
    viewers.dropAnswer = true;
    window().toolbar()->button(QStringLiteral("REMOVE"))->trigger();
    EXPECT_EQ(model().rows(), 2);
    // mid(1) skips the "list" call made when the view was selected. Both attempts name the same
    // row, which shows that the failed one did not move the selection.
    EXPECT_EQ(viewers.calls.mid(1), (QStringList{QStringLiteral("drop D'2 2 KORDB"),
                                                 QStringLiteral("drop D'2 2 KORDB")}));
    EXPECT_EQ(messages->shown.size(), 2) << "the two questions only";
}

// Each view is tried with No and then with Yes on the same row. The question has to name what will
// go, and the call must carry the identity of that row: row 2 is D'2 in the list and run 42 in the
// log.
TEST_F(EditorTest, RemoveAsksBeforeDeletingDatabaseRowsAndNamesThem) {
    FakeViewers viewers;
    window({nullptr, &viewers, nullptr}).show();
    const struct {
        const QString& key;
        const char* names;
        const char* call;
    } cases[] = {
        {view::PUBLIST, "drawing D'2, sheet 2 (source KORDB)", "drop D'2 2 KORDB"},
        {view::PUBLISHLOG, "run 42", "delete 42"},
    };
    for (const auto& c : cases) {
        select(c.key);
        clickCell(2, 0);
        // Cleared after the click, because selecting the view and picking a row can record calls
        // of their own.
        viewers.calls.clear();
        messages->shown.clear();
        messages->answers = {MsgAnswer::No};
        window().toolbar()->button(QStringLiteral("REMOVE"))->trigger();
        ASSERT_EQ(messages->shown.size(), 1) << qPrintable(c.key);
        EXPECT_TRUE(messages->shown[0].text.contains(QLatin1String(c.names)))
            << qPrintable(messages->shown[0].text);
        EXPECT_EQ(messages->shown[0].buttons, MsgButtons::YesNo);
        EXPECT_EQ(model().rows(), 3) << "No keeps the row and the database alike";
        EXPECT_FALSE(viewers.calls.contains(QLatin1String(c.call)));

        messages->answers = {MsgAnswer::Yes};
        window().toolbar()->button(QStringLiteral("REMOVE"))->trigger();
        EXPECT_EQ(model().rows(), 2);
        // Looks for the call among the others instead of comparing the whole list, since in the
        // log view the detail is also read again once another run becomes current.
        EXPECT_TRUE(viewers.calls.contains(QLatin1String(c.call)))
            << qPrintable(viewers.calls.join(','));
    }
}

// The detail has to follow the current cell however it is moved, not just mouse clicks. Row 1 is
// run 41 and row 2 is run 42.
TEST_F(EditorTest, KeyboardMovesInPublishEventsShowThatRunsDetail) {
    FakeViewers viewers;
    window({nullptr, &viewers, nullptr}).show();
    select(view::PUBLISHLOG);
    grid().setFocus();
    grid().setCurrentCell(1, 0);
    EXPECT_EQ(viewers.calls.last(), QStringLiteral("detail 41 grdLog"));
    EXPECT_TRUE(buttons().remove);
    QTest::keyClick(&grid(), Qt::Key_Down);
    EXPECT_EQ(viewers.calls.last(), QStringLiteral("detail 42 grdLog"));
    // Ctrl+Home goes to the first cell of the grid, so the current run changes from 42 back to 41.
    QTest::keyClick(&grid(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(viewers.calls.last(), QStringLiteral("detail 41 grdLog"));
    // Delete asks, as the Remove button does.
    messages->answers = {MsgAnswer::Yes};
    QTest::keyClick(&grid(), Qt::Key_Delete);
    EXPECT_TRUE(viewers.calls.contains(QStringLiteral("delete 41")))
        << qPrintable(viewers.calls.join(','));
    EXPECT_EQ(model().rows(), 2);
}

// The recorded calls are compared as one exact sequence, so a detail that is read twice or out of
// order fails the test.
TEST_F(EditorTest, PublishEventsRefreshTheDetailAndRemoveDeletesTheRun) {
    FakeViewers viewers;
    window({nullptr, &viewers, nullptr}).show();
    select(view::PUBLISHLOG);
    clickCell(2, 1);
    QComboBox* logType = window().details()->logType();
    // Setting the index from code does not emit activated, which Qt keeps for choices made by the
    // user. The test therefore emits it itself on the next line.
    logType->setCurrentIndex(1);
    emit logType->activated(1);  // the user picks "Error"
    messages->answers = {MsgAnswer::Yes};
    window().toolbar()->button(QStringLiteral("REMOVE"))->trigger();
    // Run 42 is clicked and shows its detail, then its errors once the type is changed. After it
    // is deleted, run 41 is current and is shown as errors too, so the chosen log type outlives
    // the removal.
    EXPECT_EQ(viewers.calls,
              (QStringList{QStringLiteral("events"), QStringLiteral("detail 42 grdLog"),
                           QStringLiteral("errors 42 grdLog"), QStringLiteral("delete 42"),
                           QStringLiteral("errors 41 grdLog")}))
        << "the detail follows the run that became current";
    EXPECT_EQ(model().rows(), 2);

    // This view passes run 0 instead of a run from a row, and fills the main grid, not the log
    // grid.
    select(view::ERRORS);
    EXPECT_EQ(viewers.calls.last(), QStringLiteral("errors 0 grdDisplay"));
}

TEST_F(EditorTest, RunCommandsShowTheVerboseWindowAndReportToTheHelpPanel) {
    FakeRunner runner;
    window({nullptr, nullptr, &runner});
    // existing() is tested for null first, so the check also works when no verbose window has been
    // made yet.
    runner.verboseShown = [this] {
        return window().verbose().existing() && window().verbose().existing()->isVisible();
    };
    // Starts as false so that the check after the command proves that the command itself turned it
    // on.
    state.reporter.blnVerbose = false;
    window().findChild<QAction*>(QStringLiteral("mnuRetry"))->trigger();
    EXPECT_TRUE(state.reporter.blnVerbose);
    EXPECT_TRUE(runner.verboseAtStart);
    window().findChild<QAction*>(QStringLiteral("mnuPublish"))->trigger();
    // Retry hands true to the runner and Publish hands false, in the order in which they were
    // triggered.
    EXPECT_EQ(runner.retries, (QList<bool>{true, false}));
    EXPECT_EQ(runner.targets.first(), window().helpPanel());
}
