// Opening a data set's databases and reaching tables by logical name.
#include <QDir>
#include <QFile>

#include "database/record_set.h"
#include "database/table_access.h"
#include "environment/dataset_schema.h"
#include "environment/open_databases.h"
#include "environment/provider_file.h"
#include "environment/workstation_files.h"
#include "startup_fixture.h"

using namespace vpub;
using namespace vpub::test;

namespace {

// Opens the databases of a freshly made data set and checks which connections exist, which are
// open and what the user is told when one fails. prepare() creates the site on disk and points the
// environment at it without opening anything. A test then removes, damages or replaces files and
// calls open(), whose result says whether the program has to end. After a good start,
// OpenDBTable() turns a logical database name into one of the shared connections. Tests that open
// more than once reset the connections in between where a start succeeded.
class Connections : public StartupTest {
protected:
    CreatedDataSet prepare(const QString& odbc = QString()) {
        const CreatedDataSet d = makeSite(odbc);
        env_.workstation = d.workstation;
        // The environment gets the normalised form of the type, not the spelling recorded in the
        // workstation settings.
        env_.workstation.DatabaseType = normaliseDatabaseType(d.workstation.DatabaseType);
        env_.workstationConfigPath = d.workstationConfig;
        reporter_.setCentralPath(d.workstation.CentralPath);
        return d;
    }
    StartupResult open() { return subOpenDatabases(env_, services_); }
};

}  // namespace

