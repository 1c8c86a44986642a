// The server backend's client on the ODBC C API beside Qt's ODBC driver (VPUB_ODBC_CLIENT=qt),
// on the same PostgreSQL tables: the same values, Nulls and empty texts, and the same failures
// with the same kinds and texts.
#include <QCoreApplication>
#include <QDateTime>

#include <gtest/gtest.h>

#include "database/connection.h"
#include "database/record_set.h"
#include "support/server_env.h"

using namespace vpub;

namespace {

enum class Client { Own, Qt };

// Opens a connection through the chosen client; the variable is read at the open only.
std::unique_ptr<Connection> openThrough(Client client) {
    const QByteArray previous = qgetenv("VPUB_ODBC_CLIENT");
    // An empty value selects the server backend's own client.
    qputenv("VPUB_ODBC_CLIENT", client == Client::Qt ? "qt" : "");
    ConnectionSpec spec;
    spec.kind = BackendKind::Odbc;
    spec.target = test::testOdbcString();
    auto db = std::make_unique<Connection>(spec);
    try {
        db->open();
    } catch (...) {
        // Restored on failure as well as on success, so that a refused open does not decide the
        // client of later connections in this process.
        qputenv("VPUB_ODBC_CLIENT", previous);
        throw;
    }
    qputenv("VPUB_ODBC_CLIENT", previous);
    return db;
}

// Keeps the Null flag beside the value, so that a Null and an empty text compare as different even
// where both values turn into the same string.
struct Cell {
    bool null = false;
    QVariant value;
    bool operator==(const Cell&) const = default;
};

// GoogleTest prints a cell through this when a comparison fails. The cut at 40 characters keeps
// the text of 20000 out of the test's output.
std::ostream& operator<<(std::ostream& os, const Cell& c) {
    return os << (c.null ? "Null" : c.value.typeName()) << ' '
              << c.value.toString().left(40).toStdString();
}

// Reads the whole result into memory, so that the rows of two connections can be compared cell by
// cell after both queries are done.
QList<QList<Cell>> readAll(Connection& db, const QString& sql) {
    QList<QList<Cell>> rows;
    RecordSet rs;
    rs.open(db, sql);
    for (; !rs.eof(); rs.moveNext()) {
        QList<Cell> row;
        for (const ColumnInfo& c : rs.fields()) row.append({rs.isNull(c.name), rs.value(c.name)});
        rows.append(row);
    }
    return rows;
}

// Two connections to one server share one table, which own_ creates and drops. Without a server
// both pointers stay null; each test has to check own_ before it uses them, as SetUp's return does
// not stop the test body.
class OdbcClients : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::requireServer()) return;
        own_ = openThrough(Client::Own);
        qt_ = openThrough(Client::Qt);
        table_ = QStringLiteral("Clients_%1").arg(QCoreApplication::applicationPid());
        // A run that broke off may have left a table behind, and process IDs are used again.
        if (own_->findTable(table_)) own_->dropTable(table_);
        own_->createTable(table_, {{QStringLiteral("ID"), adotype::kInteger, 0, true, true, true},
                                   {QStringLiteral("Short"), adotype::kVarWChar, 10},
                                   {QStringLiteral("Long"), adotype::kLongVarWChar, 0},
                                   {QStringLiteral("Flag"), adotype::kBoolean, 0},
                                   {QStringLiteral("Count"), adotype::kInteger, 0},
                                   {QStringLiteral("Big"), adotype::kBigInt, 0},
                                   {QStringLiteral("Amount"), adotype::kDouble, 0},
                                   {QStringLiteral("When"), adotype::kDate, 0}});
    }
    void TearDown() override {
        if (!own_) return;
        // Closed first, so that nothing this connection still holds on the table can get in the
        // way of the drop.
        qt_->close();
        own_->refreshCatalogue();
        if (own_->findTable(table_)) own_->dropTable(table_);
        own_->close();
    }
    // ID is left out, so the server numbers the rows; the seven parameters follow the order of the
    // other columns.
    QString insertSql() const {
        return QStringLiteral(
                   "INSERT INTO [%1] ([Short], [Long], [Flag], [Count], [Big], [Amount], [When]) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?)")
            .arg(table_);
    }

    std::unique_ptr<Connection> own_, qt_;
    QString table_;
};

