// Switching data sets through the desktop table DATASET2K.
#include <QFile>

#include "database/record_set.h"
#include "environment/data_sets.h"
#include "environment/dataset_schema.h"
#include "environment/provider_file.h"
#include "environment/startup_sequence.h"
#include "environment/workstation_files.h"
#include "startup_fixture.h"

using namespace vpub;
using namespace vpub::test;

namespace {

// Every test starts from a site that has already gone through a start-up, so env_ holds an open
// desktop connection and DATASET2K has the row made with the site. A test adds rows with addRow,
// then reads one with load or switches to it with fnChangeDataSet.
class DataSets : public StartupTest {
protected:
    void SetUp() override {
        site_ = makeSite();
        // An ASSERT in SetUp makes gtest skip the test body, so no test reaches for a desktop
        // connection after a start-up that ended early.
        ASSERT_FALSE(subStartup(env_, services_).ended)
            << messageTexts().join(QLatin1Char('|')).toStdString();
    }
    Connection& desktop() { return *env_.connections.DesktopConnection; }
    void addRow(const schema::DataSetEntry& e) { schema::addDataSetEntry(desktop(), e); }
    // Fills the columns by position. Since they are all strings, the compiler would not notice two
    // of them swapped. The last three are WILDCARD, NUMWILDCARD and DATEFORMAT, left empty so that
    // defaults apply; the data path /d is what the tests look for to tell that such a row was
    // read.
    schema::DataSetEntry entry(const QString& name, const QString& database) const {
        return {name,
                QStringLiteral("Prov"),
                database,
                QStringLiteral("/d"),
                QStringLiteral("/c"),
                QStringLiteral("/t"),
                QStringLiteral("E:"),
                QStringLiteral("PX"),
                QString(),
                QString(),
                QString()};
    }
    // Reads one row without switching to it. With local set, the name is left empty and the row is
    // searched for by the word LOCAL.
    DataSetRow load(const QString& name, bool local = false) {
        return subLoadDataSet(env_, name, local, services_);
    }

    // Gives the tests the paths of the two files that a switch rewrites.
    CreatedDataSet site_;
};

}  // namespace

TEST_F(DataSets, SwitchRewritesBothFilesAndTheNextStartUpOpensTheNewDataSet) {
    // A complete data set on disk, because the start-up at the end of this test has to open its
    // databases; made-up paths would do only for the checks on the two files.
    const CreatedDataSet other =
        makeDataSet(dir_.file(QStringLiteral("other")), QString(), QStringLiteral("South"));
    // The two wildcards are stored as decimal character codes: 42 is * and 35 is #, and it is
    // these characters that the provider file shows below. The date format is stored as plain
    // text.
    addRow({QStringLiteral("South"), other.providerString, other.workstation.DatabaseType,
            other.workstation.DataPath, other.workstation.CentralPath, other.workstation.TempPath,
            QStringLiteral("F:"), QStringLiteral("PX"), QStringLiteral("42"), QStringLiteral("35"),
            QStringLiteral("YYYY-MM-DD")});
    EXPECT_TRUE(fnChangeDataSet(env_, QStringLiteral("South"), services_));
    // The values have fixed positions: 0 is the local folder, 2 the data folder and 5 the drive.
    // Position 0 belongs to the workstation, so it must not follow the data set.
    const auto cfg = readWorkstationFile(site_.workstationConfig);
    ASSERT_TRUE(cfg);
    EXPECT_EQ(cfg->values[0], site_.workstation.LocalPath)
        << "the workstation's local folder stays";
    EXPECT_EQ(cfg->values[2], other.workstation.DataPath);
    EXPECT_EQ(cfg->values[5], QStringLiteral("F:"));
    // Four lines, each ended by CR LF: provider, wildcard, number wildcard and date format.
    EXPECT_EQ(TempDir::read(providerFilePath(site_.workstation.LocalPath)),
              QByteArray("Microsoft.Jet.OLEDB.4.0\r\n*\r\n#\r\nYYYY-MM-DD\r\n"));
    // The running environment takes over the new wildcard at once, before the next start-up.
    EXPECT_EQ(env_.Wildcard, QStringLiteral("*"));

    // A second start-up must arrive at the other data set's folder and main database, still with
    // the wildcard from its row.
    ASSERT_FALSE(subStartup(env_, services_).ended);
    EXPECT_EQ(env_.workstation.DataPath, other.workstation.DataPath);
    EXPECT_EQ(env_.connections.MainConnection->spec().target,
              other.workstation.DataPath + QStringLiteral("/KORDB.MDB"));
    EXPECT_EQ(env_.Wildcard, QStringLiteral("*"));
    EXPECT_TRUE(messages_.shown.isEmpty());
}

