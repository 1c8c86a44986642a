// The Access import on real Access files, checked against the mdbtools command-line tools
// (row counts, texts, numbers) and against the day numbers the files store (dates).
#include <glib.h>
// clang-format off
#include <mdbtools.h>
// clang-format on

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <chrono>

#include <gtest/gtest.h>

#include "database/column_types.h"
#include "database/connection.h"
#include "siteimport/access_import.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

using namespace vpub;
using vpub::test::TempDir;

namespace {

// One file of each format, .mdb and .accdb, as paths within the test data.
const char* const kSamples[] = {"access/DateTestDatabase.mdb", "access/ASampleDatabase.accdb"};

// Gives an empty string when the tool cannot start, takes over 60 seconds or ends with an error.
// The callers notice this through their counts: mdb-count then reads as 0, and mdb-export yields
// no header row.
QString runTool(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// mdb-export's CSV: fields in double quotes may hold commas, doubled quotes and line breaks.
QList<QStringList> parseCsv(const QString& text) {
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // A doubled quote stands for one: the first is kept and the index skips the second, so
            // "5"" pipe" becomes 5" pipe. This test must come before the one for a closing quote,
            // or the field would end too early.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                // Inside quotes commas, CR and LF belong to the value, so a memo with line breaks
                // stays one field.
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
        } else if (c == u'\n') {
            // The last field of a row has no comma after it, so the line break has to store it
            // before closing the row.
            row << field;
            rows << row;
            row.clear();
            field.clear();
        } else if (c != u'\r') {
            // A CR outside quotes is dropped, so lines may end in LF or CR LF.
            field += c;
        }
    }
    return rows;
}

// The stored day numbers of one date column, read straight from the file's pages.
QList<double> storedDayNumbers(const QString& file, const QString& table, const QString& column) {
    QList<double> out;
    MdbHandle* mdb = mdb_open(QFile::encodeName(file).constData(), MDB_NOFLAGS);
    // A file that does not open gives an empty list, which the caller's comparison with the row
    // count turns into a failure.
    if (!mdb) return out;
    mdb_read_catalog(mdb, MDB_TABLE);
    // The lookup takes a writable char pointer, so the name needs a buffer of its own.
    QByteArray name = table.toUtf8();
    MdbTableDef* def = mdb_read_table_by_name(mdb, name.data(), MDB_TABLE);
    mdb_read_columns(def);
    int target = -1;
    // Sized once before binding, because the table definition keeps pointers to these elements
    // while rows are fetched; growing the vector later would leave them dangling.
    std::vector<int> lengths(def->num_cols);
    for (unsigned c = 0; c < def->num_cols; ++c) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, c));
        if (QString::fromUtf8(col->name) == column) target = int(c);
        // Column numbers start at 1 here but at 0 in the array. No value buffer is bound, as the
        // bytes are read directly below.
        mdb_bind_column(def, int(c) + 1, nullptr, &lengths[c]);
    }
    auto* col = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, target));
    // Each fetch puts the row's page in pg_buf and sets cur_value_start to the value's offset
    // there, so the number must be taken before the next fetch. Reading it as a raw double avoids
    // any date conversion by the library.
    mdb_rewind_table(def);
    while (mdb_fetch_row(def)) out << mdb_get_double(mdb->pg_buf, col->cur_value_start);
    mdb_free_tabledef(def);
    mdb_close(mdb);
    return out;
}

// A day number as a calendar date-time, worked out with the standard calendar.
QString calendarText(double day) {
    using namespace std::chrono;
    // Truncation goes towards zero, so the fraction counts forward from midnight for negative days
    // too: -1.25 is day -1, 29 December 1899, at 06:00.
    const double whole = std::trunc(day);
    const auto seconds = std::llround(std::fabs(day - whole) * 86400.0);
    const sys_days date = sys_days{year{1899} / December / 30} + days{qint64(whole)};
    // Rounding can give a full 86400 seconds. For 0.9999999 the division then adds one day and the
    // remainder below leaves 00:00:00.
    const year_month_day ymd{date + days{seconds / 86400}};
    const auto s = seconds % 86400;
    return QString::asprintf("%04d-%02u-%02u %02lld:%02lld:%02lld", int(ymd.year()),
                             unsigned(ymd.month()), unsigned(ymd.day()), s / 3600, s / 60 % 60,
                             s % 60);
}

