// The record-set contract, run on both backends.
#include <QDateTime>
#include <deque>

#include "backend_fixture.h"
#include "database/identifiers.h"
#include "database/record_set.h"

using namespace vpub;
using vpub::test::BackendTest;

namespace {

// A request-like table: text of declared sizes, a Boolean, a date and long text.
QList<ColumnDef> requestColumns(bool withKey) {
    QList<ColumnDef> cols;
    // Only this column is optional. Tests ask for it when they need rows found by a key or read
    // back in the order they were added; ValuesRoundTripWithBooleansDatesAndNulls expects it to
    // count 1, 2 without being set.
    if (withKey) cols.append({QStringLiteral("ID"), adotype::kInteger, 0, true, true, true});
    cols.append({QStringLiteral("DWGNO"), adotype::kVarWChar, 20});
    // The one mixed-case name here, so that lookups as "sheetno" or "SHEETNO" show whether the
    // stored spelling is found and reported. The size of 5 matters too: FailuresNameTheirKind
    // stores five characters and expects six to be refused.
    cols.append({QStringLiteral("SheetNo"), adotype::kVarWChar, 5});
    cols.append({QStringLiteral("FAILED"), adotype::kBoolean, 0});
    cols.append({QStringLiteral("PUB_DATE"), adotype::kDate, 0});
    cols.append({QStringLiteral("COMMENT"), adotype::kLongVarWChar, 0});
    return cols;
}

// Adds one row through a record set of its own, so nothing stays open between calls. PUB_DATE and
// COMMENT are never set and stay null. The texts must fit the declared sizes, 20 for dwg and 5 for
// sheet, since setValue() refuses longer ones; callers with longer values cut them first.
void appendRequest(Connection& db, const QString& table, const QString& dwg, const QString& sheet,
                   bool failed = false) {
    RecordSet rs;
    rs.openTable(db, table);
    rs.addNew();
    rs.setValue(QStringLiteral("DWGNO"), dwg);
    rs.setValue(QStringLiteral("SHEETNO"), sheet);
    rs.setValue(QStringLiteral("FAILED"), failed);
    rs.update();
}

// Walks a whole result and collects one field as text. An opened set already stands on its first
// row, so the loop reads before it moves, and an empty result gives an empty list. A null adds an
// empty string instead of being skipped, so the size of the list is also the number of rows.
QStringList column(Connection& db, const QString& sql, const QString& name,
                   const QVariantList& params = {}) {
    QStringList out;
    RecordSet rs;
    rs.open(db, sql, params);
    for (; !rs.eof(); rs.moveNext()) out.append(rs.text(name));
    return out;
}

// Runs a call that is expected to fail and turns its DbError into a value that EXPECT_EQ can
// compare. Exceptions of other types are not caught and end the test as a failure.
DbErrorKind kindOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const DbError& e) {
        return e.kind();
    }
    return DbErrorKind::General;  // not thrown: no kind a test expects
}

}  // namespace

TEST_P(BackendTest, CatalogueReportsSizesDateTypesAndMatchesNamesWithoutCase) {
    const QString table = uniqueName(QStringLiteral("Catalogue"));
    db().createTable(table, requestColumns(true));
    // The fixture's names are in mixed case, so the upper-case and the lower-case form both differ
    // from what is stored. The assertion comes first because the next line dereferences the
    // result, which has to be the stored spelling and not the one asked for.
    ASSERT_TRUE(db().findTable(table.toUpper()));
    EXPECT_EQ(*db().findTable(table.toLower()), table);
    const auto sheet = db().findColumn(table.toLower(), QStringLiteral("sheetno"));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->name, QStringLiteral("SheetNo"));
    EXPECT_EQ(sheet->type, adotype::kVarWChar);
    EXPECT_EQ(sheet->definedSize, 5);
    EXPECT_EQ(db().findColumn(table, QStringLiteral("PUB_DATE"))->type, adotype::kDate);
    EXPECT_EQ(db().findColumn(table, QStringLiteral("COMMENT"))->type, adotype::kLongVarWChar);
    EXPECT_TRUE(db().findColumn(table, QStringLiteral("ID"))->autoIncrement);
    EXPECT_FALSE(db().findColumn(table, QStringLiteral("NOSUCH")));
    // SQLite keeps tables of its own under this prefix, such as sqlite_sequence once a table uses
    // AUTOINCREMENT. They must not appear among the user's tables.
    for (const QString& t : db().tables())
        EXPECT_FALSE(t.startsWith(QLatin1String("sqlite_"))) << t.toStdString();

    // The table has no rows, so sizes and types have to come from the description of the result
    // and not from a value that was read.
    RecordSet rs;
    rs.open(db(), QStringLiteral("SELECT * FROM [%1]").arg(table.toUpper()));
    EXPECT_TRUE(rs.eof());
    EXPECT_EQ(rs.definedSize(QStringLiteral("DWGNO")), 20);
    EXPECT_EQ(rs.type(QStringLiteral("pub_date")), adotype::kDate);
}