TEST_F(DataSets, UnknownOrHostileNamesChangeNothing) {
    // The files are compared byte for byte at the end, so even a rewrite with the same values but
    // other line ends would show.
    const QByteArray cfgBefore = TempDir::read(site_.workstationConfig);
    const QByteArray providerBefore = TempDir::read(providerFilePath(site_.workstation.LocalPath));
    addRow(entry(QStringLiteral("O'Brien"), QStringLiteral("ADO-ACCESS")));
    // Pasted into the SQL, the second name would match every row and the third would add a DELETE;
    // under LIKE, the last would match everything. Each has to be looked up as a plain name, and
    // so not be found.
    for (const QString& name :
         {QStringLiteral("Nowhere"), QStringLiteral("x' OR '1'='1"),
          QStringLiteral("Main'; DELETE FROM DATASET2K; --"), QStringLiteral("%")}) {
        // Emptied in each round, so that a size of 1 means one message for this name.
        messages_.shown.clear();
        EXPECT_FALSE(fnChangeDataSet(env_, name, services_));
        ASSERT_EQ(messages_.shown.size(), 1);
        EXPECT_EQ(messages_.shown[0].text, QStringLiteral("Error Changing Data Sets\r\nData Set ") +
                                               name + QStringLiteral(" does not exist"));
        EXPECT_EQ(messages_.shown[0].icon, MsgIcon::Exclamation);
    }
    EXPECT_EQ(TempDir::read(site_.workstationConfig), cfgBefore);
    EXPECT_EQ(TempDir::read(providerFilePath(site_.workstation.LocalPath)), providerBefore);
    // The site's own row and O'Brien. A smaller count would mean that the DELETE inside the third
    // name had run.
    EXPECT_EQ(desktop().scalar(QStringLiteral("SELECT COUNT(*) FROM [DATASET2K]")).toInt(), 2);
    EXPECT_EQ(load(QStringLiteral("O'Brien")).DATAPATH, QStringLiteral("/d"))
        << "an apostrophe is a name like any other";
}

