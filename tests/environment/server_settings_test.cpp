// The server-settings cache.
#include "database/server_settings_loader.h"
#include "environment/open_databases.h"
#include "environment/startup_sequence.h"
#include "environment/workstation_files.h"
#include "startup_fixture.h"

using namespace vpub;
using namespace vpub::test;

namespace {

// Goes only as far as opening the databases of a new site: a test first changes SERVERSETTINGS
// through main() and then calls load() itself.
class ServerSettingsLoad : public StartupTest {
protected:
    void SetUp() override {
        const CreatedDataSet d = makeSite();
        // The workstation's values are put in by hand before the databases are opened, the
        // database type in its normalised form.
        env_.workstation = d.workstation;
        env_.workstation.DatabaseType = normaliseDatabaseType(d.workstation.DatabaseType);
        env_.workstationConfigPath = d.workstationConfig;
        ASSERT_FALSE(subOpenDatabases(env_, services_).ended);
    }
    Connection& main() { return *env_.connections.MainConnection; }
    bool load() {
        return subLoadServerSettings(QStringLiteral("SET"), env_.serverSettings, env_.connections,
                                     services_);
    }
};

}  // namespace

TEST_F(ServerSettingsLoad, EmptyTableLeavesEveryFieldAtItsStart) {
    main().execute(QStringLiteral("DELETE * FROM [SERVERSETTINGS]"));
    // With no row to read, the false expected below can only come from load resetting the fields
    // first.
    env_.serverSettings.PartsEnabled = true;
    EXPECT_TRUE(load());
    EXPECT_FALSE(env_.serverSettings.WORKFLOW);
    EXPECT_TRUE(env_.serverSettings.MailPrefix.isEmpty());
    EXPECT_FALSE(env_.serverSettings.PartsEnabled) << "never read by the publisher";
    EXPECT_TRUE(messages_.shown.isEmpty());
}

TEST_F(ServerSettingsLoad, LastRowWinsAndMissingColumnsAreLeftAlone) {
    main().execute(QStringLiteral("UPDATE [SERVERSETTINGS] SET [WORKFLOW] = 0, [PrinterFont] = ?"),
                   {QStringLiteral("  Arial  ")});
    // This row leaves out PrinterFont, which is therefore Null here. If the first row won, the
    // font would be Arial and WORKFLOW false. True is stored as -1, and text with blanks around
    // it, as in NamedPlots, counts as true as well.
    main().execute(
        QStringLiteral("INSERT INTO [SERVERSETTINGS] ([WORKFLOW], [Owners], [NamedPlots]) VALUES "
                       "(-1, 0, ' True ')"));
    EXPECT_TRUE(load());
    EXPECT_TRUE(env_.serverSettings.WORKFLOW);
    EXPECT_TRUE(env_.serverSettings.NamedPlots);
    EXPECT_TRUE(env_.serverSettings.PrinterFont.isEmpty())
        << "the second row's Null counts as empty";
    // A Null in a true/false column or a text column read as stored is reported; the rest loads.
    ASSERT_FALSE(messages_.shown.isEmpty());
    EXPECT_TRUE(
        messages_.shown[0].text.startsWith(QLatin1String("Error Loading Server Settings \r\n")));
    EXPECT_EQ(messages_.shown[0].title, QStringLiteral("Plexora Publisher"));

    messages_.shown.clear();
    env_.serverSettings = ServerSettings{};
    // The row has to go before the column does, since the condition needs WORKFLOW.
    main().execute(QStringLiteral("DELETE FROM [SERVERSETTINGS] WHERE [WORKFLOW] = -1"));
    main().execute(QStringLiteral("ALTER TABLE [SERVERSETTINGS] DROP COLUMN [WORKFLOW]"));
    main().execute(QStringLiteral("UPDATE [SERVERSETTINGS] SET [ProjectSecurity] = -1"));
    // A missing column is passed over without a message, and ProjectSecurity is still read from
    // the same row.
    EXPECT_TRUE(load());
    EXPECT_FALSE(env_.serverSettings.WORKFLOW);
    EXPECT_TRUE(env_.serverSettings.ProjectSecurity);
    EXPECT_TRUE(messages_.shown.isEmpty());
}

TEST_F(ServerSettingsLoad, DataSetWithoutTheTableEndsStartUp) {
    main().execute(QStringLiteral("DROP TABLE [SERVERSETTINGS]"));
    // Unlike an empty table, a missing one makes the load fail.
    EXPECT_FALSE(load());
    ASSERT_EQ(messages_.shown.size(), 1);
    EXPECT_TRUE(
        messages_.shown[0].text.startsWith(QLatin1String("Error Loading Server Settings \r\n")));
    EXPECT_TRUE(messages_.shown[0].text.endsWith(QLatin1String("\r\n3078")));
    EXPECT_EQ(messages_.shown[0].icon, MsgIcon::Exclamation);

    // Drops the connections from SetUp so that a whole start-up can run on the same data set,
    // which must end because of the missing table.
    env_.connections.reset();
    messages_.shown.clear();
    EXPECT_TRUE(subStartup(env_, services_).ended);
}