// Members are initialised in the order they are declared, so dir has to stand before target, whose
// path is made from it. No file exists at target yet.
struct Imported {
    TempDir dir;
    QString source;
    QString target = dir.file(QStringLiteral("imported.db"));
    AccessImport result;
};

// The SQLite file's rows of a table, in the order they were written.
QList<QVariantList> sqliteRows(const QString& file, const QString& table, int columns) {
    QList<QVariantList> rows;
    {
        // The inner block destroys the query and the database object before removeDatabase, which
        // Qt requires; the connection name can then be used again for the next table.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(file);
        db.open();
        QSqlQuery q(db);
        // replace changes the string in place, so it works on a copy of the table name.
        QString quoted = table;
        // Quoting allows names with blanks, and a quote within a name is doubled. The rowid order
        // lets row r be compared with row r of the export.
        q.exec(QLatin1String("SELECT * FROM \"") +
               quoted.replace(QLatin1Char('"'), QLatin1String("\"\"")) +
               QLatin1String("\" ORDER BY rowid"));
        while (q.next()) {
            QVariantList row;
            for (int c = 0; c < columns; ++c) row << q.value(c);
            rows << row;
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return rows;
}

ConnectionSpec sqliteSpec(const QString& file) {
    ConnectionSpec spec;
    spec.target = file;
    return spec;
}

// The types whose values are compared as doubles. DateTime is not among them, because dates are
// checked against their day numbers.
bool isNumber(AccessType t) {
    return t == AccessType::Byte || t == AccessType::Integer || t == AccessType::Long ||
           t == AccessType::Currency || t == AccessType::Single || t == AccessType::Double ||
           t == AccessType::Decimal;
}

}  // namespace

TEST(AccessImport, EveryTableComesOverAsTheReferenceToolsReadIt) {
    for (const char* sample : kSamples) {
        SCOPED_TRACE(sample);
        Imported i;
        i.source = test::requireTestData(QString::fromLatin1(sample));
        // Without a sample path the test ends here, before importing anything from this sample or
        // a later one.
        if (i.source.isEmpty()) return;
        i.result = importAccessFile(i.source, i.target, false);
        ASSERT_TRUE(i.result.ok()) << i.result.error.toStdString();
        ASSERT_FALSE(i.result.tables.isEmpty());
        // tables and imported run in parallel: entry t of both is about the same table.
        for (qsizetype t = 0; t < i.result.tables.size(); ++t) {
            const AccessTable& table = i.result.tables[t];
            const ImportedTable& done = i.result.imported[t];
            SCOPED_TRACE(table.name.toStdString());
            const qint64 reference =
                runTool(QStringLiteral("mdb-count"), {i.source, table.name}).trimmed().toLongLong();
            // A failed mdb-count also reads as 0. Without this check it would agree with an import
            // that copied no rows.
            EXPECT_GT(reference, 0);
            EXPECT_EQ(done.rowsRead, reference);
            EXPECT_EQ(done.rowsWritten, reference);

            const QList<QStringList> exported =
                parseCsv(runTool(QStringLiteral("mdb-export"), {i.source, table.name}));
            // Stops the test on a wrong count, since the loops below index into this list: data
            // row r is exported[r + 1].
            ASSERT_EQ(exported.size(), reference + 1);  // with the header
            QStringList names;
            for (const AccessColumn& c : table.columns) names << c.name;
            EXPECT_EQ(exported[0], names);
            const QList<QVariantList> rows = sqliteRows(i.target, table.name, int(names.size()));
            ASSERT_EQ(rows.size(), reference);
            for (qsizetype r = 0; r < rows.size(); ++r) {
                for (qsizetype c = 0; c < names.size(); ++c) {
                    const AccessType type = table.columns[c].type;
                    const QString expected = exported[r + 1][c];
                    const QVariant got = rows[r][c];
                    // Texts must agree character for character, line breaks included.
                    if (type == AccessType::Text || type == AccessType::Memo) {
                        EXPECT_EQ(got.toString(), expected)
                            << "row " << r << " " << names[c].toStdString();
                    } else if (isNumber(type)) {
                        // Comparing numbers rather than texts lets "12" equal "12.00", yet allows
                        // no tolerance in the value.
                        EXPECT_EQ(got.toDouble(), expected.toDouble())
                            << "row " << r << " " << names[c].toStdString();
                    }
                }
            }
            // Dates get a pass of their own: the stored text is compared with one worked out from
            // the day number, not with the way mdb-export prints dates.
            for (qsizetype c = 0; c < names.size(); ++c) {
                if (table.columns[c].type != AccessType::DateTime) continue;
                const QList<double> days = storedDayNumbers(i.source, table.name, names[c]);
                // The fetch order must match the rowid order as well, since both lists are indexed
                // by r.
                ASSERT_EQ(days.size(), rows.size());
                for (qsizetype r = 0; r < rows.size(); ++r)
                    EXPECT_EQ(rows[r][c].toString(), calendarText(days[r]))
                        << names[c].toStdString() << " row " << r << " day " << days[r];
            }
        }
    }
}

// The rows of the date sample say which dates they hold: the years must be those.
TEST(AccessImport, DatesBeforeNineteenHundredAndInTheYear9999Survive) {
    Imported i;
    i.source = test::requireTestData(QStringLiteral("access/DateTestDatabase.mdb"));
    if (i.source.isEmpty()) return;
    ASSERT_TRUE(importAccessFile(i.source, i.target, false).ok());
    Connection db;
    db.open(sqliteSpec(i.target));
    // Gives the year of each of the three date columns in the row with this label. Column names
    // cannot be bound, so they are put into the SQL, while the label is a parameter.
    const auto years = [&](const char* label) {
        QStringList out;
        for (const char* column : {"DateTimeCol", "DateCol", "TimeCol"})
            out << db.scalar(QStringLiteral("SELECT [%1] FROM [DateTest] WHERE [LongTextCol] = ?")
                                 .arg(QLatin1String(column)),
                             {QString::fromLatin1(label)})
                       .toDateTime()
                       .toString(QStringLiteral("yyyy"));
        return out;
    };
    // All three columns of this row must give 9999.
    EXPECT_EQ(years("Year 9999"), QStringList(3, QStringLiteral("9999")));
    for (const QString& y : years("Pre-1900 years")) EXPECT_LE(y.toInt(), 1900) << y.toStdString();
    for (const QString& y : years("Pre-1000 years")) EXPECT_LT(y.toInt(), 1000) << y.toStdString();
    // Line breaks in memo and text columns are kept.
    EXPECT_EQ(
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM [DateTest] WHERE [LongTextCol] LIKE ?"),
                  {QStringLiteral("New line\r\nin field")})
            .toInt(),
        1);
}

