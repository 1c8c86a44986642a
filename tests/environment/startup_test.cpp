// The start-up sequence: the workstation file, the database type, the databases, the small
// workstation files and the server settings.
#include <QDir>
#include <QFile>

#include "database/record_set.h"
#include "environment/database_password.h"
#include "environment/startup_sequence.h"
#include "environment/workstation_files.h"
#include "startup_fixture.h"

using namespace vpub;
using namespace vpub::test;

namespace {

// start() passes the fixture's own env_ and services_, so a test that starts more than once has to
// empty messages_.shown between the runs.
class Startup : public StartupTest {
protected:
    StartupResult start() { return subStartup(env_, services_); }
    // Replaces the file below the folder RURUVUZ points at. No databases are made, so tests that
    // use it see only how the sequence judges the text of the file.
    void writeConfig(const QByteArray& text) {
        dir_.write(QStringLiteral("site/VADIVUD.CFG"), text);
    }
};

}  // namespace

// Nothing is made below `site` beforehand. The sequence therefore writes its default file, reads
// it back, goes on with those values and ends only when it looks for the main database.
TEST_F(Startup, MissingWorkstationFileIsWrittenWithDefaultsAndReadBack) {
    const StartupResult r = start();
    EXPECT_TRUE(r.ended) << "the default data folder holds no databases";
    const QString prog = env_.ProgramPath;
    // Seven lines are expected. The fourth, the product type, is empty, which is why two line ends
    // follow "/Central/data".
    EXPECT_EQ(TempDir::read(site(QStringLiteral("VADIVUD.CFG"))),
              (prog + QStringLiteral("\r\n") + prog + QStringLiteral("/Central\r\n") + prog +
               QStringLiteral("/Central/data\r\n\r\n") + prog +
               QStringLiteral("/TEMP\r\nD:\r\nADO-ACCESS\r\n"))
                  .toUtf8());
    EXPECT_EQ(env_.workstation.LocalPath, prog);
    EXPECT_EQ(env_.workstation.DataPath, prog + QStringLiteral("/Central/data"));
    // The file says ADO-ACCESS, but the state holds the normalised form without the hyphen.
    EXPECT_EQ(env_.workstation.DatabaseType, QStringLiteral("ADOACCESS"));
    ASSERT_EQ(messages_.shown.size(), 1);
    EXPECT_TRUE(messages_.shown[0].text.startsWith(
        QLatin1String("Main DESKTOP2000 Desktop Database Missing")));
}

TEST_F(Startup, UnwritableWorkstationFileEndsWithTheWarning) {
    // A plain file stands where a folder would have to be, so "plain-file/sub" cannot be created
    // whatever rights the test runs with, even as root.
    dir_.write(QStringLiteral("plain-file"), "x");
    system_.set(QStringLiteral("RURUVUZ"), dir_.file(QStringLiteral("plain-file/sub")));
    EXPECT_TRUE(start().ended);
    ASSERT_EQ(messages_.shown.size(), 1);
    EXPECT_EQ(messages_.shown[0].title, QStringLiteral("Warning !!!!"));
    EXPECT_EQ(messages_.shown[0].text, QStringLiteral("Configuration File ") +
                                           dir_.file(QStringLiteral("plain-file/sub/VADIVUD.CFG")) +
                                           QStringLiteral(" Missing\r\n"));
    EXPECT_EQ(messages_.shown[0].icon, MsgIcon::Exclamation);
}

TEST_F(Startup, OnlyAdoDataSetsAreAccepted) {
    struct Case {
        const char* file;
        bool adoMessage;
    };
    // Four values are enough for the file to be read. The type is then judged by itself, and an
    // empty, lower-case or plain ACCESS type ends the start with the same message.
    const Case cases[] = {
        {"/l\r\n/c\r\n/d\r\nPX\r\n", true},                            // four values: type empty
        {"/l\r\n/c\r\n/d\r\nPX\r\n/t\r\nD:\r\nado-access\r\n", true},  // letter case counts
        {"/l\r\n/c\r\n/d\r\nPX\r\n/t\r\nD:\r\nACCESS\r\n", true},
        {"/l\r\n/c\r\n/d\r\n", false},  // fewer than four values: ends without a word
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The cases share one fixture. Without this the message of an earlier case would be
        // counted again and the size check would fail.
        messages_.shown.clear();
        writeConfig(c.file);
        EXPECT_TRUE(start().ended);
        if (!c.adoMessage) {
            EXPECT_TRUE(messages_.shown.isEmpty());
            continue;
        }
        ASSERT_EQ(messages_.shown.size(), 1);
        EXPECT_EQ(messages_.shown[0].title, QStringLiteral("Plexora Publisher"));
        EXPECT_EQ(messages_.shown[0].text,
                  QStringLiteral("This version only supports ADO Connections\r\nSet your "
                                 "Database and Provider in Local Configuration"));
        EXPECT_EQ(messages_.shown[0].icon, MsgIcon::Critical);
    }
}