TEST_P(BackendTest, ValuesRoundTripWithBooleansDatesAndNulls) {
    const QString table = uniqueName(QStringLiteral("Values"));
    db().createTable(table, requestColumns(true));
    // A leap day with 250 milliseconds. Dates are kept to the second, so the value is expected
    // back as 13:45:07 without the fraction.
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 45, 7, 250));
    {
        RecordSet rs;
        rs.openTable(db(), table);
        rs.addNew();
        rs.setValue(QStringLiteral("dwgno"), QStringLiteral("AB-1"));
        rs.setValue(QStringLiteral("FAILED"), true);
        rs.setValue(QStringLiteral("PUB_DATE"), when);
        rs.update();
        // update() leaves the set on the row it has just added, which is why the generated key can
        // be read without a second query. The same set then takes another addNew().
        EXPECT_EQ(rs.value(QStringLiteral("ID")).toInt(), 1)
            << "the new row's key is readable at once";
        rs.addNew();
        rs.setValue(QStringLiteral("DWGNO"), QStringLiteral("AB-2"));
        rs.setValue(QStringLiteral("FAILED"), false);
        // Here the date is given as text. The query at the end compares it with a bound QDateTime,
        // so it must have been stored as a date that sorts before 2024-01-01.
        rs.setValue(QStringLiteral("PUB_DATE"), QStringLiteral("2023-12-30 00:00:00"));
        rs.update();
        EXPECT_EQ(rs.value(QStringLiteral("ID")).toInt(), 2);
    }
    RecordSet rs;
    // True is -1, as in Access. The row was stored from a C++ true, so both the condition and the
    // value read back have to use -1 on either backend, whatever the database itself keeps.
    rs.open(db(), QStringLiteral("SELECT * FROM [%1] WHERE [FAILED] = -1").arg(table));
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.text(QStringLiteral("DWGNO")), QStringLiteral("AB-1"));
    EXPECT_EQ(rs.value(QStringLiteral("FAILED")).toInt(), -1);
    EXPECT_EQ(rs.value(QStringLiteral("PUB_DATE")).toDateTime(),
              QDateTime(when.date(), QTime(13, 45, 7)));
    EXPECT_EQ(rs.text(QStringLiteral("PUB_DATE")), QStringLiteral("2024-02-29 13:45:07"));
    // A field that was never set is null, and isNull() is the way to tell: text() gives the same
    // empty string for a null as for an empty text.
    EXPECT_TRUE(rs.isNull(QStringLiteral("SHEETNO")));
    EXPECT_EQ(rs.text(QStringLiteral("SHEETNO")), QString());
    EXPECT_EQ(rs.text(QStringLiteral("COMMENT")), QString());
    rs.moveNext();
    EXPECT_TRUE(rs.eof());
    // A Boolean and a date bound as parameters. AB-2 has false and 2023-12-30 and matches; AB-1
    // fails both conditions, with true and 2024-02-29.
    EXPECT_EQ(
        column(db(),
               QStringLiteral("SELECT [DWGNO] FROM [%1] WHERE [FAILED] = ? AND [PUB_DATE] < ?")
                   .arg(table),
               QStringLiteral("DWGNO"), {false, QDateTime(QDate(2024, 1, 1), QTime(0, 0))}),
        QStringList{QStringLiteral("AB-2")});
}

TEST_P(BackendTest, ValuesThatCarrySqlAreStoredAndFoundAsPlainText) {
    const QString table = uniqueName(QStringLiteral("Inject"));
    db().createTable(table, requestColumns(false));
    // Values that would change the statement if they were pasted into it: quotes, a closing
    // bracket, comment signs and wildcards. DWGNO holds 20 characters, so each is cut to that
    // length. The second keeps its quote, the whole "DROP TABLE " and the first five characters of
    // the table name.
    const QStringList hostile = {
        QStringLiteral("O'Brien"),
        QStringLiteral("x'; DROP TABLE %1; --").arg(table),
        QStringLiteral("a\" OR \"1\"=\"1"),
        QStringLiteral("] OR 1=1 --"),
        QStringLiteral("%_*?"),
    };
    for (const QString& v : hostile) appendRequest(db(), table, v.left(20), QStringLiteral("1"));
    // A row that none of the searches may return. If part of a value worked as a condition, such
    // as OR 1=1, this row would turn up and the list would no longer hold exactly one entry.
    appendRequest(db(), table, QStringLiteral("other"), QStringLiteral("1"));
    for (const QString& v : hostile) {
        const QStringList found =
            column(db(), QStringLiteral("SELECT * FROM [%1] WHERE [DWGNO] = ?").arg(table),
                   QStringLiteral("DWGNO"), {v.left(20)});
        EXPECT_EQ(found, QStringList{v.left(20)}) << v.toStdString();
    }
    // "DELETE * FROM" and bracketed names are Access spelling. PostgreSQL parses neither and
    // SQLite does not know the star, so execute() has to translate the statement. It returns the
    // number of rows removed: one of the six, which leaves the five counted below.
    EXPECT_EQ(db().execute(QStringLiteral("DELETE * FROM [%1] WHERE [DWGNO] = ?").arg(table),
                           {hostile[1].left(20)}),
              1);
    EXPECT_TRUE(db().findTable(table));
    EXPECT_EQ(column(db(), QStringLiteral("SELECT * FROM [%1]").arg(table), QStringLiteral("DWGNO"))
                  .size(),
              5);
}