TEST_F(OdbcClients, ValuesNullsAndEmptyTextReadTheSameAsWritten) {
    if (!own_) return;
    // Longer than any bound buffer and than one piece of a piecewise read, with characters of
    // two, three and four bytes in UTF-8 (the last a surrogate pair in UTF-16).
    QString longText;
    // size() counts UTF-16 units and the loop adds whole lines, so the text ends at 20000 units or
    // a little past it.
    for (int i = 0; longText.size() < 20000; ++i)
        longText += QStringLiteral("Zeile %1: äöü € 東京 🙂\r\n").arg(i);
    // Ten characters are eleven UTF-16 units because the last one is a surrogate pair; a length
    // check that counted units would refuse this text for a column of 10.
    const QString fits = QStringLiteral("Zürich 東京🙂");  // ten characters: the column's size
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 45, 7));
    // One row of ordinary values, one of Nulls, and one of empty texts, negative numbers and the
    // zero date of Access. The null QString() must be stored as Null just like an invalid
    // QVariant, while the empty literals must stay empty texts.
    const QList<QVariantList> written{
        {fits, longText, true, 42, qlonglong(50000000000LL), 2.5, when},
        {QString(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {QStringLiteral(""), QStringLiteral(""), false, -7, qlonglong(-1), -0.125,
         QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
    };
    // Written through both clients, read through both: four ways, one result.
    for (Connection* writer : {own_.get(), qt_.get()})
        for (const QVariantList& row : written) writer->execute(insertSql(), row);
    // Ordering by ID gives back the order of writing: rows 0 to 2 come from own_, rows 3 to 5 from
    // qt_, so r % 3 finds the row of written that belongs to r.
    const QString select = QStringLiteral("SELECT * FROM [%1] ORDER BY [ID]").arg(table_);
    const QList<QList<Cell>> ours = readAll(*own_, select);
    const QList<QList<Cell>> theirs = readAll(*qt_, select);
    ASSERT_EQ(ours.size(), 6);
    for (qsizetype r = 0; r < ours.size(); ++r) {
        ASSERT_EQ(ours[r].size(), 8);
        // Starts at 1 because written has no ID; column c of the table is therefore entry c - 1 of
        // the written row.
        for (qsizetype c = 1; c < 8; ++c) {
            EXPECT_EQ(ours[r][c], theirs[r][c]) << "row " << r << " column " << c;
            const QVariant& w = written[r % 3][c - 1];
            const bool nullWritten =
                !w.isValid() || (w.typeId() == QMetaType::QString && w.isNull());
            EXPECT_EQ(ours[r][c].null, nullWritten) << "row " << r << " column " << c;
        }
        // The row of Nulls has no values to compare; its flags were checked in the loop above.
        if (r % 3 == 1) continue;
        const QVariantList& w = written[r % 3];
        EXPECT_EQ(ours[r][1].value.toString(), w[0].toString());
        EXPECT_EQ(ours[r][2].value.toString(), w[1].toString());
        // True is read back as -1, as Access stores it, and not as 1.
        EXPECT_EQ(ours[r][3].value.toInt(), w[2].toBool() ? -1 : 0);
        EXPECT_EQ(ours[r][4].value.toInt(), w[3].toInt());
        EXPECT_EQ(ours[r][5].value.toLongLong(), w[4].toLongLong());
        EXPECT_EQ(ours[r][6].value.toDouble(), w[5].toDouble());
        EXPECT_EQ(ours[r][7].value.toDateTime(), w[6].toDateTime());
    }
    // Text compared as a parameter finds the row whatever its characters.
    EXPECT_EQ(own_->scalar(QStringLiteral("SELECT COUNT(*) FROM [%1] WHERE [Short] = ? AND "
                                          "[Long] = ?")
                               .arg(table_),
                           {fits, longText})
                  .toInt(),
              2);
}

TEST_F(OdbcClients, FailuresHaveTheSameKindAndText) {
    if (!own_) return;
    struct Case {
        const char* sql;
        QVariantList params;
        DbErrorKind kind;
    };
    const QString t = table_;
    // Each statement fails for one reason: "elf Zeichen", for example, has eleven characters and
    // [Short] takes ten.
    const QList<Case> cases{
        {"SELECT * FROM [NoSuchTable_c]", {}, DbErrorKind::TableNotFound},
        {"SELECT [Nope] FROM [%1]", {}, DbErrorKind::ColumnNotFound},
        {"INSERT INTO [%1] ([Short]) VALUES (?)",
         {QStringLiteral("elf Zeichen")},
         DbErrorKind::ValueTooLong},
        {"SELECT * FROM [%1] WHERE [Count] = CAST(? AS INTEGER)",
         {QStringLiteral("many")},
         DbErrorKind::TypeMismatch},
        {"SELEKT 1", {}, DbErrorKind::General},
    };
    for (const Case& c : cases) {
        const QString sql = QString::fromLatin1(c.sql).arg(t);
        // An entry stays empty when its client reports no failure, which the ASSERT after the loop
        // catches before the errors are dereferenced.
        std::optional<DbError> errors[2];
        Connection* both[2] = {own_.get(), qt_.get()};
        for (int i = 0; i < 2; ++i) {
            try {
                RecordSet rs;
                rs.open(*both[i], sql, c.params);
            } catch (const DbError& e) {
                errors[i] = e;
            }
        }
        ASSERT_TRUE(errors[0] && errors[1]) << c.sql;
        EXPECT_EQ(errors[0]->kind(), c.kind) << c.sql;
        EXPECT_EQ(errors[0]->kind(), errors[1]->kind()) << c.sql;
        // No wording is laid down, only that both clients give the same one. Two empty texts would
        // pass as equal, hence the check that follows.
        EXPECT_EQ(errors[0]->description(), errors[1]->description()) << c.sql;
        EXPECT_FALSE(errors[0]->description().isEmpty()) << c.sql;
    }
}

}  // namespace
