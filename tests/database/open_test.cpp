// Opening databases: the failures a site meets, the SQLite storage forms, secrets kept out of
// messages.
#include <QFile>
#include <QRegularExpression>

#include "backend_fixture.h"
#include "database/identifiers.h"
#include "database/record_set.h"

using namespace vpub;
using vpub::test::TempDir;

namespace {

// createIfMissing keeps its default here, so a test that wants a new file must set it on the
// returned spec.
ConnectionSpec sqliteFile(const QString& path, int busyMs = 10000) {
    ConnectionSpec s;
    s.kind = BackendKind::Sqlite;
    s.target = path;
    s.busyTimeoutMs = busyMs;
    return s;
}

// Hands back the error of an open that must fail, after checking that the connection went back to
// state 0. If the open succeeds, ADD_FAILURE marks the test failed without stopping it, and the
// General kind returned then fails the caller's comparison too.
DbError openError(const ConnectionSpec& spec) {
    Connection c(spec);
    try {
        c.open();
    } catch (const DbError& e) {
        EXPECT_EQ(c.state(), 0);
        return e;
    }
    ADD_FAILURE() << "opened " << spec.target.toStdString();
    return DbError(DbErrorKind::General, QString());
}

}  // namespace

TEST(SqliteOpen, MissingNonDatabaseAndLockedFilesFailWithTheirKind) {
    TempDir dir;
    const QString missing = dir.file(QStringLiteral("KORDB.MDB"));
    EXPECT_EQ(openError(sqliteFile(missing)).kind(), DbErrorKind::CannotOpen);
    EXPECT_FALSE(QFile::exists(missing)) << "a failed open must not leave an empty database behind";
    // A directory exists but can't be opened as a file, and counts as CannotOpen too.
    EXPECT_EQ(openError(sqliteFile(dir.path())).kind(), DbErrorKind::CannotOpen);

    // The file can be opened and read, but its 4096 bytes of 'x' carry no SQLite header, which
    // sets NotADatabase apart from CannotOpen.
    const QString text = dir.write(QStringLiteral("ARCHDB.MDB"), QByteArray(4096, 'x'));
    const DbError notDb = openError(sqliteFile(text));
    EXPECT_EQ(notDb.kind(), DbErrorKind::NotADatabase);
    EXPECT_TRUE(notDb.description().contains(text));

    ConnectionSpec made = sqliteFile(dir.file(QStringLiteral("SCANDB.MDB")));
    made.createIfMissing = true;
    Connection holder(made);
    holder.open();
    holder.createTable(QStringLiteral("T"), {{QStringLiteral("A"), adotype::kInteger}});
    // The exclusive lock is held while another connection opens. The 50 ms busy timeout makes that
    // open give up soon, where the default of sqliteFile would wait up to ten seconds.
    holder.execute(QStringLiteral("BEGIN EXCLUSIVE"));
    EXPECT_EQ(openError(sqliteFile(made.target, 50)).kind(), DbErrorKind::Locked);
    holder.execute(QStringLiteral("COMMIT"));
    Connection second(sqliteFile(made.target, 50));
    second.open();
    EXPECT_EQ(second.execute(QStringLiteral("INSERT INTO [T] ([A]) VALUES (?)"), {7}), 1);
    EXPECT_EQ(holder.scalar(QStringLiteral("SELECT [A] FROM [t]")).toInt(), 7)
        << "two connections to one file";
}

TEST(SqliteOpen, DateTimesAndBooleansAreStoredInTheirFixedForms) {
    TempDir dir;
    ConnectionSpec spec = sqliteFile(dir.file(QStringLiteral("d.db")));
    spec.createIfMissing = true;
    Connection db(spec);
    db.open();
    db.createTable(QStringLiteral("LOGEXPORT"), {{QStringLiteral("dEventDate"), adotype::kDate},
                                                 {QStringLiteral("B"), adotype::kBoolean}});
    db.execute(QStringLiteral("INSERT INTO [LOGEXPORT] VALUES (?, ?)"),
               {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), true});
    // Appending '' makes the result a plain text expression, so the comparison sees the stored
    // characters and not a value converted by the column's date type.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT [dEventDate] || '' FROM [LOGEXPORT]")).toString(),
              QStringLiteral("1899-12-30 00:00:00"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT [B] FROM [LOGEXPORT]")).toInt(), -1);
    // Both sides must have the same text form for this to work: "1899-12-30 00:00:00" sorts before
    // "1900-01-01 00:00:00", so the one row counts.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM [LOGEXPORT] WHERE [dEventDate] < ?"),
                        {QDateTime(QDate(1900, 1, 1), QTime(0, 0))})
                  .toInt(),
              1)
        << "text comparison of stored and bound date-times";
}

TEST(ServerOpen, FailedOpenReportsWithoutThePassword) {
    if (!vpub::test::requireServer()) return;
    QString target = vpub::test::testOdbcString();
    // Port 1 makes the connection fail, and the password is swapped for a known marker that can be
    // searched for in the messages.
    target.replace(QRegularExpression(QStringLiteral("PORT=\\d+")), QStringLiteral("PORT=1"));
    target.replace(QRegularExpression(QStringLiteral("PWD=[^;]*")),
                   QStringLiteral("PWD=Sesame-4711"));
    ConnectionSpec spec;
    spec.kind = BackendKind::Odbc;
    spec.target = target;
    const DbError e = openError(spec);
    EXPECT_EQ(e.kind(), DbErrorKind::CannotOpen);
    EXPECT_FALSE(e.description().isEmpty());
    // The password could also come back through the driver's own errors, so their numbers and
    // texts are searched along with the description.
    QString all = e.description();
    for (const ProviderError& p : e.providerErrors()) all += p.number + p.description;
    EXPECT_FALSE(all.contains(QLatin1String("Sesame-4711"))) << all.toStdString();
    EXPECT_FALSE(spec.displayName().contains(QLatin1String("Sesame-4711")));
}

TEST(Secrets, ConnectionStringsAreMaskedForDisplay) {
    // The second case has a braced value in which a semicolon doesn't end the value and }} stands
    // for one brace, so {a;b}}c} is masked as a whole. The key's lower case and the spaces round
    // the equals sign stay.
    const std::pair<const char*, const char*> cases[] = {
        {"DSN=x;UID=a;PWD=abc;", "DSN=x;UID=a;PWD=****;"},
        {"Driver={X};pwd = {a;b}}c};Server=s", "Driver={X};pwd = ****;Server=s"},
        {"Password=p;Data Source=d", "Password=****;Data Source=d"},
        {"DSN=plain", "DSN=plain"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(maskConnectionString(QLatin1String(in)), QLatin1String(out)) << in;
    // Here the secret is known and is replaced wherever it stands in free text, with no key in
    // front of it.
    EXPECT_EQ(maskSecret(QStringLiteral("login failed for 123456"), QStringLiteral("123456")),
              QStringLiteral("login failed for ****"));
}
