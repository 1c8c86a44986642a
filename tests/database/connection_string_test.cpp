// Which server a connection string reaches, which password it is given, and that the
// PostgreSQL driver's own logs are off whatever the site's ODBC files say.
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "database/connection.h"
#include "database/connection_string.h"
#include "database/data_set_connections.h"
#include "database/db_error.h"
#include "support/fake_pg_server.h"
#include "support/temp_dir.h"

using namespace vpub;
using vpub::test::TempDir;

namespace {

// The reference for the table of server comparisons and the data set's own server in the password
// test. UID and BoolsAsChar stand here but not in each string that must match, so login and driver
// options may not count as a difference.
const QString kServer = QStringLiteral(
    "DRIVER={PostgreSQL Unicode};SERVER=db1.example;PORT=5432;DATABASE=plexora;"
    "UID=pxSuper;BoolsAsChar=0");

// ODBCINI names the user's data sources for unixODBC: a test's own file is read instead.
class ScopedOdbcIni {
public:
    // The old value is taken in the initialiser list, before the body overwrites the variable.
    explicit ScopedOdbcIni(const QString& path) : old_(qgetenv("ODBCINI")) {
        qputenv("ODBCINI", QFile::encodeName(path));
    }
    ~ScopedOdbcIni() { qputenv("ODBCINI", old_); }

private:
    QByteArray old_;
};

}  // namespace

TEST(ConnectionString, AttributesWithBracesAndADataSourceAlone) {
    // Within braces a semicolon is plain text and a doubled closing brace stands for one, so
    // {A;B}};C} reads as A;B};C. The piece "odd" has no equals sign and is dropped, which leaves
    // four attributes.
    const QList<OdbcAttribute> a =
        fnOdbcAttributes(QStringLiteral("Driver={A;B}};C}; Server = h ;PWD={x;y};odd;Port=1"));
    ASSERT_EQ(a.size(), 4);
    EXPECT_EQ(a[0].key, QStringLiteral("Driver"));
    EXPECT_EQ(a[0].value, QStringLiteral("A;B};C"));
    EXPECT_EQ(a[1].key, QStringLiteral("Server"));
    // Trimmed here, so the test leaves open whether the parser keeps spaces around a value without
    // braces; around a key they must be gone.
    EXPECT_EQ(a[1].value.trimmed(), QStringLiteral("h"));
    EXPECT_EQ(a[2].value, QStringLiteral("x;y"));
    EXPECT_EQ(a[3].key, QStringLiteral("Port"));
    // Text without any equals sign is taken whole as the name of a data source.
    const QList<OdbcAttribute> dsn = fnOdbcAttributes(QStringLiteral("Plexora North"));
    ASSERT_EQ(dsn.size(), 1);
    EXPECT_EQ(dsn[0].key, QStringLiteral("DSN"));
    EXPECT_EQ(dsn[0].value, QStringLiteral("Plexora North"));
}