TEST_P(BackendTest, NamesThatAreNotPlainIdentifiersAreRefused) {
    const QString table = uniqueName(QStringLiteral("Names"));
    db().createTable(table, requestColumns(false));
    // Each name breaks the rule for plain identifiers in its own way, for example by a closing
    // bracket, a quote, a dot or a digit in front. Names cannot be bound as parameters, so this
    // check is what keeps them from becoming SQL.
    const QStringList bad = {QStringLiteral("x]; DROP TABLE y"),
                             QStringLiteral("a\"b"),
                             QStringLiteral("t.c"),
                             QStringLiteral(""),
                             QStringLiteral("1abc"),
                             QStringLiteral("a;b")};
    for (const QString& name : bad) {
        EXPECT_EQ(kindOf([&] { sqlIdent(name); }), DbErrorKind::BadIdentifier)
            << name.toStdString();
        // The same refusal has to come from the calls that build statements out of a name, for a
        // new column as well as for a table to open, and not just from sqlIdent() itself.
        EXPECT_EQ(kindOf([&] {
                      db().addColumn(table, {name, adotype::kInteger});
                  }),
                  DbErrorKind::BadIdentifier);
        EXPECT_EQ(kindOf([&] {
                      RecordSet rs;
                      rs.openTable(db(), name);
                  }),
                  DbErrorKind::BadIdentifier);
    }
    // A hyphen inside a name is allowed. The result comes back in brackets, ready to be put into a
    // statement.
    EXPECT_EQ(sqlIdent(QStringLiteral("HISTORY-ARCH")), QStringLiteral("[HISTORY-ARCH]"));
    // A name closed early by its bracket and a second statement behind it.
    const QString smuggled = QStringLiteral("SELECT * FROM [%1]; DROP TABLE [%1]").arg(table);
    EXPECT_EQ(kindOf([&] { db().execute(smuggled); }), DbErrorKind::BadStatement);
    // A comment is refused even behind a single, otherwise valid statement. The table must still
    // be there afterwards, which shows that neither text was run.
    EXPECT_EQ(kindOf([&] { db().execute(QStringLiteral("DELETE FROM [%1] -- all").arg(table)); }),
              DbErrorKind::BadStatement);
    EXPECT_TRUE(db().findTable(table));
}

TEST_P(BackendTest, FailuresNameTheirKind) {
    const QString table = uniqueName(QStringLiteral("Fail"));
    db().createTable(table, requestColumns(false));
    appendRequest(db(), table, QStringLiteral("D1"), QStringLiteral("1"));
    // Each database reports a missing table with an error of its own. Callers see one kind for
    // both, for a query that reads as well as for a statement that writes.
    EXPECT_EQ(kindOf([&] {
                  RecordSet rs;
                  rs.open(db(), QStringLiteral("SELECT * FROM [NoSuchTable_x]"));
              }),
              DbErrorKind::TableNotFound);
    EXPECT_EQ(kindOf([&] { db().execute(QStringLiteral("DELETE FROM [NoSuchTable_x]")); }),
              DbErrorKind::TableNotFound);
    // An unknown column inside the statement fails when the set is opened. Further down a valid
    // statement is open and the unknown name is passed to value(); both have to give the same
    // kind.
    EXPECT_EQ(kindOf([&] {
                  RecordSet rs;
                  rs.open(db(), QStringLiteral("SELECT [NOPE] FROM [%1]").arg(table));
              }),
              DbErrorKind::ColumnNotFound);
    RecordSet rs;
    rs.open(db(), QStringLiteral("SELECT * FROM [%1]").arg(table), {}, CursorType::Keyset,
            LockType::Optimistic);
    EXPECT_EQ(kindOf([&] { rs.value(QStringLiteral("NOPE")); }), DbErrorKind::ColumnNotFound);
    EXPECT_EQ(dberr::kItemNotFound, 3265);
    // Too long for SHEETNO (5) and not a date: refused before anything is written.
    EXPECT_EQ(kindOf([&] { rs.setValue(QStringLiteral("SHEETNO"), QStringLiteral("123456")); }),
              DbErrorKind::ValueTooLong);
    EXPECT_EQ(kindOf([&] { rs.setValue(QStringLiteral("PUB_DATE"), QStringLiteral("soon")); }),
              DbErrorKind::TypeMismatch);
    EXPECT_EQ(kindOf([&] { rs.setValue(QStringLiteral("FAILED"), QStringLiteral("maybe")); }),
              DbErrorKind::TypeMismatch);
    // Exactly five characters are the longest text that fits. The three refused values before it
    // must leave nothing behind, so this update still succeeds on the same row.
    rs.setValue(QStringLiteral("SHEETNO"), QStringLiteral("12345"));
    rs.update();
    EXPECT_EQ(
        column(db(), QStringLiteral("SELECT * FROM [%1]").arg(table), QStringLiteral("SHEETNO")),
        QStringList{QStringLiteral("12345")});
    // Opened without a cursor or lock type, a set is read-only and setValue() itself refuses,
    // before any update(). The table has one row, so moveNext() then leaves the set past its end,
    // where reading a field is an error and not an empty text.
    RecordSet readOnly;
    readOnly.open(db(), QStringLiteral("SELECT * FROM [%1]").arg(table));
    EXPECT_EQ(kindOf([&] { readOnly.setValue(QStringLiteral("DWGNO"), QStringLiteral("x")); }),
              DbErrorKind::Unsupported);
    readOnly.moveNext();
    EXPECT_EQ(kindOf([&] { readOnly.text(QStringLiteral("DWGNO")); }), DbErrorKind::NoCurrentRow);
}

// The request walk: rows deleted and updated while the set is walked, over several pages, in
// tables with and without a primary key.

