// Schema checks and repair on an older desktop table.
#include "database/schema_checks.h"
#include "database/data_set_connections.h"
#include "database/record_set.h"
#include "platform/event_pump.h"
#include "platform/system_env.h"
#include "reporting/reporter.h"
#include "reporting/services.h"
#include "support/recording_messages.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace vpub;
using vpub::test::TempDir;

namespace {

// Each test gets a new desktop database file with one DATASET2K row, because gtest builds the
// fixture again for every test. The checks take c_ and services_ and answer in up to three places:
// the return value, messages_ for what the user would see, and ErrorLog.txt in the temporary
// folder.
class SchemaChecks : public ::testing::Test {
protected:
    SchemaChecks() : reporter_(&system_) {
        reporter_.setCentralPath(dir_.path());
        // Services holds pointers to the fixture's own members, so they must outlive every call
        // made with services_.
        services_ = {&messages_, &pump_, &system_, &reporter_};
        c_.DatabaseType = QStringLiteral("ADOACCESS");
        ConnectionSpec spec;
        spec.target = dir_.file(QStringLiteral("DESKTOP2000.MDB"));
        // The temporary folder has no such file yet, so open() has to create it.
        spec.createIfMissing = true;
        c_.DesktopConnection = std::make_unique<Connection>(spec);
        desktop().open();
        // An older DATASET2K: WILDCARD far too wide, no DATEFORMAT.
        desktop().createTable(QStringLiteral("DATASET2K"),
                              {{QStringLiteral("NAME"), adotype::kVarWChar, 50},
                               {QStringLiteral("WILDCARD"), adotype::kVarWChar, 50},
                               {QStringLiteral("NUMWILDCARD"), adotype::kVarWChar, 5}});
        // Both values fit in five characters, so WILDCARD can shrink from 50 to 5 without losing
        // its "42".
        desktop().execute(QStringLiteral("INSERT INTO [DATASET2K] VALUES (?, ?, ?)"),
                          {QStringLiteral("North"), QStringLiteral("42"), QStringLiteral("35")});
    }
    Connection& desktop() { return *c_.DesktopConnection; }
    // The table name is passed in lower case although the table was created as DATASET2K, so every
    // check made through this helper also relies on a lookup that ignores case.
    bool field(const char* column, int size, const char* type = "STRING") {
        return fnDoesFieldExist(c_, QStringLiteral("DESKTOP"), QStringLiteral("dataset2k"),
                                QLatin1String(column), QLatin1String(type), size, true, 3,
                                services_);
    }
    // The log is read from the same folder that the constructor gave the reporter as its central
    // path.
    QString errorLog() const {
        return QString::fromUtf8(TempDir::read(dir_.file(QStringLiteral("ErrorLog.txt"))));
    }

    // Members are destroyed in reverse order, so the connections in c_ go first and the folder
    // with the database file goes last. system_ must also stay above reporter_, which is given its
    // address.
    TempDir dir_;
    FixedSystemEnv system_;
    vpub::test::RecordingMessages messages_;
    EventPump pump_;
    Reporter reporter_;
    Services services_;
    DataSetConnections c_;
};

}  // namespace