TEST(ServerTableName, SuffixesFollowTheTableGroupAndTheLogicalName) {
    struct Case {
        const char* type;
        const char* db;
        const char* table;
        // When true, the suffix rules apply to a type other than ADOSQL as well. The last two
        // cases differ in this flag alone.
        bool force;
        const char* expected;
    };
    // A table that falls under a rule comes back in upper case, with a suffix where the rule has
    // one: history in ARCH gives HISTORY-ARCH. A table without a rule comes back as written, so
    // Parts in SCAN stays Parts. The ending DB counts: FIELDS in LOGDB becomes FIELDS-LOG, while
    // in LOG it stays FIELDS. PARTSLISTBL becomes PARTS in MAIN but keeps its name in PARTS.
    const Case cases[] = {
        {"ADOSQL", "ARCH", "history", false, "HISTORY-ARCH"},
        {"ADOSQL", "MAIN", "NEWMAIN", false, "NEWMAIN"},
        {"ADOSQL", "KORDB", "PublishRequest", false, "PUBLISHREQUEST"},
        {"ADOSQL", "LOGDB", "FIELDS", false, "FIELDS-LOG"},
        {"ADOSQL", "LOG", "FIELDS", false, "FIELDS"},
        {"ADOSQL", "SCANDB", "Newmain", false, "NEWMAIN-SCAN"},
        {"ADOSQL", "SCAN", "Parts", false, "Parts"},
        {"ADOSQL", "LOGDB", "History", false, "History"},
        {"ADOSQL", "PARTS", "partslistbl", false, "PARTSLISTBL"},
        {"ADOSQL", "PARTS", "fields", false, "fields"},
        {"ADOSQL", "PARTSDB", "parts", false, "PARTS-PARTS"},
        {"ADOSQL", "PARTSDB", "fields", false, "FIELDS-PARTS"},
        {"ADOSQL", "PARTSDB", "newmain", false, "newmain"},
        {"ADOSQL", "VANTIXDB", "fields", false, "FIELDS-VANTIX"},
        {"ADOSQL", "VANTIX", "history", false, "history"},
        {"ADOSQL", "MAIN", "PARTSLISTBL", false, "PARTS"},
        {"ADOSQL", "", "history", false, "history"},
        {"ADOSQL", "DESKTOP", "DATASET2K", false, "DATASET2K"},
        {"ADOACCESS", "ARCH", "history", false, "history"},
        {"ADOACCESS", "ARCH", "history", true, "HISTORY-ARCH"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fnServerTableName(QLatin1String(c.type), QLatin1String(c.db),
                                    QLatin1String(c.table), c.force),
                  QLatin1String(c.expected))
            << c.db << " " << c.table;
}

TEST_F(Connections, AccessDataSetOpensDesktopAndMainAndPreparesTheOthersClosed) {
    prepare();
    ASSERT_FALSE(open().ended) << messageTexts().join(QLatin1Char('\n')).toStdString();
    DataSetConnections& c = env_.connections;
    // State 1 is open and 0 is closed, as in ADO.
    EXPECT_EQ(c.DesktopConnection->state(), 1);
    EXPECT_EQ(c.MainConnection->state(), 1);
    // These four exist from the start but stay closed until a table in one of them is asked for,
    // so the pointer is set while the state is 0.
    for (const auto* other :
         {&c.ArchiveConnection, &c.PartsConnection, &c.LogConnection, &c.ScanConnection}) {
        ASSERT_TRUE(*other);
        EXPECT_EQ((*other)->state(), 0);
    }
    EXPECT_FALSE(c.ServerConnection);

    // The logical name is matched without regard to case, and the call opens the connection
    // itself.
    const DbTableAccess history =
        OpenDBTable(c, QStringLiteral("HISTORY"), QStringLiteral("arch"), services_);
    EXPECT_EQ(history.connection, c.ArchiveConnection.get());
    EXPECT_EQ(history.table, QStringLiteral("HISTORY"));
    // This is the state before the call, which tells the caller that the connection was closed and
    // that the call opened it.
    EXPECT_EQ(history.stateBefore, 0);
    EXPECT_EQ(c.ArchiveConnection->state(), 1);
    CloseDBTable(c, QStringLiteral("ARCH"));
    EXPECT_EQ(c.ArchiveConnection->state(), 0);

    // KORDB and an empty name both lead to the main database. It is already open, so stateBefore
    // is 1, and the table name keeps its spelling in an Access data set.
    for (const char* mainName : {"KORDB", ""}) {
        const DbTableAccess requests =
            OpenDBTable(c, QStringLiteral("PublishRequest"), QLatin1String(mainName), services_);
        EXPECT_EQ(requests.connection, c.MainConnection.get());
        EXPECT_EQ(requests.stateBefore, 1);
        EXPECT_EQ(requests.table, QStringLiteral("PublishRequest"));
    }
    // An unknown name gives a null connection and -1 and shows no message. A known name that fails
    // to open is reported, as the VANTIX test shows.
    const DbTableAccess unknown =
        OpenDBTable(c, QStringLiteral("X"), QStringLiteral("NOSUCHDB"), services_);
    EXPECT_EQ(unknown.connection, nullptr);
    EXPECT_EQ(unknown.stateBefore, -1);
    EXPECT_TRUE(messages_.shown.isEmpty());

    {
        // The inner block ends the lease before the state is checked. rs is declared after scan,
        // so it is destroyed first, while the connection is still open.
        DbTable scan(c, QStringLiteral("NEWMAIN"), QStringLiteral("SCANDB"), services_);
        ASSERT_TRUE(scan.ok());
        RecordSet rs;
        rs.open(scan.connection(), QStringLiteral("SELECT * FROM ") + scan.sqlName());
        EXPECT_TRUE(rs.eof());
    }
    EXPECT_EQ(c.ScanConnection->state(), 0) << "the lease closes what it opened";
}

TEST_F(Connections, VantixHasNoFileSoItsOpenIsReported) {
    prepare();
    ASSERT_FALSE(open().ended);
    const DbTableAccess v = OpenDBTable(env_.connections, QStringLiteral("FIELDS"),
                                        QStringLiteral("VANTIX"), services_);
    EXPECT_EQ(v.connection, nullptr);
    // 0 and not -1: the name is known and its connection was closed, but opening it failed.
    EXPECT_EQ(v.stateBefore, 0);
    ASSERT_EQ(messages_.shown.size(), 1);
    // Only the fixed beginning is compared; the text goes on after the table name.
    EXPECT_TRUE(messages_.shown[0].text.startsWith(
        QLatin1String("OpenDBTable:Unable top open database VANTIX:FIELDS ")));
    EXPECT_EQ(messages_.shown[0].icon, MsgIcon::Critical);
    EXPECT_TRUE(errorLog().contains(QLatin1String("'OpenDBTable'"))) << errorLog().toStdString();
}

TEST_F(Connections, MissingOrBrokenFilesEndWithTheirMessage) {
    struct Case {
        const char* file;  // removed, or replaced by text when `garble`
        bool garble;
        const char* title;
        const char* text;
    };
    // A missing KORDB.MDB is not in this table because it leads to the search for a local data
    // set, tested below. Here that file is only garbled, so it is found but cannot be opened.
    const Case cases[] = {
        {"local/DESKTOP2000.MDB", false, "Plexora Publisher",
         "Main DESKTOP2000 Desktop Database Missing\r\nCheck your Local Configuration"},
        {"data/ARCHDB.MDB", false, "Plexora Publisher",
         "Main ARCHDB Database Missing\r\nCheck your Local Configuration"},
        {"data/KORPART.MDB", false, "Unable to Continue", "Main KORPART Database Missing"},
        {"data/KORLOG.MDB", false, "Unable to Continue", "Main KORLOG Database Missing"},
        {"data/SCANDB.MDB", false, "Plexora Publisher",
         "Main SCAN Database Missing\r\nCheck your Local Configuration"},
        {"data/KORDB.MDB", true, "Plexora Publisher",
         "An error occurred connecting to the main KORDB Database\r\nPlexora Reported 3343\r\n"},
        {"local/DESKTOP2000.MDB", true, "Plexora Publisher",
         "An error occurred connecting to the Desktop DESKTOP2000 Database\r\nPlexora Reported "
         "3343\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Each case starts from a new site, because the case before has removed or overwritten one
        // of its files.
        QFile::remove(site(QStringLiteral("VADIVUD.CFG")));
        QDir(site()).removeRecursively();
        messages_.shown.clear();
        prepare();
        // The file goes in both kinds of case. For a garbled one, 2048 bytes that are no database
        // then take its place.
        QFile::remove(site(QLatin1String(c.file)));
        if (c.garble)
            dir_.write(QStringLiteral("site/") + QLatin1String(c.file), QByteArray(2048, 'z'));
        EXPECT_TRUE(open().ended);
        ASSERT_EQ(messages_.shown.size(), 1);
        EXPECT_EQ(messages_.shown[0].title, QLatin1String(c.title));
        EXPECT_TRUE(messages_.shown[0].text.startsWith(QLatin1String(c.text)))
            << messages_.shown[0].text.toStdString();
        EXPECT_EQ(messages_.shown[0].icon, MsgIcon::Critical);
        // Some connections were opened before the failing one. They are dropped here, before the
        // next pass deletes their files.
        env_.connections.reset();
    }
}

// A read-only desktop database is worked on through a copy in the process's private temporary
// folder, made afresh at every start-up: a file that is already there (left over, or planted
// with a data set row of someone else's) is never used.
TEST_F(Connections, ReadOnlyDesktopIsUsedThroughAFreshCopy) {
    prepare();
    const QString desktop = site(QStringLiteral("local/DESKTOP2000.MDB"));
    // Taking away every write permission is what makes the start-up turn to a copy.
    QFile::setPermissions(desktop, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const QString copy = dir_.file(QStringLiteral("tmp/PxTemp/Desk2000.mdb"));
    ASSERT_FALSE(open().ended) << messageTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(env_.connections.desktopFile, copy);
    // The mask 0x7077 keeps the owner, group and other bits and leaves out 0x0700, Qt's separate
    // bits for the current user. What remains must be the owner's read and write, so group and
    // others have no access to the copy.
    EXPECT_EQ(QFile::permissions(copy) & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
    env_.connections.reset();

    // QFile::copy() does not overwrite, so the old copy has to go first. The log database put in
    // its place is a valid file, so merely opening it would not reveal the mix-up; the search for
    // DATASET2K does.
    QFile::remove(copy);
    QFile::copy(site(QStringLiteral("data/KORLOG.MDB")), copy);
    ASSERT_FALSE(open().ended);
    EXPECT_EQ(env_.connections.desktopFile, copy);
    EXPECT_TRUE(env_.connections.DesktopConnection->findTable(QStringLiteral("DATASET2K")))
        << "the file found there was replaced by a copy of the desktop database";
    env_.connections.reset();

    // Without a private temporary folder the start must end, even though the read-only original is
    // still there.
    env_.privateTempFolder.clear();
    EXPECT_TRUE(open().ended) << "no copy anywhere else";
}

TEST_F(Connections, MissingMainFallsBackToALocalDataSetAndRewritesBothFiles) {
    const CreatedDataSet d = prepare();
    {
        // The block closes this connection before open() uses the same desktop file.
        Connection desktop;
        ConnectionSpec spec;
        spec.target = site(QStringLiteral("local/DESKTOP2000.MDB"));
        desktop.open(spec);
        // The word LOCAL in the name is what marks the entry as a local data set. The data path
        // stands before the central path here, while the workstation file has them the other way
        // round.
        schema::addDataSetEntry(
            desktop,
            {QStringLiteral("My LOCAL set"), QStringLiteral("Local;Provider"),
             QStringLiteral("ADO-ACCESS"), QStringLiteral("/srv/local/data"),
             QStringLiteral("/srv/local/central"), QStringLiteral("/tmp"), QStringLiteral("E:"),
             QStringLiteral("PX"), QStringLiteral("42"), QString(), QString()});
    }
    QFile::remove(site(QStringLiteral("data/KORDB.MDB")));
    // Ended even though a replacement was found: the new settings take effect only after a
    // restart.
    EXPECT_TRUE(open().ended);
    ASSERT_EQ(messages_.shown.size(), 1);
    EXPECT_EQ(messages_.shown[0].text,
              QStringLiteral("The DataSet you were logged into is no longer accessible\r\nso a "
                             "local data set has been "
                             "located\r\nPlexora has now reconfigured to a local Data SetYou will "
                             "now need to restart "
                             "Plexora !"));
    const auto cfg = readWorkstationFile(d.workstationConfig);
    ASSERT_TRUE(cfg);
    // The local path stays as it was; the central path, the data path and the drive come from the
    // entry.
    EXPECT_EQ(cfg->values[0], d.workstation.LocalPath);
    EXPECT_EQ(cfg->values[1], QStringLiteral("/srv/local/central"));
    EXPECT_EQ(cfg->values[2], QStringLiteral("/srv/local/data"));
    EXPECT_EQ(cfg->values[5], QStringLiteral("E:"));
    const ProviderValues p = readProviderFile(d.workstation.LocalPath);
    EXPECT_EQ(p.ProviderString, QStringLiteral("Local;Provider"));
    EXPECT_EQ(p.Wildcard, QStringLiteral("*"));
    // The entry supplies only the first line. The two wildcards and the date format are not among
    // its values and are written along with it.
    EXPECT_EQ(TempDir::read(providerFilePath(d.workstation.LocalPath)),
              QByteArray("Local;Provider\r\n*\r\n#\r\nDD/MM/YYYY\r\n"));
}

TEST_F(Connections, LocalDataSetThatCannotBeWrittenChangesNeitherFileAndSaysSo) {
    const CreatedDataSet d = prepare();
    // Both files are read as raw bytes before anything happens, so even a partial rewrite would
    // show in the comparison.
    const QString providerPath = providerFilePath(d.workstation.LocalPath);
    const QByteArray cfgBefore = TempDir::read(d.workstationConfig);
    const QByteArray providerBefore = TempDir::read(providerPath);
    // Removed once for both passes, since nothing in the loop puts it back.
    QFile::remove(site(QStringLiteral("data/KORDB.MDB")));
    // Each case has one value that one of the two files refuses, while the other file could have
    // been written. Neither may change, so a refusal by either has to hold back both.
    const struct {
        const char* central;
        const char* provider;
    } cases[] = {
        {"/srv/\"local\",central", "Local;Provider"},  // refused by VADIVUD.CFG
        {"/srv/local/central", "Local;\r\nProvider"},  // refused by Provider.Cfg
    };
    for (const auto& c : cases) {
        {
            Connection desktop;
            ConnectionSpec spec;
            spec.target = site(QStringLiteral("local/DESKTOP2000.MDB"));
            desktop.open(spec);
            // Takes out the entry of the previous pass; otherwise the second pass could pick up
            // the first case's values again.
            desktop.execute(QStringLiteral("DELETE FROM [DATASET2K] WHERE [NAME] LIKE '%LOCAL%'"));
            schema::addDataSetEntry(
                desktop,
                {QStringLiteral("My LOCAL set"), QString::fromLatin1(c.provider),
                 QStringLiteral("ADO-ACCESS"), QStringLiteral("/srv/local/data"),
                 QString::fromLatin1(c.central), QStringLiteral("/tmp"), QStringLiteral("E:"),
                 QStringLiteral("PX"), QStringLiteral("42"), QString(), QString()});
        }
        messages_.shown.clear();
        EXPECT_TRUE(open().ended);
        ASSERT_EQ(messages_.shown.size(), 1) << c.central;
        const QString text = messages_.shown[0].text;
        EXPECT_TRUE(text.contains(QStringLiteral("could not be reconfigured")))
            << text.toStdString();
        // The success message must not appear together with the failure.
        EXPECT_FALSE(text.contains(QStringLiteral("has now reconfigured"))) << text.toStdString();
        EXPECT_EQ(TempDir::read(d.workstationConfig), cfgBefore) << c.central;
        EXPECT_EQ(TempDir::read(providerPath), providerBefore) << c.central;
    }
}

TEST_F(Connections, MissingMainWithoutLocalDataSetOffersTheWorkstationProgram) {
    prepare();
    QFile::remove(site(QStringLiteral("data/KORDB.MDB")));
    const QString marker = dir_.file(QStringLiteral("wsconfig-ran"));
    const QString program =
        dir_.write(QStringLiteral("prog/wsconfig"),
                   QStringLiteral("#!/bin/sh\nsleep 0.2\ntouch '%1'\n").arg(marker).toUtf8());
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // With No the program is not started, and the start ends all the same.
    messages_.answers = {MsgAnswer::No};
    EXPECT_TRUE(open().ended);
    ASSERT_EQ(messages_.shown.size(), 1);
    EXPECT_EQ(messages_.shown[0].title, QStringLiteral("Unable to Continue"));
    EXPECT_EQ(messages_.shown[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(
        messages_.shown[0].text,
        QStringLiteral(
            "Main KORDB Database Missing or unable to connect to\r\nThis usually means your local "
            "settings are set incorrectly\r\nCheck your Local Configuration (Y/N) ?"));
    EXPECT_FALSE(QFile::exists(marker));

    messages_.answers = {MsgAnswer::Yes};
    // Ended after Yes too: the start does not go on with whatever the program may have changed.
    EXPECT_TRUE(open().ended);
    EXPECT_TRUE(QFile::exists(marker)) << "run and waited for";

    messages_.shown.clear();
    // Under this program name the start ends without the question or any other message.
    env_.programName = QStringLiteral("zaDevurivuvE8");
    EXPECT_TRUE(open().ended);
    EXPECT_TRUE(messages_.shown.isEmpty());
}

TEST_F(Connections, ServerDataSetUsesOneServerConnectionWithSuffixedTables) {
    // Without a server to connect to, the test stops here and checks nothing further.
    if (!requireServer()) return;
    ServerSchema schema;
    prepare(schema.odbc());
    ASSERT_FALSE(open().ended) << messageTexts().join(QLatin1Char('\n')).toStdString();
    DataSetConnections& c = env_.connections;
    // One connection stands in for all the logical databases, so the separate main and archive
    // connections are never created.
    EXPECT_EQ(c.ServerConnection->state(), 1);
    EXPECT_FALSE(c.MainConnection);
    EXPECT_FALSE(c.ArchiveConnection) << "a server data set needs no archive file";

    const DbTableAccess h =
        OpenDBTable(c, QStringLiteral("history"), QStringLiteral("ARCH"), services_);
    EXPECT_EQ(h.connection, c.ServerConnection.get());
    EXPECT_EQ(h.table, QStringLiteral("HISTORY-ARCH"));
    EXPECT_EQ(h.stateBefore, 1);
    RecordSet rs;
    // The brackets are needed because of the hyphen in HISTORY-ARCH, which SQL would otherwise
    // read as a minus sign.
    rs.open(*h.connection, QStringLiteral("SELECT * FROM [%1]").arg(h.table));
    EXPECT_TRUE(rs.eof());
    rs.close();
    // Closing the logical archive must leave the shared connection open, since the other logical
    // databases depend on it.
    CloseDBTable(c, QStringLiteral("ARCH"));
    EXPECT_EQ(c.ServerConnection->state(), 1);

    c.ServerConnection->close();  // reopened from the details kept from its first opening
    // A stateBefore of 0 shows that the call found the connection closed and opened it again
    // itself.
    EXPECT_EQ(
        OpenDBTable(c, QStringLiteral("NEWMAIN"), QStringLiteral("MAIN"), services_).stateBefore,
        0);
    EXPECT_EQ(c.ServerConnection->state(), 1);

    // Drops the open connection so that the next open() is a full start and not a continuation of
    // this one.
    c.reset();
    QFile::remove(site(QStringLiteral("data/KORDB.MDB")));
    EXPECT_TRUE(open().ended) << "a server data set also needs KORDB.MDB in its data folder";
    EXPECT_EQ(messages_.shown.last().title, QStringLiteral("Unable to Continue"));
}
