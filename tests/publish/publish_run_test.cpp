/*
 * Drives whole publish runs against a fixture data set and checks what they leave behind: the
 * progress lines, the request table, the document table and the publish database with its logs.
 * Each batch test adds documents, then requests naming them by number and sheet, adjusts settings
 * or context, calls the run, and compares the returned counts with rows read back as text. The
 * fixture carries the state, so a second run in a test starts from the rows and settings the first
 * one left. One parameter picks SQLite files or a PostgreSQL schema, and the expectations are
 * nearly all shared between the two.
 */
#include <QFileInfo>

#include <gtest/gtest.h>

#include "database/column_types.h"
#include "database/record_set.h"
#include "publish/document_store.h"
#include "publish/publish_logs.h"
#include "run_fixture.h"
#include "support/server_env.h"
#include "support/server_schema.h"

using namespace vpub;
using vpub::test::DocumentSpec;
using vpub::test::RunFixture;

namespace {

// Fields other than the number keep the defaults of DocumentSpec. Tests rely on those defaults
// passing the fixture's own selection rules, so a test changes just the field whose rule it wants
// to trip.
DocumentSpec doc(const char* dwgno) {
    DocumentSpec d;
    d.dwgno = QString::fromUtf8(dwgno);
    return d;
}

// The params fill the ? marks of the statement. A NULL value becomes a null QString, and QString's
// == treats null and empty text as equal, so a comparison with QString() passes for both.
QString scalarText(Connection& c, const QString& sql, const QVariantList& params = {}) {
    return c.scalar(sql, params).toString();
}

// Each run test runs on SQLite files and on the PostgreSQL server.
class PublishRun : public ::testing::TestWithParam<bool> {
protected:
    // Null when the server is wanted but not there (the test then ends; in CI it fails).
    std::unique_ptr<RunFixture> make() {
        // The SQLite case returns before the server check, so it runs on machines without a
        // server. On the server the schema has to exist first, because the fixture connects
        // through the string that the schema hands out.
        if (!GetParam()) return std::make_unique<RunFixture>();
        if (!vpub::test::requireServer()) return nullptr;
        schema_ = std::make_unique<vpub::test::ServerSchema>();
        return std::make_unique<RunFixture>(schema_->odbc());
    }

private:
    // Owned by the test object and not by the test body, so it outlives the local fixture that
    // uses it. A second make() in one test replaces the schema, so the fixture of the first call
    // must already be destroyed by then.
    std::unique_ptr<vpub::test::ServerSchema> schema_;
};

// The name generator gives readable suffixes, which lets a test filter pick one backend, for
// example everything ending in /Sqlite.
INSTANTIATE_TEST_SUITE_P(Backends, PublishRun, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Server" : "Sqlite"; });

}  // namespace

// Five requests take five different paths: published, refused by selection, refused by title,
// failed export, and unknown document. Request order matters, because the numbers at the start of
// the progress lines follow it.
TEST_P(PublishRun, EveryOutcomeOfABatchRun) {
    auto fixture = make();
    if (!fixture) return;
    RunFixture& f = *fixture;
    // Turns on the refusal of titles containing "misc". The match ignores case and accepts part of
    // a word: "Miscellaneous site sketch" is refused here and "MISC parts" in a later test.
    f.config.settings.NOMISC = true;
    f.addDocument(doc("AB-1234-03"));  // published
    DocumentSpec office = doc("VB-2001-B");
    office.drgtype = QStringLiteral("SKETCH");  // fails the selection rules
    f.addDocument(office);
    DocumentSpec misc = doc("MS-0001-01");
    misc.title = QStringLiteral("Miscellaneous site sketch");
    f.addDocument(misc);
    DocumentSpec missing = doc("NF-0404-01");
    missing.makeFile = false;  // export fails
    f.addDocument(missing);
    f.addRequest(QStringLiteral("AB-1234-03"), QStringLiteral("1"));
    f.addRequest(QStringLiteral("VB-2001-B"), QStringLiteral("1"));
    f.addRequest(QStringLiteral("MS-0001-01"), QStringLiteral("1"));
    f.addRequest(QStringLiteral("NF-0404-01"), QStringLiteral("1"));
    f.addRequest(QStringLiteral("XX-9999-01"), QStringLiteral("1"));  // no such document

    const RunCounts counts = f.run();
    SCOPED_TRACE(f.progress.lines.join(QLatin1Char('\n')).toStdString());
    // The counts need not add up to the number of documents: 1 success and 3 failures out of 5
    // leave the request for the unknown document, which counts as neither.
    EXPECT_EQ(counts.documents, 5);
    EXPECT_EQ(counts.successes, 1);
    EXPECT_EQ(counts.failures, 3);

    const QString store = f.config.settings.FILE_STORE_PATH;
    // The exported file is named after the full document number, revision included, and the same
    // path must turn up in the progress line and in the publish row below.
    const QString exported = store + QStringLiteral("/AB-1234-03.PDF");
    EXPECT_TRUE(QFileInfo(exported).size() > 0) << exported.toStdString();
    const QStringList& lines = f.progress.lines;
    EXPECT_TRUE(lines.contains(QStringLiteral("Number of Documents to Publish=5")));
    EXPECT_TRUE(lines.contains(QStringLiteral("1. Document Creation Success ") + exported));
    EXPECT_TRUE(lines.contains(QStringLiteral(
        "2. Publish Failed on VB-2001-B_1 failed selection (removed request):.TIF")));
    EXPECT_TRUE(lines.contains(QStringLiteral("3. Publish Failed on MS-0001-01_1 Misc in title")));
    EXPECT_TRUE(lines.contains(QStringLiteral("4. Publish Failed on NF-0404-01_1")));
    EXPECT_TRUE(lines.contains(QStringLiteral("050324-Export Failed")))
        << "a failing step is told with the run's date";
    EXPECT_EQ(lines.last(), QStringLiteral("Publish Complete Success=1 Fail=3"));

    // Only the export failure and the unknown document stay.
    EXPECT_EQ(
        f.rows(f.main(),
               QStringLiteral(
                   "SELECT [DWGNO], [FAILED], [COMMENT] FROM [PublishRequest] ORDER BY [DWGNO]")),
        (QStringList{
            QStringLiteral("DWGNO=NF-0404-01|FAILED=-1|COMMENT=NF-0404-01_1 export failed"),
            QStringLiteral("DWGNO=XX-9999-01|FAILED=0|COMMENT=")}));
    // Publishing also writes a mark back to the source document. Later tests read this column to
    // prove that a withdrawal clears it and that a failed publication never sets it.
    EXPECT_EQ(scalarText(f.main(), QStringLiteral("SELECT [PartNo] FROM [NEWMAIN] WHERE [Dwgno]=?"),
                         {QStringLiteral("AB-1234-03")}),
              QStringLiteral("PBL=TRUE"));

    // The document number is split for the publish row: AB-1234-03 becomes DOCNO AB-1234 and
    // REVISION 03. A set flag reads back as -1, so DISPLAY=-1 means shown.
    Connection& pub = f.publishDb();
    EXPECT_EQ(f.rows(pub, QStringLiteral(
                              "SELECT [DOCNO], [SHEETNO], [TITLE], [REVISION], [FILENAME], [BOID], "
                              "[PUBLISHSTATUS], [DISPLAY] FROM [PUBLISHED]")),
              QStringList{QStringLiteral(
                              "DOCNO=AB-1234|SHEETNO=1|TITLE=Pump housing|REVISION=03|FILENAME=") +
                          exported + QStringLiteral("|BOID=B1|PUBLISHSTATUS=1|DISPLAY=-1")});
    // The run has one log row, and its file count covers successes alone: 1, not the 5 documents
    // read.
    EXPECT_EQ(f.rows(pub, QStringLiteral(
                              "SELECT [IDLOG], [nFilesExported], [RequestBy] FROM [LOGEXPORT]")),
              QStringList{QStringLiteral("IDLOG=1|nFilesExported=1|RequestBy=alice")});
    // Only the exported document gets a detail row, tied to the run by IDLOG. FILEFORMAT holds a
    // date and time as text, and the file extension goes into EXPORTTYPE.
    EXPECT_EQ(
        f.rows(pub, QStringLiteral("SELECT [IDLOG], [DWGNO], [FILEFORMAT], [EXPORTTYPE], "
                                   "[BEXPORTED] FROM [LOGEXPORTDETAIL]")),
        QStringList{QStringLiteral(
            "IDLOG=1|DWGNO=AB-1234-03|FILEFORMAT=15-12-26 09:30:00|EXPORTTYPE=.PDF|BEXPORTED=-1")});
    // Three rows for three failures; the unknown document leaves none. The two refusals are logged
    // with their numbered progress line, the failed export with the same text as its request
    // comment.
    EXPECT_EQ(
        f.rows(pub, QStringLiteral("SELECT [IDLOG], [SERROR] FROM [LOGERRORS] ORDER BY [ID]")),
        (QStringList{
            QStringLiteral("IDLOG=1|SERROR=2. Publish Failed on VB-2001-B_1 failed selection "
                           "(removed request):.TIF"),
            QStringLiteral("IDLOG=1|SERROR=3. Publish Failed on MS-0001-01_1 Misc in title"),
            QStringLiteral("IDLOG=1|SERROR=NF-0404-01_1 export failed")}));
}

// The stages build on each other: publish, withdraw, then two retry runs over one new request.
// Each stage needs the request table emptied by the stage before it.
TEST_P(PublishRun, UnpublishWithdrawsTheRowAndRetryReadsOnlyFailedRequests) {
    auto fixture = make();
    if (!fixture) return;
    RunFixture& f = *fixture;
    f.addDocument(doc("AB-1234-B"));
    f.addRequest(QStringLiteral("AB-1234-B"), QStringLiteral("1"));
    // An assertion that ends the test, since the withdrawal below needs the publish row that this
    // run writes.
    ASSERT_EQ(f.run().successes, 1);

    // The third argument makes this a request to withdraw the document instead of publishing it.
    f.addRequest(QStringLiteral("AB-1234-B"), QStringLiteral("1"), true);
    const RunCounts second = f.run();
    EXPECT_EQ(second.successes, 1);
    EXPECT_TRUE(
        f.progress.lines.contains(QStringLiteral("1. Document Unpublish Success AB-1234-B")));
    // Withdrawing keeps the row and changes its state: status goes from 1 to 3 and DISPLAY from -1
    // to 0. A deleted row would make this list empty.
    EXPECT_EQ(f.rows(f.publishDb(),
                     QStringLiteral("SELECT [DOCNO], [PUBLISHSTATUS], [DISPLAY] FROM [PUBLISHED]")),
              QStringList{QStringLiteral("DOCNO=AB-1234|PUBLISHSTATUS=3|DISPLAY=0")});
    EXPECT_EQ(scalarText(f.main(), QStringLiteral("SELECT [PartNo] FROM [NEWMAIN]")), QString());

    // A retry run leaves requests that are not marked failed alone.
    f.addRequest(QStringLiteral("AB-1234-B"), QStringLiteral("1"));
    // No WHERE clause is needed, as the new request is the only row left. It is set to 0
    // explicitly so that the retry run, which takes requests marked -1, has nothing to read.
    f.main().execute(QStringLiteral("UPDATE [PublishRequest] SET [FAILED] = 0"));
    EXPECT_EQ(f.run(true).documents, 0);
    EXPECT_EQ(scalarText(f.main(), QStringLiteral("SELECT COUNT(*) FROM [PublishRequest]")),
              QStringLiteral("1"));
    // The same request with the mark set is now picked up, published and removed, so the mark
    // alone decided the difference between the two retry runs.
    f.main().execute(QStringLiteral("UPDATE [PublishRequest] SET [FAILED] = -1"));
    EXPECT_EQ(f.run(true).successes, 1);
    EXPECT_EQ(scalarText(f.main(), QStringLiteral("SELECT COUNT(*) FROM [PublishRequest]")),
              QStringLiteral("0"));
}

// With deletion turned off, refused requests remain in the table, which is the only way to see the
// comment and mark that each kind of refusal writes.
TEST_P(PublishRun, KeptRequestsCarryTheirComments) {
    auto fixture = make();
    if (!fixture) return;
    RunFixture& f = *fixture;
    f.context.blnDeleteAfterPublish = false;
    f.config.settings.NOMISC = true;
    // The additional rules are checked after the main selection. The value is in quotes, the form
    // the rule reader accepts; a later test leaves the quotes out.
    f.config.AdditionalSelections = {QStringLiteral("[APP]='CAD'")};
    DocumentSpec plus = doc("AD-0001-01");
    f.addDocument(plus);  // passes selection, fails the additional rule
    DocumentSpec sel = doc("SE-0001-01");
    sel.drgtype = QStringLiteral("SKETCH");
    f.addDocument(sel);
    DocumentSpec misc = doc("MI-0001-01");
    misc.title = QStringLiteral("MISC parts");
    f.addDocument(misc);
    for (const char* n : {"AD-0001-01", "SE-0001-01", "MI-0001-01"})
        f.addRequest(QString::fromLatin1(n), QStringLiteral("1"));
    EXPECT_EQ(f.run().failures, 3);
    // The marks differ by cause. The additional rule and the title set FAILED to -1, so a retry
    // run would read them, but a failed main selection leaves 0, which only an ordinary run picks
    // up.
    EXPECT_EQ(
        f.rows(f.main(),
               QStringLiteral(
                   "SELECT [DWGNO], [FAILED], [COMMENT] FROM [PublishRequest] ORDER BY [DWGNO]")),
        (QStringList{QStringLiteral("DWGNO=AD-0001-01|FAILED=-1|COMMENT=AD-0001-01_1  failed "
                                    "additional selection criteria. Will retry"),
                     QStringLiteral(
                         "DWGNO=MI-0001-01|FAILED=-1|COMMENT=MI-0001-01_1  had misc in the title"),
                     QStringLiteral("DWGNO=SE-0001-01|FAILED=0|COMMENT=SE-0001-01_1  failed "
                                    "selection criteria. Will Retry")}));
}

// The export itself succeeds here and the database write fails, so this proves that success is
// counted after the row is saved and not after the file is made.
TEST_P(PublishRun, UnwrittenPublishRowIsAFailureAndTheRequestStays) {
    auto fixture = make();
    if (!fixture) return;
    RunFixture& f = *fixture;
    // Maps a valid source field to a column the publish table does not have, which makes saving
    // the row fail on both backends.
    f.config.FieldMaps.append(
        {QStringLiteral("TITLE"), QStringLiteral("NO_SUCH_COLUMN"), QString()});
    f.addDocument(doc("AB-1234-03"));
    f.addRequest(QStringLiteral("AB-1234-03"), QStringLiteral("1"));
    const RunCounts counts = f.run();
    EXPECT_EQ(counts.successes, 0);
    EXPECT_EQ(counts.failures, 1);
    Connection& pub = f.publishDb();
    EXPECT_EQ(scalarText(pub, QStringLiteral("SELECT COUNT(*) FROM [PUBLISHED]")),
              QStringLiteral("0"));
    // Only the start of the logged text is compared; what follows the document number is left
    // open.
    const QString error = scalarText(pub, QStringLiteral("SELECT [SERROR] FROM [LOGERRORS]"));
    EXPECT_TRUE(error.startsWith(QStringLiteral("subSaveErrorLog:AB-1234-")))
        << error.toStdString();
    // The request is marked -1 with its own comment, so the document can be retried once the
    // mapping is put right.
    EXPECT_EQ(
        f.rows(f.main(), QStringLiteral("SELECT [FAILED], [COMMENT] FROM [PublishRequest]")),
        QStringList{QStringLiteral("FAILED=-1|COMMENT=AB-1234-03_1 publish row not written")});
    // The source document must not carry the published mark when no publish row exists.
    EXPECT_EQ(scalarText(f.main(), QStringLiteral("SELECT [PartNo] FROM [NEWMAIN]")), QString());
}

TEST_P(PublishRun, UnreadableRuleFailsTheRequestAndLeavesItForTheNextRun) {
    auto fixture = make();
    if (!fixture) return;
    RunFixture& f = *fixture;
    // The value has no quotes, so the rule cannot be evaluated. That differs from a rule that is
    // read and not met: the batch test deletes such a request, while this one is kept.
    f.config.Selections = {QStringLiteral("[DRGTYPE]=ASSEMBLY")};
    f.addDocument(doc("AB-1234-03"));
    f.addRequest(QStringLiteral("AB-1234-03"), QStringLiteral("1"));
    EXPECT_EQ(f.run().failures, 1);
    // FAILED stays 0, so the next ordinary run takes the request again. The comment quotes the
    // rule as written, which tells the reader which setting to correct.
    EXPECT_EQ(
        f.rows(f.main(), QStringLiteral("SELECT [FAILED], [COMMENT] FROM [PublishRequest]")),
        QStringList{QStringLiteral(
            "FAILED=0|COMMENT=AB-1234-03_1  selection rule cannot be read: [DRGTYPE]=ASSEMBLY")});
    EXPECT_EQ(scalarText(f.publishDb(), QStringLiteral("SELECT COUNT(*) FROM [LOGERRORS]")),
              QStringLiteral("1"));
}

// The publish database has to be reached before any request is read. Otherwise a lost connection
// would mark or remove requests that were never handled.
TEST_P(PublishRun, MissingPublishDatabaseTouchesNoRequest) {
    auto fixture = make();
    if (!fixture) return;
    RunFixture& f = *fixture;
    // Each backend gets its own kind of unreachable target: a connection string for the server, a
    // file in a folder that does not exist for SQLite.
    if (GetParam())
        f.config.settings.PUBLISHDB_PROVIDER_STRING =
            QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=1;DATABASE=none;");
    else
        f.config.settings.PUBLISHDB_MAINDB_LOCATION =
            f.dir.file(QStringLiteral("nowhere/VPUBLISH.MDB"));
    f.addDocument(doc("AB-1234-03"));
    f.addRequest(QStringLiteral("AB-1234-03"), QStringLiteral("1"));
    const RunCounts counts = f.run();
    EXPECT_EQ(counts.documents, 0);
    // The message is checked for the file case alone, where its ending is known. The assertion
    // comes first because reading element 0 of an empty list would be out of range.
    if (!GetParam()) {
        ASSERT_FALSE(f.messages.shown.isEmpty());
        EXPECT_EQ(f.messages.shown[0].title, QStringLiteral("Plexora Publisher"));
        EXPECT_TRUE(f.messages.shown[0].text.endsWith(QStringLiteral("\r\nnot found")));
    }
    EXPECT_EQ(scalarText(f.main(), QStringLiteral("SELECT COUNT(*) FROM [PublishRequest]")),
              QStringLiteral("1"));
    // The closing line appears even when the run stops early, with both counts at 0.
    EXPECT_EQ(f.progress.lines.last(), QStringLiteral("Publish Complete Success=0 Fail=0"));

    // The target is still unreachable, so with either of these type names the run must return
    // normally with no documents read.
    for (const char* type : {"ADO-SQL", "JET"}) {
        f.config.settings.PUBLISHDB_TYPE = QString::fromLatin1(type);
        EXPECT_EQ(f.run().documents, 0) << type;
    }
}

TEST_P(PublishRun, EmptyRequestTableWritesNoRunLog) {
    auto fixture = make();
    if (!fixture) return;
    RunFixture& f = *fixture;
    const RunCounts counts = f.run();
    EXPECT_EQ(counts.documents, 0);
    EXPECT_TRUE(f.progress.lines.contains(QStringLiteral("Number of Documents to Publish=0")));
    // The log row belongs to a run that had work: zero requests give zero rows, although the
    // progress lines still report the count.
    EXPECT_EQ(scalarText(f.publishDb(), QStringLiteral("SELECT COUNT(*) FROM [LOGEXPORT]")),
              QStringLiteral("0"));
}

// Quotes, semicolons, LIKE wildcards and non-ASCII letters must travel through every statement as
// plain values and come back unchanged.
TEST_P(PublishRun, HostileDocumentNumbersAreData) {
    auto fixture = make();
    if (!fixture) return;
    RunFixture& f = *fixture;
    const QStringList numbers{QStringLiteral("O'Brien-01"),
                              QStringLiteral("X; DROP TABLE NEWMAIN;--01"),
                              QStringLiteral("50%_off-01"), QStringLiteral("Zürich-Ø-01")};
    for (const QString& n : numbers) {
        DocumentSpec d;
        d.dwgno = n;
        d.makeFile = false;  // the export fails: the request stays, named as written
        f.addDocument(d);
        f.addRequest(n, QStringLiteral("1"));
    }
    f.addRequest(QStringLiteral("%"), QStringLiteral("1"));  // must not match every document
    const RunCounts counts = f.run();
    // Four, not five: the request named % matches no document, so it is neither a success nor a
    // failure. Used as a pattern, it would have found one.
    EXPECT_EQ(counts.failures, 4);
    // Also shows that the table still exists, since the second number contains a DROP TABLE
    // statement.
    EXPECT_EQ(scalarText(f.main(), QStringLiteral("SELECT COUNT(*) FROM [NEWMAIN]")),
              QStringLiteral("4"));
    EXPECT_EQ(
        scalarText(f.main(),
                   QStringLiteral("SELECT COUNT(*) FROM [PublishRequest] WHERE [FAILED] = -1")),
        QStringLiteral("4"));
    // Comparing the comment with the original number catches a character lost or altered on the
    // way in or out, such as a doubled quote or a wrongly encoded letter.
    for (const QString& n : numbers)
        EXPECT_EQ(
            scalarText(f.main(),
                       QStringLiteral("SELECT [COMMENT] FROM [PublishRequest] WHERE [DWGNO]=?"),
                       {n}),
            n + QStringLiteral("_1 export failed"));
}

TEST_P(PublishRun, LogKeepsTheKeyOfItsOwnRow) {
    auto fixture = make();
    if (!fixture) return;
    RunFixture& f = *fixture;
    Connection& pub = f.publishDb();
    // Passed by reference. With 0 the call adds a log row and stores its key here; with a key
    // already set it updates that row.
    long mine = 0;
    const QDateTime now = f.system.now();
    subSaveRunLog(pub, 0, mine, zeroDate(), QString(), now);
    ASSERT_GT(mine, 0);
    long other = 0;  // another publisher sharing the database
    subSaveRunLog(pub, 0, other, zeroDate(), QString(), now);
    // The second row is newer, so from here on the latest key in the table is no longer the first
    // publisher's. This makes the check below meaningful.
    ASSERT_GT(other, mine);
    const long before = mine;
    // Saves again with the first key. Looking up the newest row instead would change the key and
    // put the 7 into the other publisher's log.
    subSaveRunLog(pub, 7, mine, zeroDate(), QStringLiteral("bob"), now);
    EXPECT_EQ(mine, before);
    EXPECT_EQ(
        scalarText(pub, QStringLiteral("SELECT [nFilesExported] FROM [LOGEXPORT] WHERE [IDLOG]=?"),
                   {static_cast<qlonglong>(mine)}),
        QStringLiteral("7"));
}

// Two runs publish the same document a day apart into a custom table, so the final row shows both
// how values are fitted to their columns and that publishing again updates in place.
TEST_P(PublishRun, MappingDefaultsDatesSizesAndRepublishing) {
    auto fixture = make();
    if (!fixture) return;
    RunFixture& f = *fixture;
    // A publish table of the site's own making: a short title column and a date column.
    f.publishDb().createTable(QStringLiteral("SITEDOCS"),
                              {{QStringLiteral("ID"), adotype::kInteger, 0, false, true, true},
                               {QStringLiteral("DOCNO"), adotype::kVarWChar, 50},
                               {QStringLiteral("SHEETNO"), adotype::kVarWChar, 10},
                               {QStringLiteral("TITLE"), adotype::kVarWChar, 50},
                               {QStringLiteral("PROJECT"), adotype::kVarWChar, 50},
                               {QStringLiteral("APPROVED_ON"), adotype::kDate},
                               {QStringLiteral("BOID"), adotype::kVarWChar, 50},
                               {QStringLiteral("PUBLISHSTATUS"), adotype::kSmallInt},
                               {QStringLiteral("STATUSDATE"), adotype::kDate},
                               {QStringLiteral("DISPLAY"), adotype::kBoolean}});
    PublisherSettings& s = f.config.settings;
    s.PUBLISHDB_TABLE_MAIN = QStringLiteral("SITEDOCS");
    s.PUBLISHDB_EXPORT_FILENAME_FIELD.clear();  // no file-name column: the row is still saved
    // Each entry names a source field, a target column and a default. PROJECT falls back to N/A.
    // The last entry deliberately sends title text to a date column.
    f.config.FieldMaps = {
        {QStringLiteral("SHORTDWGNO"), QStringLiteral("DOCNO"), QString()},
        {QStringLiteral("SHEETNO"), QStringLiteral("SHEETNO"), QString()},
        {QStringLiteral("TITLE"), QStringLiteral("TITLE"), QString()},
        {QStringLiteral("PROJECT"), QStringLiteral("PROJECT"), QStringLiteral("N/A")},
        {QStringLiteral("TITLE"), QStringLiteral("APPROVED_ON"), QString()}};
    DocumentSpec d = doc("AB-1234-03");
    // Ten characters longer than the TITLE column, which holds 50.
    d.title = QString(60, QLatin1Char('T'));
    f.addDocument(d);
    f.addRequest(QStringLiteral("AB-1234-03"), QStringLiteral("1"));
    ASSERT_EQ(f.run().successes, 1) << f.progress.lines.join(QLatin1Char('\n')).toStdString();
    // The new request differs in its last value, B2, which has to replace the earlier one in the
    // existing row.
    f.addRequest(QStringLiteral("AB-1234-03"), QStringLiteral("1"), false, QString(),
                 QStringLiteral("B2"));
    // Moving the clock before the second run lets the date checks tell an updated row from one
    // left as the first run wrote it.
    const QDateTime republished = f.system.now().addDays(1);
    f.system.setNow(republished);
    ASSERT_EQ(f.run().successes, 1);  // published again: the same row is updated

    RecordSet rs;
    rs.open(f.publishDb(), QStringLiteral("SELECT * FROM [SITEDOCS]"));
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.text(QStringLiteral("DOCNO")), QStringLiteral("AB-1234"));
    // The 60 characters are cut to the 50 that fit, instead of the row being refused.
    EXPECT_EQ(rs.text(QStringLiteral("TITLE")), QString(50, QLatin1Char('T')));
    EXPECT_EQ(rs.text(QStringLiteral("PROJECT")), QStringLiteral("N/A"));
    // The title is not a date, so the column receives the time of the run. Its value is the second
    // run's, which shows that mapped columns are rewritten too.
    EXPECT_EQ(rs.value(QStringLiteral("APPROVED_ON")).toDateTime(), republished);
    EXPECT_EQ(rs.value(QStringLiteral("STATUSDATE")).toDateTime(), republished);
    EXPECT_EQ(rs.text(QStringLiteral("BOID")), QStringLiteral("B2"));
    EXPECT_EQ(rs.text(QStringLiteral("PUBLISHSTATUS")), QStringLiteral("1"));
    rs.moveNext();
    EXPECT_TRUE(rs.eof()) << "republishing must not add a second row";
}