TEST(ConnectionString, SameServerDatabase) {
    struct Case {
        const char* other;
        bool same;
    };
    // Letter case, Servername in place of Server, and the login make no difference; driver,
    // server, port and database must all agree. A port left out does not match 5432, although that
    // is PostgreSQL's usual port: nothing is filled in by default.
    const Case cases[] = {
        {"driver={postgresql unicode};server=DB1.EXAMPLE;port=5432;database=plexora", true},
        {"Driver={PostgreSQL Unicode};Servername=db1.example;Port=5432;Database=plexora;"
         "UID=publisher;PWD=x",
         true},
        {"Driver={PostgreSQL Unicode};Server=db2.example;Port=5432;Database=plexora", false},
        {"Driver={PostgreSQL Unicode};Server=db1.example;Port=5433;Database=plexora", false},
        {"Driver={PostgreSQL Unicode};Server=db1.example;Database=plexora", false},
        {"Driver={PostgreSQL Unicode};Server=db1.example;Port=5432;Database=publish", false},
        {"Driver={PostgreSQL ANSI};Server=db1.example;Port=5432;Database=plexora", false},
        {"DSN=plexora", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fnSameServerDatabase(kServer, QLatin1String(c.other)), c.same) << c.other;
    // Data sources are compared by name, whatever the letter case and whether written bare or as
    // DSN=. A Database given on one side only makes them differ, as it could lead to another
    // database than the source's own.
    EXPECT_TRUE(fnSameServerDatabase(QStringLiteral("DSN=North"), QStringLiteral("dsn=north;")));
    EXPECT_TRUE(fnSameServerDatabase(QStringLiteral("North"), QStringLiteral("DSN=North")));
    EXPECT_FALSE(fnSameServerDatabase(QStringLiteral("DSN=North"),
                                      QStringLiteral("DSN=North;Database=other")));
    // The SQL Server form tcp:sql1,1433 has to be split into server sql1 and port 1433 before it
    // can equal the string with a separate Port.
    EXPECT_TRUE(fnSameServerDatabase(QStringLiteral("Driver={FreeTDS};Server=tcp:sql1,1433"),
                                     QStringLiteral("Driver={FreeTDS};Server=SQL1;Port=1433")));
    EXPECT_FALSE(fnSameServerDatabase(QStringLiteral("Driver={FreeTDS}"),
                                      QStringLiteral("Driver={FreeTDS}")))
        << "no server named: nothing to trust";
}

// One object goes through three states, and each step relies on the fields set before it: no
// publish password, then both passwords, then a data set that is a file.
TEST(ConnectionString, DataSetPasswordOnlyForTheDataSetsOwnServer) {
    DataSetConnections c;
    c.DatabaseType = QStringLiteral("ADOSQL");
    c.ProviderString = kServer;
    c.DatabasePassword = QStringLiteral("Opal-7731");
    c.publishPasswordSource = QStringLiteral("PLEXORA_PUBLISH_DB_PASSWORD or /etc/x/file");
    const QString same =
        QStringLiteral("Driver={PostgreSQL Unicode};Server=db1.example;Port=5432;Database=plexora");
    const QString other =
        QStringLiteral("Driver={PostgreSQL Unicode};Server=evil.example;Port=5432;Database=x");
    // The string differs from ProviderString in letter case and has no UID, yet it reaches the
    // same database and so gets DatabasePassword.
    EXPECT_EQ(c.credentialFor(same).password, QStringLiteral("Opal-7731"));
    EXPECT_TRUE(c.credentialFor(same).missing.isEmpty());
    // A foreign server gets no password at all; the missing text has to name the place where the
    // publish password is expected, taken from publishPasswordSource.
    const DataSetConnections::Credential none = c.credentialFor(other);
    EXPECT_TRUE(none.password.isEmpty());
    EXPECT_TRUE(none.missing.contains(QLatin1String("PLEXORA_PUBLISH_DB_PASSWORD or /etc/x/file")))
        << none.missing.toStdString();
    c.PublishDbPassword = QStringLiteral("Quartz-5512");
    EXPECT_EQ(c.credentialFor(other).password, QStringLiteral("Quartz-5512"));
    // Having a publish password must not displace the data set's own password on its own server.
    EXPECT_EQ(c.credentialFor(same).password, QStringLiteral("Opal-7731"));
    // A file data set has no server of its own: every server gets the publish credential.
    c.DatabaseType = QStringLiteral("ADOACCESS");
    // ProviderString and DatabasePassword are still set, so the type alone changes the answer from
    // Opal-7731 to Quartz-5512.
    EXPECT_EQ(c.credentialFor(same).password, QStringLiteral("Quartz-5512"));
}

TEST(ConnectionString, PostgreSqlDriverLogsAreTurnedOff) {
    TempDir dir;
    // Three sources that differ in how the driver is found: by its name, by the path of its
    // library, and one with a different driver that must be left alone. The first also switches
    // the logs on in the file, which the connection string has to override.
    const QString ini = dir.write(
        QStringLiteral("odbc.ini"),
        "[pgsource]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nCommLog=1\nDebug=1\n"
        "[pgpath]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so\n"
        "[tdssource]\nDriver=FreeTDS\nServer=127.0.0.1\n");
    const ScopedOdbcIni odbcIni(ini);
    struct Case {
        const char* in;
        const char* out;
    };
    // Existing CommLog and Debug attributes go, repeated ones and other letter cases too, and both
    // are added at the end as 0; the rest keeps its order and braces. For a DSN the driver is
    // looked up in the file above, and a source not found there leaves the string unchanged.
    const Case cases[] = {
        {"Driver={PostgreSQL Unicode};Server=h;CommLog=1;commlog=1;Debug=1;PWD={a;b}",
         "Driver={PostgreSQL Unicode};Server=h;PWD={a;b};CommLog=0;Debug=0"},
        {"DRIVER={PostgreSQL ANSI};SERVER=h",
         "DRIVER={PostgreSQL ANSI};SERVER=h;CommLog=0;Debug=0"},
        {"Driver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so;Server=h",
         "Driver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so;Server=h;CommLog=0;Debug=0"},
        {"DSN=pgsource;UID=u", "DSN=pgsource;UID=u;CommLog=0;Debug=0"},
        {"DSN=pgpath", "DSN=pgpath;CommLog=0;Debug=0"},
        {"DSN=tdssource;UID=u", "DSN=tdssource;UID=u"},
        {"Driver={FreeTDS};Server=h;Port=1433", "Driver={FreeTDS};Server=h;Port=1433"},
        {"DSN=nosuchsource", "DSN=nosuchsource"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fnWithoutDriverLogs(QLatin1String(c.in)), QLatin1String(c.out)) << c.in;
}

// What the driver writes: with CommLog=1 in the connection string it logs the connection's
// details, the password included, into a file in /tmp that every user may read.
TEST(ConnectionString, DriverWritesNoLogOfAConnection) {
    test::FakePgServer server;
    const QString secret = QStringLiteral("Garnet-4410");
    ConnectionSpec spec;
    spec.kind = BackendKind::Odbc;
    // Both logs are asked for on purpose, so that a log appears unless open() turns them off.
    spec.target = server.connectionString(QStringLiteral("plexora"), QStringLiteral("pxSuper")) +
                  QStringLiteral(";CommLog=1;Debug=1");
    spec.password = secret;
    const QDir tmp(QStringLiteral("/tmp"));
    // /tmp is shared with other programs, so the log files are matched by this process's ID.
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QStringList pattern{QStringLiteral("psqlodbc_*") + pid + QStringLiteral(".log"),
                              QStringLiteral("mylog_*") + pid + QStringLiteral(".log")};
    // A log left by an earlier process with the same ID would otherwise be counted against this
    // connection.
    for (const QString& old : tmp.entryList(pattern, QDir::Files)) QFile::remove(tmp.filePath(old));
    Connection c(spec);
    EXPECT_THROW(c.open(), DbError) << "the fake server refuses every login";
    // Without this check, a connection that failed before the login, for instance because the
    // driver is not installed, would leave no log either and the test would pass without proving
    // anything.
    EXPECT_TRUE(server.passwords().contains(secret)) << "the connection did reach the server";
    const QStringList logs = tmp.entryList(pattern, QDir::Files);
    EXPECT_TRUE(logs.isEmpty()) << logs.join(QLatin1Char(' ')).toStdString();
    // Reached with files only after the check above has failed: EXPECT lets the test go on, so a
    // log that may hold the password is not left behind.
    for (const QString& log : logs) QFile::remove(tmp.filePath(log));
}
