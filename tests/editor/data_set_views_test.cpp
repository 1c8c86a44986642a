// The request list, the run logs and the value lists read from a real data set, and Remove
// changing the databases.
#include "data_set_fixture.h"
#include "database/data_set_connections.h"
#include "editor/view_keys.h"

using namespace vpub;
using namespace vpub::test;

namespace {

// Each test starts with the window already open on its own data set. The helpers query the
// databases directly, so a test can compare the tables with what the grids show.
class EditorOnDataSet : public DataSetEditorTest {
protected:
    void SetUp() override { open(); }
    // The number is bound as a parameter, so a quote in it, as in O'Brien-1, needs no escaping.
    int requestCount(const QString& dwgno) {
        return rows(mainDb(), QStringLiteral("SELECT [ID] FROM [PublishRequest] WHERE [DWGNO]=?"),
                    {dwgno})
            .size();
    }
    // A table name cannot be a bound parameter, so it is put into the text and must come from a
    // literal in the test. The run is cast because QVariant has no unambiguous conversion from
    // long.
    int rowsOfRun(const char* table, long run) {
        return rows(publishDb(),
                    QStringLiteral("SELECT * FROM [%1] WHERE [IDLOG]=?").arg(QLatin1String(table)),
                    {static_cast<qlonglong>(run)})
            .size();
    }
    // The grid row of a run in the Publish Events view.
    int eventRow(long run) {
        // Row 0 holds the headers, so the search starts at 1 and a found row is greater than 0.
        // Without a match the result is -1.
        for (int r = 1; r < model().rows(); ++r)
            if (model().textMatrix(r, 0) == QString::number(run)) return r;
        return -1;
    }
};

}  // namespace

TEST_F(EditorOnDataSet, NodeSelectionFillsTheRequestListAndTheRunLogs) {
    addRequest(QStringLiteral("D'1"), QStringLiteral("1"));
    // QVariant() stores a Null source database, while the request above takes the default empty
    // string. Both must show as an empty Db cell.
    addRequest(QStringLiteral("D-2"), QStringLiteral("2"), QVariant(), true,
               QStringLiteral("no file"));
    // The runs differ in their exported count and number of errors (one here, two in the next), so
    // a view that mixes them up gives a wrong value or row count.
    const long first = addRun({1,
                               QStringLiteral("alice"),
                               {QStringLiteral("D'1|1|yes")},
                               {QStringLiteral("first run failed once")}});
    const long second = addRun({0,
                                QStringLiteral("bob"),
                                {QStringLiteral("D-2|2|no")},
                                {QStringLiteral("no file for D-2"), QStringLiteral("D-2 failed")}});

    select(view::PUBLIST);
    EXPECT_EQ(model().rowTexts(0), (QStringList{"DocNo", "ShtNo", "Db", "SubID", "Back O ID",
                                                "Un-Publish", "Failed", "Comments"}));
    EXPECT_EQ(gridRows(model()),
              (QStringList{"D'1|1|||B-D'1|False|False|", "D-2|2|||B-D-2|False|True|no file"}));

    select(view::PUBLISHLOG);
    // The header row plus the two runs.
    ASSERT_EQ(model().rows(), 3);
    const int row = eventRow(second);
    ASSERT_GT(row, 0);
    EXPECT_EQ(model().textMatrix(eventRow(first), 2), QStringLiteral("1"));
    // LoggedRun has no time field, so this value does not come from the data given above.
    EXPECT_EQ(model().textMatrix(row, 3), QStringLiteral("2026-12-15 09:30:00"));
    EXPECT_EQ(model().textMatrix(row, 4), QStringLiteral("bob"));
    // Selecting the node is not enough to enable Remove; a run has to be clicked first.
    EXPECT_FALSE(buttons().remove);

    clickCell(row, 1);
    EXPECT_TRUE(buttons().remove);
    // The fifth cell follows the last part of the logged document: "no" gives False here, and
    // "yes" gives True in the removal test below.
    EXPECT_EQ(gridRows(logGrid().grid()), QStringList{"D-2|2|.TIF|.PDF|False|False"});
    // Switching the type keeps the clicked run, so its two errors appear and the first run's error
    // does not.
    chooseLogType(QStringLiteral("Error"));
    EXPECT_EQ(gridRows(logGrid().grid()), (QStringList{QString::number(second) + "|no file for D-2",
                                                       QString::number(second) + "|D-2 failed"}));

    select(view::ERRORS);
    // This view is not tied to a clicked run: one error of the first run and two of the second
    // make three.
    EXPECT_EQ(gridRows(model()).size(), 3);
    EXPECT_EQ(model().textMatrix(1, 1), QStringLiteral("first run failed once"))
        << "ordered by run";
    EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join(" / ").toStdString();
}