TEST_P(BackendTest, WalkDeletesAndUpdatesOnlyTheCurrentRowAcrossPages) {
    // SQLite finds rows by rowid with or without a key; PostgreSQL by the key or by ctid.
    const QList<bool> variants =
        GetParam() == BackendKind::Sqlite ? QList<bool>{false} : QList<bool>{false, true};
    for (const bool withKey : variants) {
        const QString table = uniqueName(QStringLiteral("Walk"));
        db().createTable(table, requestColumns(withKey));
        // An odd count that spans several pages. The even numbers 0 to 1202 are kept, which makes
        // (1203 + 1) / 2 = 602 rows, the last of them D01202.
        const int rows = 1203;
        db().beginTransaction();  // one commit for the fixture's rows
        {
            RecordSet add;
            add.openTable(db(), table);
            for (int i = 0; i < rows; ++i) {
                // The numbers are padded to five digits so that the order of the texts is the
                // order of the numbers; without this D1202 would sort before D2 and the checks of
                // the first and last row would fail.
                add.addNew();
                add.setValue(QStringLiteral("DWGNO"),
                             QStringLiteral("D%1").arg(i, 5, 10, QLatin1Char('0')));
                add.setValue(QStringLiteral("SHEETNO"),
                             i % 2 ? QStringLiteral("odd") : QStringLiteral("even"));
                add.setValue(QStringLiteral("FAILED"), true);
                add.update();
            }
        }
        db().commit();
        RecordSet rs;
        db().beginTransaction();  // the walk's logic is under test here, not the disk's commits
        // The walk changes the very column its condition tests, and every row it handles stops
        // matching. A set that found its next page by counting matching rows would skip some,
        // which is what the count in seen guards against.
        rs.open(db(), QStringLiteral("SELECT * FROM [%1] WHERE [FAILED] = -1 ").arg(table), {},
                CursorType::Dynamic, LockType::Optimistic);
        ASSERT_EQ(rs.recordCount(), rows);
        int seen = 0;
        for (; !rs.eof(); rs.moveNext()) {
            ++seen;
            if (rs.text(QStringLiteral("SHEETNO")) == QLatin1String("odd")) {
                // A deletion takes effect at once and needs no update(). The loop still calls
                // moveNext() afterwards, so the set has to stay at the place of the deleted row
                // and not slip to the following one.
                rs.deleteCurrent();
            } else {
                rs.setValue(QStringLiteral("FAILED"), false);
                rs.setValue(QStringLiteral("COMMENT"),
                            rs.text(QStringLiteral("DWGNO")) + QStringLiteral(" kept"));
                rs.update();
            }
        }
        rs.close();
        db().commit();
        EXPECT_EQ(seen, rows) << "each row visited once, with key: " << withKey;
        const QStringList left =
            column(db(), QStringLiteral("SELECT * FROM [%1] ORDER BY [DWGNO]").arg(table),
                   QStringLiteral("COMMENT"));
        ASSERT_EQ(left.size(), (rows + 1) / 2);
        EXPECT_EQ(left.first(), QStringLiteral("D00000 kept"));
        EXPECT_EQ(left.last(), QStringLiteral("D01202 kept"));
        EXPECT_TRUE(column(db(),
                           QStringLiteral("SELECT * FROM [%1] WHERE [FAILED] = -1").arg(table),
                           QStringLiteral("DWGNO"))
                        .isEmpty());
    }
}

// A walk that reads ahead writes each row some rows later, through a bookmark, also once the
// page it was read from is gone; then it goes on where it was.
TEST_P(BackendTest, BookmarkedRowsAreWrittenAfterTheWalkHasMovedOn) {
    const QList<bool> variants =
        GetParam() == BackendKind::Sqlite ? QList<bool>{false} : QList<bool>{false, true};
    for (const bool withKey : variants) {
        const QString table = uniqueName(QStringLiteral("Ahead"));
        db().createTable(table, requestColumns(withKey));
        const int rows = 530;  // more than a page
        // How many rows the writing stays behind. When the walk stands on row 40 the queue holds
        // 41 entries and row 0 is written; at row 529 it is row 489. The last 40 rows are written
        // after the walk has ended.
        const int lag = 40;
        db().beginTransaction();
        for (int i = 0; i < rows; ++i)
            appendRequest(db(), table, QStringLiteral("D%1").arg(i, 4, 10, QLatin1Char('0')),
                          i % 2 ? QStringLiteral("odd") : QStringLiteral("even"), true);
        db().commit();
        db().beginTransaction();
        RecordSet rs;
        rs.open(db(), QStringLiteral("SELECT * FROM [%1] WHERE [FAILED] = -1 ").arg(table), {},
                CursorType::Dynamic, LockType::Optimistic);
        // Each bookmark is kept with the drawing number read at the same time, so that writeOldest
        // can check that moveTo() lands on that very row.
        std::deque<std::pair<QString, RecordSet::Bookmark>> behind;
        QStringList walked;
        // Takes the oldest waiting row, moves to it, deletes or changes it, and goes back to where
        // the walk was. The order matters: until returnToWalk() is called, the set stands on the
        // bookmarked row and moveNext() would not continue the walk.
        const auto writeOldest = [&] {
            const auto [dwg, row] = behind.front();
            behind.pop_front();
            rs.moveTo(row);
            EXPECT_EQ(rs.text(QStringLiteral("DWGNO")), dwg);
            if (rs.text(QStringLiteral("SHEETNO")) == QLatin1String("odd")) {
                rs.deleteCurrent();
            } else {
                // No update() follows these two values. They have to be written when the set
                // leaves the row, and the check of the kept comments at the end depends on it.
                rs.setValue(QStringLiteral("COMMENT"), dwg + QStringLiteral(" kept"));
                rs.setValue(QStringLiteral("FAILED"), false);
            }
            rs.returnToWalk();
        };
        for (; !rs.eof(); rs.moveNext()) {
            walked << rs.text(QStringLiteral("DWGNO"));
            behind.emplace_back(walked.last(), rs.bookmark());
            if (behind.size() > std::size_t(lag)) writeOldest();
            // Back on the walk's own row.
            EXPECT_EQ(rs.text(QStringLiteral("DWGNO")), walked.last());
        }
        while (!behind.empty()) writeOldest();
        // The remaining rows were written with the walk already at its end, so each return has to
        // restore that end and not leave the set on a row.
        EXPECT_TRUE(rs.eof());
        rs.close();
        db().commit();
        EXPECT_EQ(walked.size(), rows) << "each row visited once, with key: " << withKey;
        const QStringList left =
            column(db(), QStringLiteral("SELECT * FROM [%1] ORDER BY [DWGNO]").arg(table),
                   QStringLiteral("COMMENT"));
        // Of 530 rows the 265 with even numbers are kept, the last being D0528.
        ASSERT_EQ(left.size(), rows / 2);
        EXPECT_EQ(left.first(), QStringLiteral("D0000 kept"));
        EXPECT_EQ(left.last(), QStringLiteral("D0528 kept"));
        EXPECT_TRUE(column(db(),
                           QStringLiteral("SELECT * FROM [%1] WHERE [FAILED] = -1").arg(table),
                           QStringLiteral("DWGNO"))
                        .isEmpty());
    }
}