// The data layer reads the new file's columns as the types they had: names with blanks
// included.
TEST(AccessImport, TheDataLayerReadsTheImportedTypes) {
    Imported i;
    i.source = test::requireTestData(QStringLiteral("access/ASampleDatabase.accdb"));
    if (i.source.isEmpty()) return;
    ASSERT_TRUE(importAccessFile(i.source, i.target, false).ok());
    Connection db;
    db.open(sqliteSpec(i.target));
    // Asked for in small letters although the table is "Asset Items", so the lookup must ignore
    // case.
    ASSERT_TRUE(db.findTable(QStringLiteral("asset items")).has_value());
    // For the two short text columns the size is the declared length, 5 and 40; for dates and
    // numbers it is 8 or 4. Cost is Currency in Access and is read here as a double.
    const struct {
        const char* column;
        int type;
        int size;
    } cases[] = {
        {"Asset No", adotype::kVarWChar, 5}, {"Description", adotype::kVarWChar, 40},
        {"Acquired", adotype::kDate, 8},     {"Cost", adotype::kDouble, 8},
        {"Warranty", adotype::kInteger, 4},  {"Comments", adotype::kLongVarWChar, kLongTextSize},
    };
    for (const auto& c : cases) {
        const auto column = db.findColumn(QStringLiteral("Asset Items"), QLatin1String(c.column));
        ASSERT_TRUE(column.has_value()) << c.column;
        EXPECT_EQ(column->type, c.type) << c.column;
        EXPECT_EQ(column->definedSize, c.size) << c.column;
    }
    // 1995.5 has an exact binary form, so it can be compared without a tolerance.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT [Cost] FROM [Asset Items] WHERE [Asset No] = ?"),
                        {QStringLiteral("30050")})
                  .toDouble(),
              1995.5);
}