TEST_F(DataSets, NamesAreComparedWithoutRegardToLetterCase) {
    schema::DataSetEntry south = entry(QStringLiteral("South"), QStringLiteral("ADO-ACCESS"));
    south.DATAPATH = QStringLiteral("/south");
    addRow(south);
    // SQLite's own case folding covers only the ASCII letters, so a name with an umlaut shows
    // whether ü and Ü are matched as well.
    schema::DataSetEntry zurich = entry(QStringLiteral(u"Zürich"), QStringLiteral("ADO-ACCESS"));
    zurich.DATAPATH = QStringLiteral("/zurich");
    addRow(zurich);
    for (const QString& name :
         {QStringLiteral("south"), QStringLiteral("SOUTH"), QStringLiteral("sOuTh")})
        EXPECT_EQ(load(name).DATAPATH, QStringLiteral("/south")) << name.toStdString();
    EXPECT_EQ(load(QStringLiteral(u"ZÜRICH")).DATAPATH, QStringLiteral("/zurich"));
    // A name that is only the beginning of South must not match: ignoring case is not the same as
    // a partial match. A row that isn't found is reported in ErrorText.
    EXPECT_FALSE(load(QStringLiteral("Sout")).ErrorText.isEmpty());

    // The switch must find the row by the same rule as load, so the lower-case name has to bring
    // /south into the workstation file.
    EXPECT_TRUE(fnChangeDataSet(env_, QStringLiteral("south"), services_));
    const auto cfg = readWorkstationFile(site_.workstationConfig);
    ASSERT_TRUE(cfg);
    EXPECT_EQ(cfg->values[2], QStringLiteral("/south"));
    EXPECT_TRUE(messages_.shown.isEmpty()) << messageTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(DataSets, RowThatTheFilesCannotCarryChangesNeitherFile) {
    const QByteArray cfgBefore = TempDir::read(site_.workstationConfig);
    const QString providerPath = providerFilePath(site_.workstation.LocalPath);
    const QByteArray providerBefore = TempDir::read(providerPath);
    schema::DataSetEntry crlf = entry(QStringLiteral("CrLf"), QStringLiteral("ADO-ACCESS"));
    // Written as it stands, this value would fill three lines of the provider file, and UID=b
    // would land on the line of the wildcard.
    crlf.PROVIDER = QStringLiteral("DSN=a\r\nUID=b\r\n_");
    addRow(crlf);
    // CrLf fails on the provider file and Quoted on the workstation file. With one row for each, a
    // refusal by either file is shown to leave the other unchanged too, whichever is handled
    // first.
    schema::DataSetEntry quoted = entry(QStringLiteral("Quoted"), QStringLiteral("ADO-ACCESS"));
    quoted.DATAPATH = QStringLiteral("/srv/\"a\",b");  // a comma and a quote: no line holds it
    addRow(quoted);
    for (const QString& name : {QStringLiteral("CrLf"), QStringLiteral("Quoted")}) {
        messages_.shown.clear();
        EXPECT_FALSE(fnChangeDataSet(env_, name, services_)) << name.toStdString();
        ASSERT_EQ(messages_.shown.size(), 1) << name.toStdString();
        // The opening word tells this failure from the message for an unknown name: the row was
        // found, but could not be put into the files.
        EXPECT_TRUE(messages_.shown[0].text.startsWith(QStringLiteral("ErrfnChangeDataSet")));
        EXPECT_EQ(messages_.shown[0].icon, MsgIcon::Exclamation);
        EXPECT_EQ(TempDir::read(site_.workstationConfig), cfgBefore) << name.toStdString();
        EXPECT_EQ(TempDir::read(providerPath), providerBefore) << name.toStdString();
    }
    EXPECT_EQ(env_.Wildcard, QStringLiteral("%"));
}

TEST(ProviderFile, ValueWithALineBreakIsRefusedAndTheFileKept) {
    TempDir dir;
    FixedSystemEnv system;
    Reporter reporter(&system);
    // Must be set before the first failed save, since the error log is looked for in this folder
    // further down.
    reporter.setCentralPath(dir.path());
    // No case below uses this provider, so a write by any of them would change the bytes.
    const QByteArray before = "Old;Provider\r\n%\r\n#\r\nDD/MM/YYYY\r\n";
    const QString path = dir.write(QStringLiteral("Provider.Cfg"), before);
    // Each case puts the break in a different field and in a different form: CR LF, a lone LF and
    // a lone CR. Each form counts as a line break.
    const struct {
        const char *provider, *wildcard, *dateFormat;
    } cases[] = {{"DSN=a\r\nUID=b", "%", "DD/MM/YYYY"},
                 {"DSN=a", "%\n", "DD/MM/YYYY"},
                 {"DSN=a", "%", "DD\r/MM"}};
    for (const auto& c : cases) {
        EXPECT_FALSE(fnSaveProvider(dir.path(), QString::fromLatin1(c.provider),
                                    QString::fromLatin1(c.wildcard), QStringLiteral("#"),
                                    QString::fromLatin1(c.dateFormat), &reporter))
            << c.provider;
        EXPECT_EQ(TempDir::read(path), before) << c.provider;
    }
    EXPECT_TRUE(QString::fromUtf8(TempDir::read(dir.file(QStringLiteral("ErrorLog.txt"))))
                    .contains(QStringLiteral("Couldn't save provider file")));
    // The same folder takes values without a line break, so the refusals above were due to the
    // values and not to the path.
    ASSERT_TRUE(fnSaveProvider(dir.path(), QStringLiteral("DSN=a"), QStringLiteral("*"),
                               QStringLiteral("#"), QStringLiteral("YYYY"), &reporter));
    EXPECT_EQ(readProviderFile(dir.path()).Wildcard, QStringLiteral("*"));
}

TEST_F(DataSets, WildcardsComeFromCharacterCodesWithDefaultsByDatabaseType) {
    // The first four members go into the row, the last three are what load must give back.
    struct Case {
        const char* database;
        const char* wildcard;
        const char* numWildcard;
        const char* dateFormat;
        const char* expectWildcard;
        const char* expectNum;
        const char* expectDate;
    };
    // A code becomes its character: 42 gives *, 95 gives _, and 63.4 counts as 63, which gives ?.
    // The codes 0 and abc give no character, so the wildcard falls back to %. Without a code the
    // number wildcard is # for ACCESS and ' otherwise, and the default date starts with the day
    // for ACCESS and with the month otherwise. Blanks around a date format are dropped.
    const Case cases[] = {
        {"ADO-ACCESS", "42", "", "", "*", "#", "DD/MM/YYYY"},
        {"ADO-ACCESS", "0", "63.4", " YY ", "%", "?", "YY"},
        {"ADO-SQL", "", "", "", "%", "'", "MM/DD/YYYY"},
        {"ADOSQL", "abc", "95", "", "%", "_", "MM/DD/YYYY"},
        {"ado-access", "", "", "", "%", "'", "MM/DD/YYYY"},  // "ACCESS" is looked for in capitals
    };
    int n = 0;
    for (const Case& c : cases) {
        // Rows stay in the table from one case to the next and are found by name, so each case
        // needs a name of its own, Row1 to Row5.
        const QString name = QStringLiteral("Row%1").arg(++n);
        schema::DataSetEntry e = entry(name, QLatin1String(c.database));
        e.WILDCARD = QLatin1String(c.wildcard);
        e.NUMWILDCARD = QLatin1String(c.numWildcard);
        e.DATEFORMAT = QLatin1String(c.dateFormat);
        addRow(e);
        const DataSetRow row = load(name);
        EXPECT_EQ(row.WILDCARD, QLatin1String(c.expectWildcard)) << name.toStdString();
        EXPECT_EQ(row.NUMWILDCARD, QLatin1String(c.expectNum)) << name.toStdString();
        EXPECT_EQ(row.DATEFORMAT, QLatin1String(c.expectDate)) << name.toStdString();
    }
    // Falling back to a default is silent, even for a code such as abc.
    EXPECT_TRUE(messages_.shown.isEmpty());
}

TEST_F(DataSets, OlderDesktopTableIsRepairedAndReadAgain) {
    // Gives the table an older shape: no DATEFORMAT at all, and a WILDCARD of 50 characters where
    // 5 are expected. The new column starts out as Null, so the UPDATE has to put a code back in.
    desktop().execute(QStringLiteral("ALTER TABLE [DATASET2K] DROP COLUMN [DATEFORMAT]"));
    desktop().execute(QStringLiteral("ALTER TABLE [DATASET2K] DROP COLUMN [WILDCARD]"));
    desktop().execute(QStringLiteral("ALTER TABLE [DATASET2K] ADD COLUMN [WILDCARD] VARCHAR(50)"));
    desktop().execute(QStringLiteral("UPDATE [DATASET2K] SET [WILDCARD] = '42'"));
    // One call has to repair the table and read the row again. The stored 42 must survive the
    // narrowing from 50 to 5 and come out as *, while DATEFORMAT has no old value to keep.
    const DataSetRow row = load(QStringLiteral("Main"));
    EXPECT_TRUE(row.ErrorText.isEmpty()) << row.ErrorText.toStdString();
    EXPECT_EQ(row.WILDCARD, QStringLiteral("*"));
    EXPECT_EQ(row.DATEFORMAT, QStringLiteral("DD/MM/YYYY"));
    // The widths are asked of the table itself, which shows that the repair changed the table and
    // not just the row handed back.
    EXPECT_EQ(
        desktop().findColumn(QStringLiteral("DATASET2K"), QStringLiteral("WILDCARD"))->definedSize,
        5);
    EXPECT_EQ(desktop()
                  .findColumn(QStringLiteral("DATASET2K"), QStringLiteral("DATEFORMAT"))
                  ->definedSize,
              10);
    EXPECT_TRUE(messages_.shown.isEmpty()) << messageTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(DataSets, LocalSearchTakesTheFirstLocalRowAndNullsAreReported) {
    addRow(entry(QStringLiteral("first LOCAL"), QStringLiteral("ADO-ACCESS")));
    schema::DataSetEntry second = entry(QStringLiteral("LOCAL two"), QStringLiteral("ADO-ACCESS"));
    second.DATAPATH = QStringLiteral("/second");
    addRow(second);
    // Both added names contain LOCAL, one at the end and one at the start. The result /d rather
    // than /second shows that the row added first is taken.
    EXPECT_EQ(load(QString(), true).DATAPATH, QStringLiteral("/d"));

    // The Null is set by SQL afterwards, because the row from entry has text in PROVIDER.
    desktop().execute(QStringLiteral("UPDATE [DATASET2K] SET [PROVIDER] = NULL WHERE [NAME] = ?"),
                      {QStringLiteral("LOCAL two")});
    const DataSetRow row = load(QStringLiteral("LOCAL two"));
    EXPECT_TRUE(row.PROVIDER.isEmpty());
    EXPECT_EQ(row.DATAPATH, QStringLiteral("/second")) << "reading goes on after the failed value";
    ASSERT_EQ(messages_.shown.size(), 1);
    EXPECT_EQ(messages_.shown[0].text, QStringLiteral("Error Loading Dataset Invalid use of Null"));
    EXPECT_EQ(messages_.shown[0].title, QStringLiteral("Plexora Publisher"));
}