TEST_F(SchemaChecks, RepairAddsTheMissingColumnAndResizesKeepingValues) {
    // The column exists but is 50 wide, so this call returns true and also narrows it to 5, as the
    // definedSize check below shows.
    EXPECT_TRUE(field("Wildcard", 5));
    EXPECT_TRUE(field("NUMWILDCARD", 5));
    // The result tells whether the column was there when the call began. A caller must not read
    // false as a failed repair: the lookup below finds the new column with size 10.
    EXPECT_FALSE(field("DATEFORMAT", 10)) << "false even though it was added";
    EXPECT_TRUE(messages_.shown.isEmpty());
    EXPECT_EQ(
        desktop().findColumn(QStringLiteral("DATASET2K"), QStringLiteral("WILDCARD"))->definedSize,
        5);
    EXPECT_EQ(desktop()
                  .findColumn(QStringLiteral("DATASET2K"), QStringLiteral("DATEFORMAT"))
                  ->definedSize,
              10);
    // WILDCARD_Old holds the values while a column is being resized. Its absence shows that the
    // resize ran to its end; the next test shows it left behind when the values do not fit.
    EXPECT_FALSE(desktop().findColumn(QStringLiteral("DATASET2K"), QStringLiteral("WILDCARD_Old")));
    RecordSet rs;
    rs.open(desktop(), QStringLiteral("SELECT * FROM [DATASET2K]"));
    EXPECT_EQ(rs.text(QStringLiteral("WILDCARD")), QStringLiteral("42"));
    EXPECT_EQ(rs.text(QStringLiteral("NUMWILDCARD")), QStringLiteral("35"));

    EXPECT_TRUE(field("NUMWILDCARD", 0)) << "size 0 never resizes";
    EXPECT_EQ(desktop()
                  .findColumn(QStringLiteral("DATASET2K"), QStringLiteral("NUMWILDCARD"))
                  ->definedSize,
              5);
}

TEST_F(SchemaChecks, ValuesTooLongForTheNewSizeStayInTheOldColumn) {
    // The new value has 12 characters and the size asked for below is 5, so it cannot be copied
    // without being cut.
    desktop().execute(QStringLiteral("UPDATE [DATASET2K] SET [WILDCARD] = ?"),
                      {QStringLiteral("a long value")});
    EXPECT_FALSE(fnRedefineFieldSize(c_, QStringLiteral("DESKTOP"), QStringLiteral("DATASET2K"),
                                     QStringLiteral("WILDCARD"), 5, services_));
    // The failed resize leaves the full text under the _Old name instead of shortening it, so the
    // user's data can still be recovered from there.
    EXPECT_EQ(desktop().scalar(QStringLiteral("SELECT [WILDCARD_Old] FROM [DATASET2K]")).toString(),
              QStringLiteral("a long value"));
    EXPECT_TRUE(errorLog().contains(QLatin1String("Resizing DESKTOP-DATASET2K-WILDCARD")))
        << errorLog().toStdString();

    // Only the type string changes; the connection is still the same local file. The stored "35"
    // would fit in two characters, so the refusal comes from the database type and not from the
    // length of the value.
    c_.DatabaseType = QStringLiteral("ADO-SQL");
    EXPECT_FALSE(fnRedefineFieldSize(c_, QStringLiteral("DESKTOP"), QStringLiteral("DATASET2K"),
                                     QStringLiteral("NUMWILDCARD"), 2, services_));
    EXPECT_EQ(desktop()
                  .findColumn(QStringLiteral("DATASET2K"), QStringLiteral("NUMWILDCARD"))
                  ->definedSize,
              5)
        << "a server data set resizes nothing";
}

TEST_F(SchemaChecks, FailuresAreReportedByTheirKindAndTheCheckGoesOn) {
    // SETS is a view with the single column NAME. The check therefore finds EXTRA missing, and the
    // attempt to add it fails because a view cannot be given a column.
    desktop().execute(QStringLiteral("CREATE VIEW [SETS] AS SELECT [NAME] FROM [DATASET2K]"));
    EXPECT_FALSE(fnDoesFieldExist(c_, QStringLiteral("DESKTOPDB"), QStringLiteral("SETS"),
                                  QStringLiteral("EXTRA"), QStringLiteral("STRING"), 5, true, 3,
                                  services_));
    ASSERT_EQ(messages_.shown.size(), 1);
    EXPECT_EQ(messages_.shown[0].text,
              QStringLiteral("An attempt to add Field EXTRA\r\nto table SETS\r\nof Type "
                             "STRING\r\nLength 5\r\nfailed. As this could not be performed "
                             "you may need to add it manually"));
    EXPECT_EQ(messages_.shown[0].icon, MsgIcon::Exclamation);

    // The list is emptied so that the count of one below belongs to the second failure alone.
    messages_.shown.clear();
    // The closing bracket in this name would end a bracketed identifier early. The call has to
    // fail with the checking message, not the message about adding a field, and the last line
    // confirms that the table still exists.
    EXPECT_FALSE(field("X]; DROP TABLE [DATASET2K", 5));
    ASSERT_EQ(messages_.shown.size(), 1);
    EXPECT_TRUE(messages_.shown[0].text.startsWith(QLatin1String(
        "Error checking if field X]; DROP TABLE [DATASET2K from Table dataset2k Exists\r\n")));
    // The error is logged and the call returns false instead of throwing, which lets a series of
    // checks carry on.
    EXPECT_TRUE(errorLog().contains(QLatin1String("Resuming next")));
    EXPECT_TRUE(desktop().findTable(QStringLiteral("DATASET2K")));
}