TEST_F(Startup, AccessDataSetStartsAndLoadsEverything) {
    const CreatedDataSet d = makeSite();
    {
        // The settings are changed through a separate connection before the start, and the inner
        // block ends that connection before the sequence opens the same database.
        Connection main;
        ConnectionSpec spec;
        spec.target = site(QStringLiteral("data/KORDB.MDB"));
        main.open(spec);
        // -1 is how Access stores True, so WORKFLOW must arrive as true. RealNames is left alone
        // and must arrive as false.
        main.execute(
            QStringLiteral("UPDATE [SERVERSETTINGS] SET [WORKFLOW] = -1, [MailPrefix] = ?"),
            {QStringLiteral("M-")});
    }
    // The values stand in the order left, width, top, height, so 60000 is the width. One refused
    // value discards the whole layout, including the other three.
    dir_.write(QStringLiteral("site/local/SCREEN.DAT"), "100,60000,50,9000\r\n");
    const StartupResult r = start();
    ASSERT_FALSE(r.ended) << r.reason.toStdString()
                          << messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages_.shown.isEmpty()) << messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(env_.connections.MainConnection->state(), 1);
    EXPECT_EQ(env_.ProviderString, QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    EXPECT_EQ(env_.Wildcard, QStringLiteral("%"));
    EXPECT_TRUE(env_.serverSettings.WORKFLOW);
    EXPECT_EQ(env_.serverSettings.MailPrefix, QStringLiteral("M-"));
    EXPECT_FALSE(env_.serverSettings.RealNames);
    EXPECT_EQ(reporter_.centralPath(), d.workstation.CentralPath);
    // The file did not exist, so it is created from the first two characters of the central path:
    // "/tmp/x" would give "/t".
    EXPECT_EQ(TempDir::read(site(QStringLiteral("central/TREEDIR.DAT"))),
              d.workstation.CentralPath.left(2).toUtf8() + "\r\n");
    // The default centre is 1024 * 15 / 2 = 7680. Had the file been accepted, it would be 100 +
    // 60000 / 2 = 30100.
    EXPECT_EQ(env_.screenLayout.CentreX, 1024 * 15 / 2) << "a width of 60,000 is refused";
}

TEST_F(Startup, SecondWorkstationFileIsChosenByRorodi) {
    makeSite();
    // After the rename only the file with the suffix exists. The last check proves that the start
    // did not write a default file under the plain name as well.
    QFile::rename(site(QStringLiteral("VADIVUD.CFG")), site(QStringLiteral("VADIVUD2.CFG")));
    system_.set(QStringLiteral("RORODI"), QStringLiteral("2"));
    EXPECT_FALSE(start().ended);
    EXPECT_EQ(env_.workstationConfigPath, site(QStringLiteral("VADIVUD2.CFG")));
    EXPECT_FALSE(QFile::exists(site(QStringLiteral("VADIVUD.CFG"))));
}

TEST_F(Startup, ServerDataSetStartsOnThePostgresServer) {
    if (!requireServer()) return;
    ServerSchema schema;
    // The ODBC text makes the data set in the server's schema. The type then becomes ADOSQL, and
    // the open connection is ServerConnection instead of MainConnection.
    makeSite(schema.odbc());
    const StartupResult r = start();
    ASSERT_FALSE(r.ended) << r.reason.toStdString()
                          << messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(env_.workstation.DatabaseType, QStringLiteral("ADOSQL"));
    EXPECT_EQ(env_.connections.ServerConnection->state(), 1);
    EXPECT_EQ(env_.Wildcard, QStringLiteral("%"));
    EXPECT_FALSE(env_.serverSettings.WORKFLOW);
    EXPECT_TRUE(messages_.shown.isEmpty()) << messageTexts().join(QLatin1Char('|')).toStdString();
}

// The steps build on each other: no source, then the file, then the variable on top of the file,
// then the file with a mode that rules it out.
TEST_F(Startup, DatabasePasswordComesFromTheEnvironmentOrAPrivateFile) {
    const QString cfg = site(QStringLiteral("VADIVUD.CFG"));
    EXPECT_TRUE(loadDatabasePassword(system_, cfg).password.isEmpty());
    const QString file =
        dir_.write(QStringLiteral("site/plexora-db-password"), "483920\nignored\n");
    // The mode is set explicitly because the one a new file gets depends on the umask, and a file
    // that others may read would be ignored.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(loadDatabasePassword(system_, cfg).password, QStringLiteral("483920"));
    system_.set(QStringLiteral("PLEXORA_DB_PASSWORD"), QStringLiteral("from-env"));
    EXPECT_EQ(loadDatabasePassword(system_, cfg).password, QStringLiteral("from-env"));
    // An empty variable counts as not set, so the next call looks at the file again; the problem
    // it reports shows that it did.
    system_.set(QStringLiteral("PLEXORA_DB_PASSWORD"), QString());

    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    const DatabasePasswordSource open = loadDatabasePassword(system_, cfg);
    EXPECT_TRUE(open.password.isEmpty()) << "a file others may read is not used";
    EXPECT_FALSE(open.problem.isEmpty());

    // The file is still readable by others here. The start must log its name, so that the user can
    // find the cause, but never its content.
    makeSite();
    start();
    EXPECT_TRUE(errorLog().contains(QLatin1String("plexora-db-password")));
    EXPECT_FALSE(errorLog().contains(QLatin1String("483920")));
}