// A walk reads its rows in pages; another program may change or remove rows of the page
// before the walk reaches them. Reading the current row again tells which: a row that is gone
// (or no longer matches the query) has no values, a changed one shows its new values, and the
// walk still visits every row once.
TEST_P(BackendTest, ResyncSeesRowsAnotherConnectionChangedOrRemoved) {
    const bool server = GetParam() == BackendKind::Odbc;
    const QList<bool> variants = server ? QList<bool>{true, false} : QList<bool>{false};
    for (const bool withKey : variants) {
        const QString table = uniqueName(QStringLiteral("Resync"));
        db().createTable(table, requestColumns(withKey));
        for (const char* dwg : {"R1", "R2", "R3", "R4", "R5"})
            appendRequest(db(), table, QLatin1String(dwg), QStringLiteral("1"), true);
        RecordSet rs;
        // The set must be open before the other connection writes, so that it holds the old values
        // of the rows. No transaction is open on either side, so each change below is committed as
        // soon as it is made.
        rs.open(db(), QStringLiteral("SELECT * FROM [%1] WHERE [FAILED] = -1").arg(table), {},
                CursorType::Dynamic, LockType::Optimistic);
        Connection other(specFor(GetParam(), dir_));
        other.open();
        const QString change = QStringLiteral(
                                   "UPDATE [%1] SET [COMMENT] = ?, [FAILED] = ? "
                                   "WHERE [DWGNO] = ?")
                                   .arg(table);
        other.execute(QStringLiteral("DELETE FROM [%1] WHERE [DWGNO] = 'R2'").arg(table));
        other.execute(change, {QStringLiteral("marked"), true, QStringLiteral("R3")});
        // R4 still exists after this, but with FAILED false it no longer meets the set's
        // condition, and so it counts as gone just like the deleted R2.
        other.execute(change, {QStringLiteral("done"), false, QStringLiteral("R4")});
        // Written again with the values it had: only a row version can tell.
        other.execute(change, {QVariant(), true, QStringLiteral("R5")});
        other.close();

        // A changed row is found again by its key (or SQLite's rowid); by its physical address
        // it is gone.
        const bool stable = withKey || !server;
        const RowState changed = stable ? RowState::Changed : RowState::Gone;
        // R5 was updated to the same values. PostgreSQL still stores a new version of the row:
        // found by key it counts as changed, while its old physical address no longer leads to it.
        // In SQLite the rowid and the values are the same as before, so nothing shows.
        const RowState rewritten = !stable  ? RowState::Gone
                                   : server ? RowState::Changed
                                            : RowState::Unchanged;
        const struct {
            const char* dwg;
            RowState state;
        } expected[] = {{"R1", RowState::Unchanged},
                        {"R2", RowState::Gone},
                        {"R3", changed},
                        {"R4", RowState::Gone},
                        {"R5", rewritten}};
        for (const auto& e : expected) {
            ASSERT_FALSE(rs.eof()) << e.dwg;
            // Until resync() is called the set shows what it read earlier, even for R2, which has
            // already been deleted.
            ASSERT_EQ(rs.text(QStringLiteral("DWGNO")), QLatin1String(e.dwg));
            const RowState state = rs.resync();
            EXPECT_EQ(state, e.state) << e.dwg << " with key: " << withKey;
            if (state == RowState::Gone) {
                EXPECT_EQ(kindOf([&] { rs.value(QStringLiteral("DWGNO")); }),
                          DbErrorKind::NoCurrentRow)
                    << e.dwg;
            } else if (state == RowState::Changed && QLatin1String(e.dwg) == QLatin1String("R3")) {
                // Just R3 is checked for its text. R5 can be reported as changed too, but its
                // comment was written as null.
                EXPECT_EQ(rs.text(QStringLiteral("COMMENT")), QStringLiteral("marked"));
            }
            rs.moveNext();
        }
        EXPECT_TRUE(rs.eof());
    }
}