namespace {

// Counts the documents the run reads, and reads them from the fixture's store.
class CountingDocuments : public DocumentStore {
public:
    // Keeps a reference without taking ownership, so the wrapped store must outlive this object.
    explicit CountingDocuments(DocumentStore& inner) : inner_(inner) {}
    bool ReadRdb(const QString& number, const QString& sheet, QString& dbSource,
                 DocumentRecord& record) override {
        // Counted before forwarding, so a read that finds nothing still counts.
        ++reads[number];
        return inner_.ReadRdb(number, sheet, dbSource, record);
    }
    QString fnRevisionReason(const QString& number, const QString& sheet,
                             const QString& dbSource) override {
        return inner_.fnRevisionReason(number, sheet, dbSource);
    }
    bool subUpdateDocField(const QString& number, const QString& sheet, const QString& dbSource,
                           const QString& column, const QString& value) override {
        return inner_.subUpdateDocField(number, sheet, dbSource, column, value);
    }
    QMap<QString, int> reads;

private:
    DocumentStore& inner_;
};

}  // namespace

// Whatever the number of workers, each request's document is read once, and the run reads as
// one that handles a request at a time: a withdrawal after its document's publication sees it
// published, and the lines come in request order.
TEST_P(PublishRun, EachRequestIsReadOnceAndWorkersChangeNothing) {
    QStringList firstLines;
    // One worker sets the reference result and three workers must reproduce it. Each pass builds a
    // new fixture, so nothing published in the first is seen by the second.
    for (const int workers : {1, 3}) {
        SCOPED_TRACE(workers);
        auto fixture = make();
        if (!fixture) return;
        RunFixture& f = *fixture;
        for (const char* number : {"AA-0001-B", "AA-0002-B", "AA-0003-B", "AA-0004-B"})
            f.addDocument(doc(number));
        DocumentSpec sketch = doc("SK-0001-01");
        sketch.drgtype = QStringLiteral("SKETCH");  // fails the selection rules
        f.addDocument(sketch);
        f.addRequest(QStringLiteral("AA-0001-B"), QStringLiteral("1"));
        f.addRequest(QStringLiteral("AA-0002-B"), QStringLiteral("1"));
        f.addRequest(QStringLiteral("SK-0001-01"), QStringLiteral("1"));
        // Placed after the publication of the same document and before unrelated ones, so running
        // requests out of order could withdraw a row that does not exist yet.
        f.addRequest(QStringLiteral("AA-0002-B"), QStringLiteral("1"), true);  // withdrawn
        f.addRequest(QStringLiteral("AA-0003-B"), QStringLiteral("1"));
        f.addRequest(QStringLiteral("AA-0004-B"), QStringLiteral("1"));
        CountingDocuments counting(*f.documents);
        // Replaces the store in the run's context, so the reads of the run go through the counter
        // while the fixture keeps its own store.
        f.context.documents = &counting;
        f.context.conversionWorkers = workers;

        const RunCounts counts = f.run();
        SCOPED_TRACE(f.progress.lines.join(QLatin1Char('\n')).toStdString());
        // Four publications and one withdrawal succeed; the sketch is the single failure.
        EXPECT_EQ(counts.successes, 5);
        EXPECT_EQ(counts.failures, 1);
        // AA-0002-B is read twice because two requests name it. The count follows requests, not
        // distinct documents, and must not grow with the number of workers.
        EXPECT_EQ(counting.reads, (QMap<QString, int>{{QStringLiteral("AA-0001-B"), 1},
                                                      {QStringLiteral("AA-0002-B"), 2},
                                                      {QStringLiteral("AA-0003-B"), 1},
                                                      {QStringLiteral("AA-0004-B"), 1},
                                                      {QStringLiteral("SK-0001-01"), 1}}));
        // AA-0002 ends at status 3, which is possible only if its withdrawal found the row that
        // its publication wrote.
        EXPECT_EQ(
            f.rows(f.publishDb(), QStringLiteral("SELECT [DOCNO], [PUBLISHSTATUS] FROM [PUBLISHED] "
                                                 "ORDER BY [DOCNO]")),
            (QStringList{QStringLiteral("DOCNO=AA-0001|PUBLISHSTATUS=1"),
                         QStringLiteral("DOCNO=AA-0002|PUBLISHSTATUS=3"),
                         QStringLiteral("DOCNO=AA-0003|PUBLISHSTATUS=1"),
                         QStringLiteral("DOCNO=AA-0004|PUBLISHSTATUS=1")}));
        QStringList lines = f.progress.lines;
        // The two fixtures have different folders, and the success lines contain file paths.
        // Replacing the folder with a fixed word makes the lines of both passes comparable.
        lines.replaceInStrings(f.dir.path(), QStringLiteral("DIR"));
        // The first pass stores its lines and the second compares against them, order included.
        if (firstLines.isEmpty())
            firstLines = lines;
        else
            EXPECT_EQ(lines, firstLines);
    }
}
