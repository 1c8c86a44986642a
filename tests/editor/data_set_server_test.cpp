// The viewers, Remove and the value lists on a server data set (the test PostgreSQL server).
#include <optional>

#include "data_set_fixture.h"
#include "editor/view_keys.h"
#include "support/server_env.h"
#include "support/server_schema.h"

using namespace vpub;
using namespace vpub::test;

namespace {

// Each test works in a schema of its own. When requireServer() returns false, schema_ stays empty
// and no window is opened, and TearDown copes with that too.
class EditorOnServer : public DataSetEditorTest {
protected:
    void SetUp() override {
        if (!requireServer()) return;
        schema_.emplace();
        open(schema_->odbc());
    }
    void TearDown() override {
        // The base destructor would close the connections as well, but it runs only after schema_
        // is gone, so they are closed here first.
        closeEverything();
        schema_.reset();
    }

private:
    std::optional<ServerSchema> schema_;
};

}  // namespace

TEST_F(EditorOnServer, ViewersListsAndRemoveWorkOnTheServerDatabase) {
    // The apostrophe would end a text literal if the value were pasted into a statement, so every
    // query and deletion below has to pass it as a value.
    const QString quoted = QStringLiteral("O'Neil-7");
    addRequest(quoted, QStringLiteral("1"));
    addRequest(quoted, QStringLiteral("2"), QVariant(), true, QStringLiteral("no file"));
    const long gone = addRun({1,
                              QStringLiteral("alice"),
                              {quoted + QStringLiteral("|1|yes")},
                              {QStringLiteral("first")}});
    // This run has no documents, so once the other run is removed the detail table must be
    // completely empty.
    const long kept = addRun({0, QStringLiteral("bob"), {}, {QStringLiteral("second")}});

    select(view::PUBLIST);
    EXPECT_EQ(gridRows(model()), (QStringList{"O'Neil-7|1|||B-O'Neil-7|False|False|",
                                              "O'Neil-7|2|||B-O'Neil-7|False|True|no file"}));
    // Row 2 is the failed request for sheet 2, stored with a Null source. Only sheet 1 may remain.
    clickCell(2, 0);
    remove();
    EXPECT_EQ(rows(mainDb(), QStringLiteral("SELECT [SHEETNO] FROM [PublishRequest]")),
              QStringList{"1"});

    select(view::PUBLISHLOG);
    ASSERT_EQ(model().rows(), 3);
    // The order of the two runs is not relied on: with three rows including the header, the
    // removed run is in row 1 or else in row 2.
    const int row = model().textMatrix(1, 0) == QString::number(gone) ? 1 : 2;
    clickCell(row, 0);
    EXPECT_EQ(gridRows(logGrid().grid()), QStringList{"O'Neil-7|1|.TIF|.PDF|True|False"});
    remove();
    EXPECT_EQ(rows(publishDb(), QStringLiteral("SELECT [IDLOG] FROM [LOGEXPORT]")),
              QStringList{QString::number(kept)});
    EXPECT_EQ(rows(publishDb(), QStringLiteral("SELECT [SERROR] FROM [LOGERRORS]")),
              QStringList{"second"});
    EXPECT_TRUE(rows(publishDb(), QStringLiteral("SELECT * FROM [LOGEXPORTDETAIL]")).isEmpty());
    select(view::ERRORS);
    EXPECT_EQ(gridRows(model()), QStringList{QString::number(kept) + "|second"});

    // The data set's own type spelling "ADO-SQL" reaches the server database as well.
    select(view::GENERALSETTINGS);
    EXPECT_EQ(state.config.settings.SOURCEDB_TYPE, QStringLiteral("ADO-SQL"));
    EXPECT_TRUE(offered(settingRow(QStringLiteral("SOURCEDB_TABLE")), 2)
                    .contains(QStringLiteral("NEWMAIN")));
    EXPECT_TRUE(offered(settingRow(QStringLiteral("BOID_OUTPUTFIELD")), 2)
                    .contains(QStringLiteral("BOID")));
    EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join(" / ").toStdString();
}