// Conditions and orderings of an updatable set name columns in any letter case, as a query
// over the whole table does.
TEST_P(BackendTest, UpdatableSetsMatchColumnNamesWithoutCase) {
    const QString table = uniqueName(QStringLiteral("Cased"));
    // The stored names are in mixed case and the query below writes them in capitals and in small
    // letters. PostgreSQL compares quoted names exactly, so the set has to replace them by the
    // stored spelling in the condition, the ordering and the update.
    db().createTable(table, {{QStringLiteral("Dwgno"), adotype::kVarWChar, 20, true, true},
                             {QStringLiteral("Sheetno"), adotype::kVarWChar, 10},
                             {QStringLiteral("PartNo"), adotype::kVarWChar, 20}});
    db().execute(QStringLiteral("INSERT INTO [%1] ([Dwgno], [Sheetno]) VALUES (?, ?)").arg(table),
                 {QStringLiteral("A-1"), QStringLiteral("1")});
    RecordSet rs;
    rs.open(db(),
            QStringLiteral(
                "SELECT [DWGNO], [SHEETNO], [PARTNO] FROM [%1] WHERE [dwgno]=? AND [SHEETNO]=? "
                "ORDER BY [SHEETNO]")
                .arg(table),
            {QStringLiteral("A-1"), QStringLiteral("1")}, CursorType::Keyset, LockType::Optimistic);
    ASSERT_FALSE(rs.eof());
    rs.setValue(QStringLiteral("PARTNO"), QStringLiteral("PBL=TRUE"));
    rs.update();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT [PartNo] FROM [%1]").arg(table)).toString(),
              QStringLiteral("PBL=TRUE"));
}

TEST_P(BackendTest, OrderedSetsMoveLastAndCountExactly) {
    const QString table = uniqueName(QStringLiteral("Order"));
    db().createTable(table, requestColumns(true));
    // The rows are added in an order that is neither ascending nor descending, so the expected
    // results can only come from the ORDER BY.
    for (const char* d : {"B", "C", "A"})
        appendRequest(db(), table, QLatin1String(d), QStringLiteral("1"));
    for (const LockType lock : {LockType::ReadOnly, LockType::Optimistic}) {
        RecordSet rs;
        rs.open(db(), QStringLiteral("SELECT * FROM [%1] ORDER BY [DWGNO] DESC").arg(table), {},
                CursorType::Static, lock);
        EXPECT_EQ(rs.recordCount(), 3);
        EXPECT_EQ(rs.text(QStringLiteral("DWGNO")), QStringLiteral("C"));
        rs.moveLast();
        EXPECT_EQ(rs.text(QStringLiteral("DWGNO")), QStringLiteral("A"));
        rs.moveNext();
        EXPECT_TRUE(rs.eof());
    }
    RecordSet top;
    // TOP is Access syntax that neither SQLite nor PostgreSQL knows, so it has to be translated.
    // The count must be the limited 2 and not the 3 rows of the table.
    top.open(db(), QStringLiteral("SELECT TOP 2 [DWGNO] FROM [%1] ORDER BY [ID]").arg(table));
    EXPECT_EQ(top.recordCount(), 2);
    RecordSet empty;
    empty.open(db(), QStringLiteral("SELECT * FROM [%1] WHERE [DWGNO] = ?").arg(table),
               {QStringLiteral("none")}, CursorType::Keyset, LockType::Optimistic);
    EXPECT_TRUE(empty.eof());
    EXPECT_EQ(empty.recordCount(), 0);
}

TEST_P(BackendTest, ColumnsAreAddedRenamedAndDroppedKeepingValues) {
    const QString table = uniqueName(QStringLiteral("Schema"));
    db().createTable(table, requestColumns(false));
    appendRequest(db(), table, QStringLiteral("D1"), QStringLiteral("1"));
    db().addColumn(table, {QStringLiteral("WildCard"), adotype::kVarWChar, 5});
    EXPECT_EQ(db().findColumn(table, QStringLiteral("WILDCARD"))->definedSize, 5);
    // The table and the column are both named in another letter case than the stored one. The
    // value D1 must survive under the new name.
    db().renameColumn(table.toUpper(), QStringLiteral("dwgno"), QStringLiteral("DWGNO_Old"));
    EXPECT_FALSE(db().findColumn(table, QStringLiteral("DWGNO")));
    EXPECT_EQ(
        column(db(), QStringLiteral("SELECT * FROM [%1]").arg(table), QStringLiteral("DWGNO_OLD")),
        QStringList{QStringLiteral("D1")});
    db().dropColumn(table, QStringLiteral("DWGNO_OLD"));
    EXPECT_FALSE(db().findColumn(table, QStringLiteral("DWGNO_Old")));
    // Dropping a column that is already gone is an error and does not pass silently.
    EXPECT_EQ(kindOf([&] { db().dropColumn(table, QStringLiteral("DWGNO_OLD")); }),
              DbErrorKind::ColumnNotFound);
}

