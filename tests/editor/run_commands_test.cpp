// Publish runs started from the File menu on a real data set, with the real converter.
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPointer>
#include <QTableWidget>
#include <QTimer>

#include "data_set_fixture.h"
#include "editor/run_commands.h"
#include "editor/status_panel.h"
#include "editor/verbose_window.h"
#include "editor/view_keys.h"

using namespace vpub;
using namespace vpub::test;

namespace {

// Starts publish runs through the File menu and checks what they leave in the verbose window, the
// help panel, the databases and the settings file. A test adds documents and requests, then
// triggers the action, which returns only when the run has ended. Window events still go through
// while the run waits, so a zero timer set beforehand can act in the middle of it. The tests use
// this to try commands, close the window or read a setting during the run.
class RunFromEditor : public DataSetEditorTest {
protected:
    // The rule goes straight into the configuration in memory once open() is done, so each test
    // starts with exactly one selection rule.
    void SetUp() override {
        open();
        state.config.Selections = {QStringLiteral("[DRGTYPE]='ASSEMBLY'")};
    }
    // The verbose window's messages, top row first.
    QStringList verboseLines() {
        // existing() gives null while there is no verbose window. The loop condition then fails at
        // once and the list is empty, so callers must be sure of a run before they use first() or
        // last().
        frmVerbose* verbose = window().verbose().existing();
        QStringList out;
        for (int r = 0; verbose && r < verbose->grid()->rowCount(); ++r)
            out << verbose->grid()->item(r, 1)->text();
        return out;
    }
    QStringList requests() {
        // Each row comes back as one string with its columns joined by "|", such as "LO-2|-1".
        // FAILED is -1 for a request that failed and 0 for one still waiting; the sort keeps
        // comparisons stable.
        return rows(mainDb(), QStringLiteral("SELECT [DWGNO], [FAILED] FROM [PublishRequest] "
                                             "ORDER BY [DWGNO]"));
    }
};

}  // namespace

