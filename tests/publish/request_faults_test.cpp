// Requests and mappings that a run must report, keep or leave out instead of failing silently.
#include <gtest/gtest.h>

#include "run_fixture.h"
#include "support/server_env.h"
#include "support/server_schema.h"

using namespace vpub;
using vpub::test::DocumentSpec;
using vpub::test::RunFixture;

namespace {

// Everything but the number stays at DocumentSpec's defaults. The tests lean on two of them: type
// ASSEMBLY matches one of the fixture's selection rules, and the title "Pump housing" turns up in
// the expected rows.
DocumentSpec doc(const QString& dwgno) {
    DocumentSpec d;
    d.dwgno = dwgno;
    return d;
}

// Each test runs on SQLite files and on the PostgreSQL server.
class RequestFaults : public ::testing::TestWithParam<bool> {
protected:
    // Gives null when the server is wanted but requireServer() turns it down, so every test has to
    // return on null before touching the fixture. The schema is held by the test object and the
    // fixture by the test body, so the fixture is gone before the schema it works in is destroyed.
    std::unique_ptr<RunFixture> make() {
        if (!GetParam()) return std::make_unique<RunFixture>();
        if (!vpub::test::requireServer()) return nullptr;
        schema_ = std::make_unique<vpub::test::ServerSchema>();
        return std::make_unique<RunFixture>(schema_->odbc());
    }

private:
    std::unique_ptr<vpub::test::ServerSchema> schema_;
};

// The bool only picks the backend; the lambda turns it into the last part of the test name, so a
// failure shows "Sqlite" or "Server" instead of an index.
INSTANTIATE_TEST_SUITE_P(Backends, RequestFaults, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Server" : "Sqlite"; });

}  // namespace

TEST_P(RequestFaults, MappingRowLeftAsUnknownIsSkippedWithOneLine) {
    auto fixture = make();
    if (!fixture) return;
    RunFixture& f = *fixture;
    // A row added in the editor and saved with only its PX field changed.
    f.config.FieldMaps.append({QStringLiteral("TITLE"), QStringLiteral("UNKNOWN"), QString()});
    // The mirror case: the unfilled side comes first and is in lower case, so the check has to
    // cover both sides and ignore case.
    f.config.FieldMaps.append({QStringLiteral("unknown"), QStringLiteral("TITLE"), QString()});
    f.addDocument(doc(QStringLiteral("AB-1234-03")));
    // With two documents in the run, a message given per document would show up as four lines
    // instead of two.
    f.addDocument(doc(QStringLiteral("AB-5678-03")));
    f.addRequest(QStringLiteral("AB-1234-03"), QStringLiteral("1"));
    f.addRequest(QStringLiteral("AB-5678-03"), QStringLiteral("1"));

    const RunCounts counts = f.run();
    SCOPED_TRACE(f.progress.lines.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(counts.successes, 2);
    EXPECT_EQ(counts.failures, 0);
    // The filter ignores case to catch both spellings, and comparing the whole list also fails on
    // a repeated line.
    EXPECT_EQ(f.progress.lines.filter(QStringLiteral("UNKNOWN"), Qt::CaseInsensitive),
              (QStringList{QStringLiteral("Field map not filled in, skipped: TITLE -> UNKNOWN"),
                           QStringLiteral("Field map not filled in, skipped: unknown -> TITLE")}));
    EXPECT_EQ(f.rows(f.publishDb(),
                     QStringLiteral("SELECT [DOCNO], [TITLE] FROM [PUBLISHED] ORDER BY [DOCNO]")),
              (QStringList{QStringLiteral("DOCNO=AB-1234|TITLE=Pump housing"),
                           QStringLiteral("DOCNO=AB-5678|TITLE=Pump housing")}));
    // A skipped mapping is only reported in the progress; it must not count as an error in the log
    // table.
    EXPECT_EQ(f.rows(f.publishDb(), QStringLiteral("SELECT [SERROR] FROM [LOGERRORS]")),
              QStringList());
    // Five maps read by the fixture plus the two appended above.
    EXPECT_EQ(f.config.FieldMaps.size(), 7) << "the in-memory mapping is left as it is";
}

TEST_P(RequestFaults, UnknownSourceDatabaseIsAFailureEveryRun) {
    auto fixture = make();
    if (!fixture) return;
    RunFixture& f = *fixture;
    f.addDocument(doc(QStringLiteral("AB-1234-03")));
    // The blanks around the name are deliberate: the message has to show it trimmed. The second
    // request, for the same document but without a source database, shows that the bad one does
    // not hold up the rest.
    f.addRequest(QStringLiteral("AB-1234-03"), QStringLiteral("1"), false,
                 QStringLiteral(" ARCHIVE2 "));
    f.addRequest(QStringLiteral("AB-1234-03"), QStringLiteral("1"));

    const RunCounts first = f.run();
    const QString line = QStringLiteral(
        "1. Publish Failed on AB-1234-03_1 unknown source database: "
        "ARCHIVE2");
    if (GetParam()) {
        // A server data set keeps every logical database in the one server database.
        EXPECT_EQ(first.successes, 2);
        return;
    }
    SCOPED_TRACE(f.progress.lines.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(first.failures, 1);
    EXPECT_EQ(first.successes, 1);
    EXPECT_TRUE(f.progress.lines.contains(line));
    // Only the failed request is left, since the published one was removed. Its DBSOURCE still has
    // the blanks as entered, while the comment quotes the trimmed name.
    EXPECT_EQ(f.rows(f.main(), QStringLiteral("SELECT [DBSOURCE], [FAILED], [COMMENT] FROM "
                                              "[PublishRequest]")),
              QStringList{QStringLiteral("DBSOURCE= ARCHIVE2 |FAILED=-1|COMMENT=AB-1234-03_1 "
                                         "unknown source database: ARCHIVE2")});

    // Without this the line from the first run would satisfy the check after the second.
    f.progress.lines.clear();
    const RunCounts second = f.run(true);  // a retry run takes it up again, and reports it again
    EXPECT_EQ(second.failures, 1);
    EXPECT_TRUE(f.progress.lines.contains(line));
    // One row per run with identical text, including the leading "1.", so a repeated failure is
    // logged again and not merged with the earlier one.
    EXPECT_EQ(
        f.rows(f.publishDb(), QStringLiteral("SELECT [SERROR] FROM [LOGERRORS] ORDER BY [ID]")),
        (QStringList{QStringLiteral("SERROR=") + line, QStringLiteral("SERROR=") + line}));
}

TEST_P(RequestFaults, CommentLongerThanItsColumnIsCutNotLost) {
    auto fixture = make();
    if (!fixture) return;
    RunFixture& f = *fixture;
    f.context.blnDeleteAfterPublish = false;
    // Makes the run refuse the document titled "MISC parts" further down; "Pump housing" is not
    // affected.
    f.config.settings.NOMISC = true;
    // Queries the table afresh on each call. Ordering by ID gives the comments in the order in
    // which the requests were added.
    const auto comments = [&f] {
        return f.rows(f.main(), QStringLiteral("SELECT [FAILED], [COMMENT] FROM [PublishRequest] "
                                               "ORDER BY [ID]"));
    };

    // A rule that cannot be read is quoted in the comment.
    const SelectionList good = f.config.Selections;
    // Ten characters of field name and equals sign plus 300 letters make a rule of 310, longer
    // than the comment column by itself.
    const QString rule = QStringLiteral("[DRGTYPE]=") + QString(300, QLatin1Char('A'));
    f.config.Selections = {rule};
    f.addDocument(doc(QStringLiteral("AB-1234-03")));
    f.addRequest(QStringLiteral("AB-1234-03"), QStringLiteral("1"));
    EXPECT_EQ(f.run().failures, 1);
    const QString ruleComment =
        QStringLiteral("AB-1234-03_1  selection rule cannot be read: ") + rule;
    // The text before the rule takes 45 characters, so the full comment would be 355; cut to 255
    // it keeps the first 210 of the rule. FAILED stays 0 here, unlike the -1 of the two failures
    // below.
    EXPECT_EQ(comments(), QStringList{QStringLiteral("FAILED=0|COMMENT=") + ruleComment.left(255)});
    if (GetParam()) return;  // the server's columns hold no longer document numbers

    // Document numbers as long as the issue's: a file that is missing, and MISC in the title.
    f.main().execute(QStringLiteral("DELETE FROM [PublishRequest]"));
    // With the unreadable rule still in place, both documents below would fail on it instead of on
    // their own faults.
    f.config.Selections = good;
    const QString exportFails = QString(300, QLatin1Char('E'));
    DocumentSpec missing = doc(exportFails);
    // The row exists but its drawing does not, which makes the export fail.
    missing.makeFile = false;
    f.addDocument(missing);
    const QString misc = QStringLiteral("M") + QString(299, QLatin1Char('m'));
    DocumentSpec miscDoc = doc(misc);
    miscDoc.title = QStringLiteral("MISC parts");
    miscDoc.makeFile = false;  // refused before its file is looked at
    f.addDocument(miscDoc);
    f.addRequest(exportFails, QStringLiteral("1"));
    f.addRequest(misc, QStringLiteral("1"));
    EXPECT_EQ(f.run().failures, 2);
    // Each number is 300 characters long, so the first 255 hold nothing but the number, and the
    // reason after it is cut off completely. The rows must still be marked as failed.
    EXPECT_EQ(comments(),
              (QStringList{QStringLiteral("FAILED=-1|COMMENT=") +
                               (exportFails + QStringLiteral("_1 export failed")).left(255),
                           QStringLiteral("FAILED=-1|COMMENT=") +
                               (misc + QStringLiteral("_1  had misc in the title")).left(255)}));
}

TEST_P(RequestFaults, DocumentTextsKeepTheirTabs) {
    auto fixture = make();
    if (!fixture) return;
    RunFixture& f = *fixture;
    DocumentSpec d = doc(QStringLiteral("AB-1234-03"));
    // Blanks and tabs are mixed at both ends to tell them apart: the outer blanks go, the tabs
    // inside them stay. QString::trimmed() would strip both and break this.
    d.title = QStringLiteral("  \tTab title\t  ");
    f.addDocument(d);
    f.addRequest(QStringLiteral("AB-1234-03"), QStringLiteral("1"));
    ASSERT_EQ(f.run().successes, 1) << f.progress.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(f.rows(f.publishDb(), QStringLiteral("SELECT [TITLE] FROM [PUBLISHED]")),
              QStringList{QStringLiteral("TITLE=\tTab title\t")});
}