TEST_P(BackendTest, UpdatableSetsFindTheirColumnsWithoutCaseInConditionsAndOrder) {
    const QString table = uniqueName(QStringLiteral("Conditions"));
    db().createTable(table, requestColumns(true));
    for (const char* sheet : {"2", "1", "3"})
        appendRequest(db(), table, QStringLiteral("D1"), QLatin1String(sheet));
    RecordSet rs;
    rs.open(db(),
            QStringLiteral("SELECT [dwgno], [SHEETNO] FROM [%1] WHERE [Dwgno]=? AND [SHEETNO]<>? "
                           "ORDER BY [sheetno] DESC")
                .arg(table.toUpper()),
            {QStringLiteral("D1"), QStringLiteral("2")}, CursorType::Keyset, LockType::Optimistic);
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.text(QStringLiteral("sheetno")), QStringLiteral("3"));
    // This changes the column the set is sorted by, while the walk stands on the row. The walk
    // must still go on from the old place: after 3 comes 1, because the condition leaves out 2.
    rs.setValue(QStringLiteral("SheetNo"), QStringLiteral("4"));
    rs.update();
    rs.moveNext();
    EXPECT_EQ(rs.text(QStringLiteral("SHEETNO")), QStringLiteral("1"));
    rs.close();
    EXPECT_EQ(column(db(), QStringLiteral("SELECT * FROM [%1] ORDER BY [SheetNo]").arg(table),
                     QStringLiteral("SHEETNO")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")}));
}

TEST_P(BackendTest, IndexesAreMadeOnTheStoredColumnNamesAndCheckLikeTables) {
    const QString table = uniqueName(QStringLiteral("Indexed"));
    db().createTable(table, requestColumns(false));
    const QString index = QStringLiteral("IX_") + table;
    db().createIndex(index, table.toLower(), {QStringLiteral("dwgno"), QStringLiteral("SHEETNO")});
    const bool sqlite = GetParam() == BackendKind::Sqlite;
    // Reads the definition from each database's own catalogue. SQLite keeps the text of the CREATE
    // INDEX statement, brackets included, while PostgreSQL writes the definition anew and quotes
    // names that contain capitals. Both must show the stored spelling and not the one passed in.
    const QString definition =
        db().scalar(sqlite ? QStringLiteral("SELECT sql FROM sqlite_master "
                                            "WHERE type = 'index' AND name = ?")
                           : QStringLiteral("SELECT indexdef FROM pg_indexes "
                                            "WHERE indexname = ?"),
                    {index})
            .toString();
    EXPECT_TRUE(definition.contains(sqlite ? QStringLiteral("[DWGNO], [SheetNo]")
                                           : QStringLiteral("(\"DWGNO\", \"SheetNo\")")))
        << definition.toStdString();
    appendRequest(db(), table, QStringLiteral("D1"), QStringLiteral("1"));
    EXPECT_EQ(
        column(db(),
               QStringLiteral("SELECT * FROM [%1] WHERE [DWGNO]=? AND [SHEETNO]=?").arg(table),
               QStringLiteral("DWGNO"), {QStringLiteral("D1"), QStringLiteral("1")}),
        QStringList{QStringLiteral("D1")});
    EXPECT_EQ(kindOf([&] {
                  db().createIndex(index + QLatin1Char('2'), table, {QStringLiteral("NOSUCH")});
              }),
              DbErrorKind::ColumnNotFound);
    EXPECT_EQ(kindOf([&] {
                  db().createIndex(QStringLiteral("IX;DROP"), table, {QStringLiteral("DWGNO")});
              }),
              DbErrorKind::BadIdentifier);
}

TEST_P(BackendTest, RepeatedStatementsServeEachOpenSetAndFollowSchemaChanges) {
    const QString table = uniqueName(QStringLiteral("Repeat"));
    db().createTable(table, requestColumns(true));
    for (const char* d : {"B", "C", "A"})
        appendRequest(db(), table, QLatin1String(d), QStringLiteral("1"));
    const QString sql = QStringLiteral("SELECT * FROM [%1] ORDER BY [DWGNO]").arg(table);
    // Two sets with the same SQL text are open at once. If they shared one running statement,
    // opening or moving the second would disturb the first, which is still expected on its first
    // row.
    RecordSet first, second;
    first.open(db(), sql);
    second.open(db(), sql);  // the same text while the first is still reading
    second.moveNext();
    EXPECT_EQ(first.text(QStringLiteral("DWGNO")), QStringLiteral("A"));
    EXPECT_EQ(second.text(QStringLiteral("DWGNO")), QStringLiteral("B"));
    first.moveNext();
    first.moveNext();
    EXPECT_EQ(first.text(QStringLiteral("DWGNO")), QStringLiteral("C"));
    first.close();
    second.close();

    // Two updatable walks of one text, interleaved, each change its own current row.
    const QString walk = QStringLiteral("SELECT * FROM [%1] WHERE [SHEETNO]=?").arg(table);
    RecordSet a, b;
    a.open(db(), walk, {QStringLiteral("1")}, CursorType::Keyset, LockType::Optimistic);
    b.open(db(), walk, {QStringLiteral("1")}, CursorType::Keyset, LockType::Optimistic);
    b.moveNext();
    // Both sets hold an unsaved value before either is written, so a mix-up of pending values or
    // of current rows would show in the comments. The third row is touched by neither and keeps
    // its null, read as an empty string.
    a.setValue(QStringLiteral("COMMENT"), QStringLiteral("first"));
    b.setValue(QStringLiteral("COMMENT"), QStringLiteral("second"));
    a.update();
    b.update();
    a.close();
    b.close();
    EXPECT_EQ(column(db(), QStringLiteral("SELECT * FROM [%1] ORDER BY [ID]").arg(table),
                     QStringLiteral("COMMENT")),
              (QStringList{QStringLiteral("first"), QStringLiteral("second"), QString()}));

    // The SQL text used before now has one column more in its result. A statement kept from the
    // earlier runs must be prepared again: otherwise the new field would be missing, or PostgreSQL
    // would refuse the old plan because its result type has changed.
    db().addColumn(table, {QStringLiteral("Extra"), adotype::kVarWChar, 5});
    RecordSet after;
    after.open(db(), sql);
    EXPECT_TRUE(after.hasField(QStringLiteral("EXTRA")));
    EXPECT_EQ(after.text(QStringLiteral("DWGNO")), QStringLiteral("A"));
}

TEST_P(BackendTest, WriteTransactionsKeepOnCommitAndDropOnRollbackAlsoAfterAFailure) {
    const QString table = uniqueName(QStringLiteral("Tx"));
    db().createTable(table, requestColumns(false));
    // Reads through the same connection as the writes, so inside a transaction it also sees rows
    // that are not committed yet.
    auto dwgs = [&] {
        return column(db(), QStringLiteral("SELECT * FROM [%1] ORDER BY [DWGNO]").arg(table),
                      QStringLiteral("DWGNO"));
    };
    const QString insert = QStringLiteral("INSERT INTO [%1] ([DWGNO], [SHEETNO]) VALUES (?, ?)");
    db().beginWriteTransaction();
    db().execute(insert.arg(table), {QStringLiteral("kept"), QStringLiteral("1")});
    db().commit();
    db().beginWriteTransaction();
    db().execute(insert.arg(table), {QStringLiteral("dropped"), QStringLiteral("1")});
    EXPECT_EQ(dwgs(), (QStringList{QStringLiteral("dropped"), QStringLiteral("kept")}))
        << "the transaction's own reads see its writes";
    db().rollback();
    EXPECT_EQ(dwgs(), QStringList{QStringLiteral("kept")});
    // A statement that fails inside the transaction: the rollback still leaves a usable
    // connection in autocommit, whose next write stays.
    db().beginWriteTransaction();
    db().execute(insert.arg(table), {QStringLiteral("lost"), QStringLiteral("1")});
    // PostgreSQL refuses every further statement in a transaction after an error until it is
    // rolled back, so nothing is read between this failure and the rollback.
    EXPECT_EQ(kindOf([&] { db().execute(QStringLiteral("DELETE FROM [NoSuchTable_tx]")); }),
              DbErrorKind::TableNotFound);
    db().rollback();
    db().execute(insert.arg(table), {QStringLiteral("later"), QStringLiteral("1")});
    // Closing and opening again shows what was really committed. If the rollback had left a
    // transaction open, the row "later" would be lost here.
    db().close();
    db().open();
    EXPECT_EQ(dwgs(), (QStringList{QStringLiteral("kept"), QStringLiteral("later")}));
}

TEST_P(BackendTest, ClosingTheConnectionFinishesOpenRecordSets) {
    const QString table = uniqueName(QStringLiteral("Close"));
    db().createTable(table, requestColumns(false));
    for (int i = 0; i < 3; ++i)
        appendRequest(db(), table, QStringLiteral("D%1").arg(i), QStringLiteral("1"));
    // Static because a Qt message handler is a plain function pointer, so the lambda cannot
    // capture a local list. It is cleared because the test runs once for each backend and both
    // runs may share a process.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
            if (type != QtDebugMsg) warnings.append(m);
        });
    // One read-only and one updatable set stay open on purpose while the connection closes under
    // them. Closing has to finish both without a message, and later moves must report Closed
    // instead of using a statement that no longer exists.
    RecordSet reading, changing;
    reading.open(db(), QStringLiteral("SELECT * FROM [%1]").arg(table));
    changing.open(db(), QStringLiteral("SELECT * FROM [%1]").arg(table), {}, CursorType::Keyset,
                  LockType::Optimistic);
    db().close();
    // Qt's handler is put back before the checks, so that the list holds just what was printed
    // while the sets were opened and the connection closed.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(kindOf([&] { reading.moveNext(); }), DbErrorKind::Closed);
    EXPECT_EQ(kindOf([&] { changing.moveNext(); }), DbErrorKind::Closed);
    db().open();
    // 1 is the value ADO uses for an open connection.
    EXPECT_EQ(db().state(), 1);
    EXPECT_EQ(column(db(), QStringLiteral("SELECT * FROM [%1]").arg(table), QStringLiteral("DWGNO"))
                  .size(),
              3);
}

// Runs each TEST_P above once for each backend, and GetParam() returns the kind in use. Several
// tests treat whatever is not SQLite as PostgreSQL, for the key variants and the catalogue query,
// so a further backend needs changes there as well as here.
INSTANTIATE_TEST_SUITE_P(Backends, BackendTest,
                         ::testing::Values(BackendKind::Sqlite, BackendKind::Odbc),
                         vpub::test::backendName);