TEST_F(SchemaChecks, TablesAreFoundWithoutCaseAndAMissingOneIsMadeWithItsColumn) {
    EXPECT_TRUE(DoesTableExist(c_, QStringLiteral("DESKTOP"), QStringLiteral("Dataset2K"), false,
                               services_));
    EXPECT_FALSE(
        DoesTableExist(c_, QStringLiteral("DESKTOP"), QStringLiteral("NOTES"), true, services_));
    EXPECT_TRUE(errorLog().contains(QLatin1String("Checking for table NOTES in DESKTOP")));
    EXPECT_FALSE(
        DoesTableExist(c_, QStringLiteral("PARTS"), QStringLiteral("PARTS"), false, services_))
        << "the parts database has no catalogue attachment";
    // With NOTES missing altogether the answer is still false, but afterwards the table exists
    // with its TEXT column. MEMO gives the long text type, and the length is passed as 0.
    EXPECT_FALSE(fnDoesFieldExist(c_, QStringLiteral("DESKTOP"), QStringLiteral("NOTES"),
                                  QStringLiteral("TEXT"), QStringLiteral("MEMO"), 0, true, 3,
                                  services_));
    EXPECT_EQ(desktop().findColumn(QStringLiteral("NOTES"), QStringLiteral("TEXT"))->type,
              adotype::kLongVarWChar);
}

TEST_F(SchemaChecks, AttachingOpensTheArchiveAndReleasingClosesIt) {
    ConnectionSpec spec;
    spec.target = dir_.file(QStringLiteral("ARCHDB.MDB"));
    spec.createIfMissing = true;
    // This temporary connection only creates the file and is gone at the end of the statement, so
    // the archive connection made next starts out closed.
    Connection(spec).open();
    c_.ArchiveConnection = DataSetConnections::sqliteConnection(spec.target);
    const CatalogAttachment a =
        subAttachCatalog(c_, QStringLiteral("archdb"), c_.DatabaseType, services_);
    EXPECT_EQ(a.connection, c_.ArchiveConnection.get());
    // The state before attaching is what subReleaseCatalog() needs later: 0 says the connection
    // was closed, so releasing closes it again. Attaching used "archdb" and releasing uses
    // "ARCHDB", and both reach the same connection.
    EXPECT_EQ(a.stateBefore, 0);
    EXPECT_EQ(c_.ArchiveConnection->state(), 1);
    subReleaseCatalog(c_, c_.DatabaseType, QStringLiteral("ARCHDB"), a.stateBefore);
    EXPECT_EQ(c_.ArchiveConnection->state(), 0);
    // The desktop database is attached as a local one even when the type passed in is ADOSQL.
    const CatalogAttachment d =
        subAttachCatalog(c_, QStringLiteral("DESKTOP"), QStringLiteral("ADOSQL"), services_);
    EXPECT_EQ(d.connection, c_.DesktopConnection.get());
    EXPECT_FALSE(d.server);
}