TEST_F(RunFromEditor, MenuRunsReportEveryLineAtTheTopOfTheVerboseWindow) {
    addDocument(QStringLiteral("AB-1"));
    addDocument(QStringLiteral("LO-2"), false);  // its file comes later
    addRequest(QStringLiteral("AB-1"), QStringLiteral("1"));
    addRequest(QStringLiteral("LO-2"), QStringLiteral("1"));

    // The run happens inside this call, so its results can be read on the next lines without
    // waiting.
    action("mnuPublish")->trigger();
    const QString summary = QStringLiteral("Publish Complete Success=1 Fail=1");
    ASSERT_NE(window().verbose().existing(), nullptr);
    EXPECT_TRUE(window().verbose().existing()->isVisible());
    QStringList lines = verboseLines();
    // Makes sure there are lines before first() and last() are used, which must not be called on
    // an empty list.
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines.first(), summary) << "the newest line on top";
    EXPECT_EQ(lines.last(), QStringLiteral("Opening Publish Database"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Number of Documents to Publish=2")));
    EXPECT_EQ(window().helpPanel()->text(), summary);
    // AB-1 was published and its request deleted. LO-2 had no drawing, so its row stays, marked
    // -1, for the retry to pick up.
    EXPECT_EQ(requests(), QStringList{"LO-2|-1"}) << "published requests leave, failed ones stay";

    // With the drawing in place the same request can now succeed, which turns Success=1 Fail=1
    // into Success=1 Fail=0 for the retry.
    writeDrawing(QStringLiteral("LO-2"));
    action("mnuRetry")->trigger();
    lines = verboseLines();
    EXPECT_EQ(lines.first(), QStringLiteral("Publish Complete Success=1 Fail=0"));
    EXPECT_TRUE(lines.contains(summary)) << "the first run's lines stay below";
    EXPECT_TRUE(requests().isEmpty());
    // Each run adds one row to LOGEXPORT: the first exported AB-1, the retry LO-2, so both rows
    // say 1.
    EXPECT_EQ(rows(publishDb(),
                   QStringLiteral("SELECT [nFilesExported] FROM [LOGEXPORT] ORDER BY [IDLOG]")),
              (QStringList{"1", "1"}));
}

TEST_F(RunFromEditor, CommandsThatWouldOverlapTheRunAreRefusedWhileItWorks) {
    addDocument(QStringLiteral("AB-1"));
    addRequest(QStringLiteral("AB-1"), QStringLiteral("1"));
    select(view::GENERALSETTINGS);
    // Kept to compare byte for byte at the end, which shows that the SAVE tried during the run
    // wrote nothing.
    const QByteArray settingsFile = TempDir::read(state.strSettingsFile);
    const int hourRow = settingRow(QStringLiteral("PUBLISH_HOUR"));

    // Each default is the opposite of what is expected below, so a value that the timer never
    // filled in fails its check instead of passing by luck.
    struct During {
        bool ran = false, inProgress = false, menuOn = true, retryOn = true, saveOn = true;
        bool checkBoxOn = true, settingEdited = true, stillShown = false;
    } during;
    // Runs at the run's first wait, while window events go through.
    QTimer::singleShot(0, &window(), [&] {
        during.ran = true;
        during.inProgress = window().runs().inProgress();
        during.menuOn = action("mnuPublish")->isEnabled();
        during.retryOn = action("mnuRetry")->isEnabled();
        during.saveOn = buttons().save;
        during.checkBoxOn =
            window().findChild<QCheckBox*>(QStringLiteral("chkDelete"))->isEnabled();
        // These calls go past the disabled menu items and button on purpose: the commands
        // themselves must refuse as well.
        window().subPublishApplications();  // as a click that got through would
        window().subRetryFailures();
        window().subToolbarClicked(QStringLiteral("SAVE"));
        during.settingEdited = grid().editCell(hourRow, 2);
        // The close is put off, not dropped: the window is still visible here and goes away once
        // the run is over.
        window().close();
        during.stillShown = window().isVisible();
    });
    action("mnuPublish")->trigger();

    ASSERT_TRUE(during.ran) << "window events go through while the run waits";
    EXPECT_TRUE(during.inProgress);
    EXPECT_FALSE(during.menuOn);
    EXPECT_FALSE(during.retryOn);
    EXPECT_FALSE(during.saveOn);
    EXPECT_FALSE(during.checkBoxOn);
    EXPECT_FALSE(during.settingEdited);
    EXPECT_TRUE(during.stillShown);
    const QString wait = QStringLiteral("A publish run is in progress: wait until it ends before ");
    // The messages come in the order of the calls: publish, retry, save, edit. The close adds none
    // to this list.
    EXPECT_EQ(messageTexts(),
              (QStringList{wait + "starting another run.", wait + "starting another run.",
                           wait + "saving.", wait + "changing a setting."}));

    // A second run would have added a second row to LOGEXPORT.
    EXPECT_EQ(rows(publishDb(), QStringLiteral("SELECT [nFilesExported] FROM [LOGEXPORT]")),
              QStringList{"1"})
        << "one run only";
    EXPECT_EQ(TempDir::read(state.strSettingsFile), settingsFile);
    // The commands that were off during the run have to come back when it ends, even though the
    // window is about to be gone.
    EXPECT_TRUE(action("mnuPublish")->isEnabled());
    EXPECT_TRUE(buttons().save);
    EXPECT_FALSE(window().isVisible()) << "the close asked for during the run happens after it";
}

TEST_F(RunFromEditor, ClosingDuringARunSaysSoWithoutHoldingTheRun) {
    for (const char* n : {"AB-1", "AB-2"}) {
        addDocument(QLatin1String(n));
        addRequest(QLatin1String(n), QStringLiteral("1"));
    }
    struct During {
        bool ran = false, noticeShown = false, noticeModal = true, modalOpen = true;
        QString text;
    } during;
    // The box may be deleted along with the closing or after the run. A QPointer turns null then,
    // where a plain pointer would dangle.
    QPointer<QMessageBox> notice;
    QTimer::singleShot(0, &window(), [&] {
        during.ran = true;
        window().close();
        // The notice is a real child widget of the window and not one of the recorded messages, so
        // it is searched for among the window's children.
        for (QMessageBox* box : window().findChildren<QMessageBox*>())
            if (box->isVisible()) notice = box;
        if (!notice) return;
        during.noticeShown = true;
        during.text = notice->text();
        // A modal box run in its own event loop would hold the run until someone answered it, so
        // the notice must not be modal.
        during.noticeModal = notice->isModal();
        during.modalOpen = QApplication::activeModalWidget() != nullptr;
    });
    action("mnuPublish")->trigger();

    ASSERT_TRUE(during.ran);
    ASSERT_TRUE(during.noticeShown) << "the notice is on screen while the run goes on";
    EXPECT_EQ(during.text, QStringLiteral("A publish run is in progress: the window closes when it "
                                          "ends."));
    EXPECT_FALSE(during.noticeModal);
    EXPECT_FALSE(during.modalOpen);
    EXPECT_TRUE(requests().isEmpty()) << "both requests were handled with the notice open";
    EXPECT_FALSE(window().isVisible()) << "the window closed when the run ended";
    // Deleted or just hidden, either will do: the notice must not outlive the run on screen.
    EXPECT_TRUE(notice.isNull() || !notice->isVisible());
    EXPECT_TRUE(messageTexts().isEmpty());
}

TEST_F(RunFromEditor, AMappingRowLeftAsUnknownIsSkipped) {
    addDocument(QStringLiteral("AB-1"));
    addRequest(QStringLiteral("AB-1"), QStringLiteral("1"));
    select(view::MAPPING);
    window().toolbar()->button(QStringLiteral("ADD"))->trigger();
    // Add opens a list in the new cell. Escape closes it without a choice, so that it cannot later
    // write its own value over the one set in the model below.
    if (auto* opened = grid().viewport()->findChild<QComboBox*>())  // the new row's first cell
        QTest::keyClick(opened, Qt::Key_Escape);
    model().setTextMatrix(model().rows() - 1, 0, QStringLiteral("TITLE"));  // the PX field only
    // The row now reads TITLE -> UNKNOWN. Saving leaves it out of the file but keeps it in memory,
    // where the run will meet it.
    window().toolbar()->button(QStringLiteral("SAVE"))->trigger();
    ASSERT_FALSE(TempDir::read(state.strMapFile).contains("UNKNOWN"));

    action("mnuPublish")->trigger();
    const QStringList lines = verboseLines();
    EXPECT_EQ(lines.first(), QStringLiteral("Publish Complete Success=1 Fail=0"))
        << lines.join(QLatin1Char('\n')).toStdString();
    // Exactly one line may mention UNKNOWN: the half-filled row is reported once and the document
    // is still published.
    EXPECT_EQ(lines.filter(QStringLiteral("UNKNOWN")),
              QStringList{QStringLiteral("Field map not filled in, skipped: TITLE -> UNKNOWN")});
    EXPECT_TRUE(requests().isEmpty());
}

TEST_F(RunFromEditor, ARunWithoutItsPublishDatabaseEndsAsAFailure) {
    addDocument(QStringLiteral("AB-1"));
    addRequest(QStringLiteral("AB-1"), QStringLiteral("1"));
    // The folder "gone" is never created, so the publish database cannot be opened.
    state.config.settings.PUBLISHDB_MAINDB_LOCATION = dir.file(QStringLiteral("gone/PUB.MDB"));
    action("mnuPublish")->trigger();
    EXPECT_TRUE(window().helpPanel()->text().startsWith(QStringLiteral("Publish Failed")))
        << window().helpPanel()->text().toStdString();
    EXPECT_EQ(window().helpPanel()->textColour(), QColor(255, 0, 0));
    EXPECT_TRUE(verboseLines().first().startsWith(QStringLiteral("Publish Failed")));
    // The line that says why is red as well.
    frmVerbose* verbose = window().verbose().existing();
    // The loop below uses the pointer directly, without the null check that verboseLines() has.
    ASSERT_NE(verbose, nullptr);
    bool whyShown = false;
    for (int r = 0; r < verbose->grid()->rowCount(); ++r) {
        const QTableWidgetItem* item = verbose->grid()->item(r, 1);
        if (!item->text().contains(QStringLiteral("not found"))) continue;
        // Remembers that a matching line was seen at all; without it the colour check would pass
        // when no line gives the reason.
        whyShown = true;
        EXPECT_EQ(item->foreground().color(), QColor(Qt::red)) << item->text().toStdString();
    }
    EXPECT_TRUE(whyShown) << verboseLines().join(QLatin1Char('\n')).toStdString();
    // FAILED is still 0 and not -1: a run that could not start its work does not mark the requests
    // as failed.
    EXPECT_EQ(requests(), QStringList{"AB-1|0"}) << "the request waits for the next run";
}

TEST_F(RunFromEditor, ARunTakesTheSettingBeingChosen) {
    addDocument(QStringLiteral("MS-1"));
    // Has no WHERE, so each row of NEWMAIN gets the title. The word MISC in it is what makes the
    // run refuse the document once NOMISC is on.
    mainDb().execute(QStringLiteral("UPDATE [NEWMAIN] SET [title] = 'MISC sketch'"));
    addRequest(QStringLiteral("MS-1"), QStringLiteral("1"));
    // The verbose window is up from an earlier run; the user works in the editor again.
    window().verbose().showWindow();
    QApplication::setActiveWindow(&window());
    // Keyboard focus follows the active window, so the cell's list is opened only after the editor
    // window is known to be active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    select(view::GENERALSETTINGS);
    ASSERT_TRUE(grid().editCell(settingRow(QStringLiteral("NOMISC")), 2));
    auto* list = grid().viewport()->findChild<QComboBox*>();
    ASSERT_NE(list, nullptr);
    list->setCurrentIndex(list->findText(QStringLiteral("TRUE")));  // chosen, not confirmed

    // In force from the run's start, not from whenever the editor happens to lose the focus.
    std::optional<bool> atFirstWait;
    // Reads the setting at the run's first wait. The optional tells "never ran" apart from "ran
    // and found false".
    QTimer::singleShot(0, &window(), [&] { atFirstWait = state.config.settings.NOMISC; });
    action("mnuPublish")->trigger();
    ASSERT_TRUE(atFirstWait.has_value());
    EXPECT_TRUE(*atFirstWait);
    // This failure line proves that the run itself used the new value, not just that the
    // configuration held it.
    EXPECT_TRUE(
        verboseLines().contains(QStringLiteral("1. Publish Failed on MS-1_1 Misc in title")))
        << verboseLines().join(QLatin1Char('\n')).toStdString();
}