TEST_F(EditorOnDataSet, RemoveInThePublishListDeletesOneMatchingRequestByValue) {
    const QString quoted = QStringLiteral("O'Brien-1");
    // Pasted between quotes in a condition, this text would make it hold for each row. Bound as a
    // value, it matches just the request that carries it.
    const QString injected = QStringLiteral("x' OR '1'='1");
    addRequest(quoted, QStringLiteral("1"));
    addRequest(quoted, QStringLiteral("1"));
    addRequest(quoted, QStringLiteral("2"));
    addRequest(injected, QStringLiteral("1"), QVariant());  // no source database: Null
    select(view::PUBLIST);
    ASSERT_EQ(model().rows(), 5);

    // Row 1 is one of two identical requests. Deleting by value without a limit would take both
    // and leave sheet 2 alone; the expected result keeps one sheet 1, so the grid goes from five
    // rows to four, header included.
    clickCell(1, 0);
    remove();
    EXPECT_EQ(model().rows(), 4);
    EXPECT_EQ(rows(mainDb(),
                   QStringLiteral("SELECT [SHEETNO] FROM [PublishRequest] WHERE [DWGNO]=? "
                                  "ORDER BY [SHEETNO]"),
                   {quoted}),
              (QStringList{"1", "2"}));

    // After the first removal this request has moved up from row 4 to row 3; the assertion below
    // confirms the row before anything is deleted.
    clickCell(3, 0);  // the Null source shows as an empty cell and still matches
    ASSERT_EQ(model().textMatrix(3, 0), injected);
    remove();
    EXPECT_EQ(requestCount(injected), 0);
    EXPECT_EQ(requestCount(quoted), 2) << "the quote in the value is data, never SQL";

    select(view::PUBLIST);
    EXPECT_EQ(gridRows(model()).size(), 2);
    EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join(" / ").toStdString();
}

TEST_F(EditorOnDataSet, RemoveInPublishEventsDeletesTheRunFromTheFourTables) {
    // A publish database that keeps the run's identifier in a table of that literal name.
    publishDb().createTable(QStringLiteral("PUBLISHTABLE"),
                            {{QStringLiteral("IDLOG"), adotype::kInteger},
                             {QStringLiteral("DOCNO"), adotype::kVarWChar, 50}});
    // Each run gets one document and one error, so it has exactly one row in each log table and
    // the counts below can be compared with 0 and 1.
    const long gone = addRun({1,
                              QStringLiteral("alice"),
                              {QStringLiteral("A-1|1|yes")},
                              {QStringLiteral("error of the removed run")}});
    const long kept = addRun({1,
                              QStringLiteral("bob"),
                              {QStringLiteral("B-1|1|yes")},
                              {QStringLiteral("error of the kept run")}});
    for (const long run : {gone, kept})
        publishDb().execute(
            QStringLiteral("INSERT INTO [PUBLISHTABLE] ([IDLOG], [DOCNO]) VALUES (?, ?)"),
            {static_cast<qlonglong>(run), QStringLiteral("D")});

    select(view::PUBLISHLOG);
    clickCell(eventRow(gone), 0);
    // Checked before the removal, so that the different detail row found afterwards proves the
    // lower grid has changed runs.
    ASSERT_EQ(gridRows(logGrid().grid()), QStringList{"A-1|1|.TIF|.PDF|True|False"});
    remove();
    EXPECT_EQ(eventRow(gone), -1);
    EXPECT_GT(eventRow(kept), 0);
    for (const char* table : {"LOGEXPORT", "LOGEXPORTDETAIL", "LOGERRORS", "PUBLISHTABLE"}) {
        EXPECT_EQ(rowsOfRun(table, gone), 0) << table;
        EXPECT_EQ(rowsOfRun(table, kept), 1) << table;
    }
    EXPECT_EQ(gridRows(logGrid().grid()), QStringList{"B-1|1|.TIF|.PDF|True|False"})
        << "the detail follows the run that became current";
    EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join(" / ").toStdString();
}

// The deletions do not stop at the first failure, and the failure is reported with the name of its
// table.
TEST_F(EditorOnDataSet, EachRunLogDeletionRunsWhenAnEarlierOneFails) {
    const long run = addRun(
        {1, QStringLiteral("alice"), {QStringLiteral("A-1|1|yes")}, {QStringLiteral("an error")}});
    select(view::PUBLISHLOG);
    clickCell(eventRow(run), 0);
    // The table is dropped after the click, so the run is already current when its deletion fails.
    publishDb().dropTable(QStringLiteral("LOGEXPORTDETAIL"));
    remove();
    EXPECT_EQ(rowsOfRun("LOGEXPORT", run), 0);
    EXPECT_EQ(rowsOfRun("LOGERRORS", run), 0) << "deleted after the failed deletion";
    // remove() has taken its yes/no question out of the list, so the one message left is the
    // failure. This test makes no PUBLISHTABLE, and that must add no second message.
    ASSERT_EQ(messages->shown.size(), 1) << "a missing PUBLISHTABLE holds nothing to delete";
    EXPECT_TRUE(messages->shown[0].text.startsWith(QStringLiteral("Run %1 cannot be removed\r\n"
                                                                  "LOGEXPORTDETAIL: ")
                                                       .arg(run)))
        << messages->shown[0].text.toStdString();
    // The row stays in the grid even though the run's LOGEXPORT row is already gone from the
    // database.
    EXPECT_GT(eventRow(run), 0) << "a run not wholly removed keeps its row";
}