TEST(AccessImport, DryRunListsTheTablesAndWritesNothing) {
    Imported i;
    i.source = test::requireTestData(QStringLiteral("access/ASampleDatabase.accdb"));
    if (i.source.isEmpty()) return;
    const AccessImport result = importAccessFile(i.source, i.target, true);
    EXPECT_TRUE(result.ok()) << result.error.toStdString();
    // tables describes the source and is filled even in a dry run; imported lists what was copied
    // and so stays empty.
    EXPECT_TRUE(result.imported.isEmpty());
    ASSERT_EQ(result.tables.size(), 1);
    EXPECT_EQ(result.tables[0].name, QStringLiteral("Asset Items"));
    EXPECT_EQ(result.tables[0].storedRowCount, 65);
    // Hidden entries are listed too, so a leftover temporary file would be noticed as well as a
    // target.
    EXPECT_EQ(QDir(i.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
}

TEST(AccessImport, FilesThatAreNoAccessDatabaseFailAndLeaveNoTarget) {
    TempDir dir;
    QByteArray truncated;
    const QString real = test::requireTestData(QStringLiteral("access/DateTestDatabase.mdb"));
    if (real.isEmpty()) return;
    // The first 1000 bytes begin like a real database and then break off, a different failure from
    // a file of plain text.
    truncated = TempDir::read(real).left(1000);
    const struct {
        const char* name;
        QByteArray bytes;  // empty with write false: not made at all
        bool write;
    } cases[] = {
        {"missing.mdb", {}, false},
        {"empty.mdb", {}, true},
        {"notes.mdb", "This is a text file, not a database.\r\n", true},
        {"cut.mdb", truncated, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sources lie outside "out", so whatever is found there afterwards was made by the import.
        // The missing file only gets a path.
        const QString source =
            c.write ? dir.write(QStringLiteral("in/") + QLatin1String(c.name), c.bytes)
                    : dir.file(QLatin1String(c.name));
        const QString target = dir.file(QStringLiteral("out/target.db"));
        // The folder exists beforehand, so a missing target folder cannot be the reason for the
        // failure.
        QDir().mkpath(dir.file(QStringLiteral("out")));
        const AccessImport result = importAccessFile(source, target, false);
        EXPECT_FALSE(result.ok());
        EXPECT_TRUE(result.error.contains(source)) << result.error.toStdString();
        EXPECT_EQ(QDir(dir.file(QStringLiteral("out")))
                      .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList());
    }
}

TEST(AccessImport, AnExistingTargetIsNeverWrittenOver) {
    Imported i;
    i.source = test::requireTestData(QStringLiteral("access/DateTestDatabase.mdb"));
    if (i.source.isEmpty()) return;
    // This is the file name that Imported gives its target, so the import finds its place taken.
    i.dir.write(QStringLiteral("imported.db"), "keep me");
    const AccessImport result = importAccessFile(i.source, i.target, false);
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.error.contains(QLatin1String("already exists")))
        << result.error.toStdString();
    // Comparing the bytes shows that the file was neither replaced nor emptied.
    EXPECT_EQ(TempDir::read(i.target), QByteArray("keep me"));
}