TEST_F(EditorOnDataSet, SettingsCellsOfferTheDatabasesTablesAndColumns) {
    select(view::GENERALSETTINGS);
    const QStringList sourceTables = offered(settingRow(QStringLiteral("SOURCEDB_TABLE")), 2);
    for (const char* t : {"NEWMAIN", "PublishRequest", "FIELDS", "HISTORY"})
        EXPECT_TRUE(sourceTables.contains(QLatin1String(t))) << t;
    const QStringList publishTables =
        offered(settingRow(QStringLiteral("PUBLISHDB_TABLE_MAIN")), 2);
    for (const char* t : {"PUBLISHED", "LOGEXPORT", "LOGERRORS"})
        EXPECT_TRUE(publishTables.contains(QLatin1String(t))) << t;
    // NEWMAIN is offered for the source setting above but not here, which shows that the two lists
    // come from different databases.
    EXPECT_FALSE(publishTables.contains(QStringLiteral("NEWMAIN")));

    // The column list below depends on this setting, so it is changed first; "published" must
    // still find the table PUBLISHED.
    state.config.settings.PUBLISHDB_TABLE_MAIN = QStringLiteral("published");  // other case
    const QStringList publishColumns{"ID",       "DOCNO", "SHEETNO", "TITLE",         "REVISION",
                                     "FILENAME", "BOID",  "PUBDATE", "PUBLISHSTATUS", "STATUSDATE",
                                     "DISPLAY"};
    EXPECT_EQ(offered(settingRow(QStringLiteral("BOID_OUTPUTFIELD")), 2), publishColumns);
    const QStringList dateFields = offered(settingRow(QStringLiteral("SOURCEDB_DATE_FIELD")), 2);
    EXPECT_TRUE(dateFields.contains(QStringLiteral("Date")));
    // A column that is not a date is offered too, so the list is not narrowed to date columns.
    EXPECT_TRUE(dateFields.contains(QStringLiteral("Dwgno")));

    select(view::MAPPING);
    const QStringList fields = rows(mainDb(), QStringLiteral("SELECT [FieldName] FROM [FIELDS] "
                                                             "ORDER BY [FIELDORDER]"));
    // With no fields the comparison below would pass on the two fixed names alone.
    ASSERT_FALSE(fields.isEmpty());
    EXPECT_EQ(offered(1, 0), (fields + QStringList{"SHORTDWGNO", "REVREASON"}));
    EXPECT_EQ(offered(1, 1), publishColumns);
    EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join(" / ").toStdString();
}

TEST_F(EditorOnDataSet, UnreadableDatabasesGivePlainCellsAndClearMessages) {
    // A reference to the live settings: changes made through it take effect at the next edit or
    // selection, without reopening the window.
    PublisherSettings& s = state.config.settings;
    select(view::GENERALSETTINGS);
    s.PUBLISHDB_TABLE_MAIN = QStringLiteral("NOSUCHTABLE");
    EXPECT_TRUE(plainEditor(settingRow(QStringLiteral("BOID_OUTPUTFIELD")), 2));
    EXPECT_TRUE(messageTexts().isEmpty()) << "a table that is not there: plain text, no message";

    mainDb().dropTable(QStringLiteral("FIELDS"));
    select(view::MAPPING);
    // The two fixed names do not come from the FIELDS table, so they are still offered when it
    // cannot be read.
    EXPECT_EQ(offered(1, 0), (QStringList{"SHORTDWGNO", "REVREASON"}));
    ASSERT_EQ(messageTexts().size(), 1);
    EXPECT_TRUE(messageTexts()[0].startsWith(QStringLiteral("Error Loading Fields ")));
    // Cleared after each stage, so that the next size check counts just the messages of its own
    // stage.
    messages->shown.clear();

    publishDb().dropTable(QStringLiteral("LOGEXPORT"));
    select(view::PUBLISHLOG);
    EXPECT_EQ(model().rows(), 1) << "the header row alone";
    ASSERT_EQ(messageTexts().size(), 1);
    EXPECT_TRUE(
        messageTexts()[0].startsWith(QStringLiteral("The publish events cannot be read\r\n")));
    messages->shown.clear();

    const QString missing = dir.file(QStringLiteral("gone/VPUBLISH.MDB"));
    s.PUBLISHDB_MAINDB_LOCATION = missing;
    select(view::GENERALSETTINGS);
    EXPECT_TRUE(plainEditor(settingRow(QStringLiteral("PUBLISHDB_TABLE_MAIN")), 2));
    select(view::ERRORS);
    EXPECT_EQ(model().rows(), 1);
    // Two actions give two messages: one for the settings cell, one for the errors view. Nothing
    // is cleared between them.
    EXPECT_EQ(messageTexts(), (QStringList{missing + "\r\nnot found", missing + "\r\nnot found"}))
        << "told once each time, not twice";
    EXPECT_EQ(messages->shown[0].title, QStringLiteral("Plexora Publisher"));
}
