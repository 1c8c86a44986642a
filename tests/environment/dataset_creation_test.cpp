// Creating empty data sets: SQLite files or a server database, with the workstation files.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <tuple>

#include <gtest/gtest.h>

#include "config/file_types.h"
#include "config/list_files.h"
#include "config/settings_file.h"
#include "database/connection.h"
#include "database/record_set.h"
#include "environment/dataset_tool.h"
#include "environment/provider_file.h"
#include "environment/workstation_files.h"
#include "support/fake_pg_server.h"
#include "support/sample_data_set.h"
#include "support/server_env.h"
#include "support/server_schema.h"
#include "support/temp_dir.h"

using namespace vpub;
using namespace vpub::test;

namespace {

// The connection comes back unopened, so the caller must call open() before the first query. The
// spec's kind stays at its default, which serves the SQLite files here; the server test sets
// BackendKind::Odbc itself.
Connection openSqlite(const QString& path) {
    ConnectionSpec s;
    s.target = path;
    return Connection(s);
}

// The tables and a few columns every publish run relies on.
void expectPublisherTables(Connection& main, Connection& publish, const QString& publishTable) {
    // The two connections may be one and the same: an SQLite data set keeps the publish tables in
    // a file of their own, while the server test passes its single connection twice. Expectations
    // are used throughout, so one run lists every missing table or column.
    for (const char* t : {"NEWMAIN", "HISTORY", "PublishRequest", "FIELDS", "SERVERSETTINGS"})
        EXPECT_TRUE(main.findTable(QLatin1String(t))) << t;
    for (const char* c : {"DWGNO", "SHEETNO", "DBSOURCE", "BOID", "UNPUB", "PUB_BY", "PUB_DATE",
                          "FAILED", "COMMENT", "SUBID"})
        EXPECT_TRUE(main.findColumn(QStringLiteral("PublishRequest"), QLatin1String(c))) << c;
    EXPECT_EQ(main.findColumn(QStringLiteral("PublishRequest"), QStringLiteral("PUB_DATE"))->type,
              adotype::kDate);
    EXPECT_EQ(main.findColumn(QStringLiteral("NEWMAIN"), QStringLiteral("title"))->definedSize,
              255);
    // The table must be filled as well as created; a bare FIELDS table with no rows fails here.
    EXPECT_GT(main.scalar(QStringLiteral("SELECT COUNT(*) FROM [FIELDS]")).toInt(), 40);
    // Exactly one row may carry workflow 0: a missing default row and a doubled one both fail.
    EXPECT_EQ(
        main.scalar(QStringLiteral("SELECT COUNT(*) FROM [SERVERSETTINGS] WHERE [WORKFLOW] = 0"))
            .toInt(),
        1);
    // The publish table's name is a parameter because a data set request can choose its own; the
    // log tables have fixed names.
    for (const QString& t : {publishTable, QStringLiteral("LOGEXPORT"),
                             QStringLiteral("LOGEXPORTDETAIL"), QStringLiteral("LOGERRORS")})
        EXPECT_TRUE(publish.findTable(t)) << t.toStdString();
    // The database itself must number the log records, so a new LOGEXPORT row needs no IDLOG from
    // its writer.
    EXPECT_TRUE(
        publish.findColumn(QStringLiteral("LOGEXPORT"), QStringLiteral("IDLOG"))->autoIncrement);
    EXPECT_EQ(publish.findColumn(publishTable, QStringLiteral("STATUSDATE"))->type, adotype::kDate);
}

}  // namespace

// Makes an SQLite data set, chosen by passing an empty ODBC string, and then reads back what was
// written: the workstation file, the databases, the local list of data sets and the publisher's
// settings files. Each is read through the reader functions or a real connection, so a file that
// exists but cannot be used fails too.
TEST(CreateDataSet, AccessDataSetHasEveryDatabaseTableAndWorkstationFile) {
    TempDir dir;
    const CreatedDataSet d =
        makeDataSet(dir.file(QStringLiteral("site")), QString(), QStringLiteral("North Site"));
    // The entries are reached by position: index 2 holds the data folder and index 6 the database
    // type. A changed order of lines in the workstation file would break these checks.
    const auto cfg = readWorkstationFile(d.workstationConfig);
    ASSERT_TRUE(cfg);
    EXPECT_EQ(cfg->values[2], dir.file(QStringLiteral("site/data")));
    // The type is normalised before it is compared, since its spelling varies: the publisher
    // settings checked further down hold it as ADO-ACCESS.
    EXPECT_EQ(normaliseDatabaseType(cfg->values[6]), QStringLiteral("ADOACCESS"));
    // The files keep the MDB ending although they are opened as SQLite databases.
    for (const char* f :
         {"KORDB.MDB", "ARCHDB.MDB", "KORPART.MDB", "KORLOG.MDB", "SCANDB.MDB", "VPUBLISH.MDB"}) {
        Connection c = openSqlite(dir.file(QStringLiteral("site/data/") + QLatin1String(f)));
        EXPECT_NO_THROW(c.open()) << f;
    }
    Connection main = openSqlite(dir.file(QStringLiteral("site/data/KORDB.MDB")));
    // The path comes from the creation result, not from a fixed name; the same value must turn up
    // in Vpublisher.Ini below.
    Connection publish = openSqlite(d.publishLocation);
    main.open();
    publish.open();
    expectPublisherTables(main, publish, QStringLiteral("PUBLISHED"));
    // The publish run's lookups by number find their rows through an index.
    const std::pair<Connection*, const char*> lookups[] = {
        {&main, "SELECT * FROM [NEWMAIN] WHERE [Dwgno]=? AND [SHEETNO]=?"},
        {&main, "SELECT * FROM [HISTORY] WHERE [DWGNO]=? AND [SHEETNO]=?"},
        {&publish, "SELECT * FROM [PUBLISHED] WHERE [DOCNO]=? AND [SHEETNO]=?"},
        {&publish,
         "SELECT * FROM [LOGEXPORTDETAIL] WHERE [IDLOG]=? AND [DWGNO]=? AND [SHEETNO]=?"}};
    // EXPLAIN QUERY PLAN makes SQLite describe how it would run the statement instead of running
    // it, so the empty tables are no hindrance.
    for (const auto& [db, sql] : lookups) {
        RecordSet plan;
        // Builds one value for each question mark: the LOGEXPORTDETAIL query has three, so its
        // list is D1, D1, D1. What the values are does not matter to the check, only that there
        // are enough of them.
        const QVariantList values(QLatin1String(sql).count(QLatin1Char('?')), QStringLiteral("D1"));
        plan.open(*db, QLatin1String("EXPLAIN QUERY PLAN ") + QLatin1String(sql), values);
        ASSERT_FALSE(plan.eof()) << sql;
        // SQLite writes USING INDEX in the detail text when it searches through an index, and a
        // plain SCAN when it reads the whole table. Looking at the first plan row is enough, as
        // each query reads a single table.
        EXPECT_TRUE(plan.text(QStringLiteral("detail")).contains(QLatin1String("USING INDEX")))
            << sql << ": " << plan.text(QStringLiteral("detail")).toStdString();
    }

    Connection desktop = openSqlite(dir.file(QStringLiteral("site/local/DESKTOP2000.MDB")));
    desktop.open();
    RecordSet row;
    // The data set must be listed under the name given at creation, blank included.
    row.open(desktop, QStringLiteral("SELECT * FROM [DATASET2K] WHERE [NAME] = ?"),
             {QStringLiteral("North Site")});
    ASSERT_FALSE(row.eof());
    EXPECT_EQ(row.text(QStringLiteral("DATAPATH")), d.workstation.DataPath);
    EXPECT_EQ(row.text(QStringLiteral("WILDCARD")), QStringLiteral("37"));
    // The provider file still names the Jet provider, although the databases beside it are SQLite
    // files.
    EXPECT_EQ(readProviderFile(d.workstation.LocalPath).ProviderString,
              QStringLiteral("Microsoft.Jet.OLEDB.4.0"));

    PublisherSettings s;
    // Reads into a settings object that starts with its defaults, so the checks below concern the
    // values a publish run would see after loading the file.
    subReadPublisherSettings(dir.file(QStringLiteral("site/central/INIFILES/Vpublisher.Ini")), s);
    EXPECT_EQ(s.PUBLISHDB_MAINDB_LOCATION, d.publishLocation);
    EXPECT_EQ(s.PUBLISHDB_TYPE, QStringLiteral("ADO-ACCESS"));
    EXPECT_EQ(s.OFFICE_EXPORT, QStringLiteral("PDF")) << "a new data set exports PDF";
    EXPECT_FALSE(s.TEXT_LAYER) << "a new data set adds no text layer until the site turns it on";
    EXPECT_EQ(s.TEXT_LAYER_LANGUAGES, QStringLiteral("eng"));
    for (const char* f :
         {"VpubMap.Ini", "VpubSelect.Ini", "VpubSelectPlus.Ini", "VpubExt.Ini", "VpubPaths.Ini"})
        EXPECT_TRUE(
            QFile::exists(dir.file(QStringLiteral("site/central/INIFILES/") + QLatin1String(f))))
            << f;

    // Every file type listed is one its route exports, and every Office type is listed.
    FileTypeList types;
    // The list must have been read before the loop; with an empty list the checks inside it would
    // pass without testing anything.
    ASSERT_TRUE(
        subReadFileTypes(dir.file(QStringLiteral("site/central/INIFILES/VpubExt.Ini")), types).ok);
    // Gathers the Office types in the order the file lists them, for the comparison after the
    // loop.
    QStringList office;
    for (const FileTypeRule& t : types) {
        // The export route decides which check applies: DISTILLER types must be known Office
        // kinds, and the rest must go to ZUZAVIZAR and be among the converter's extensions.
        if (t.ExportUtility == QLatin1String("DISTILLER")) {
            EXPECT_TRUE(fnOfficeKind(t.FileExt).has_value()) << t.FileExt.toStdString();
            office << t.FileExt;
        } else {
            EXPECT_EQ(t.ExportUtility, QStringLiteral("ZUZAVIZAR"));
            EXPECT_TRUE(fnConverterExtensions().contains(t.FileExt)) << t.FileExt.toStdString();
        }
        EXPECT_EQ(t.ExportExt, QStringLiteral(".PDF"));
    }
    // Whole lists are compared, so a missing type, a doubled one or a different order all fail.
    EXPECT_EQ(office, fnOfficeExtensions());
}

// Covers two refusals: a folder that already holds a data set, and a publish table name that
// cannot be used.
TEST(CreateDataSet, AnExistingDataSetIsLeftAloneAndNothingHalfMadeStays) {
    TempDir dir;
    // The configuration file alone marks the folder as taken; its text is not a valid
    // configuration, and creation must refuse all the same.
    const QString cfg = dir.write(QStringLiteral("old/VADIVUD.CFG"), "keep me\r\n");
    DataSetRequest r;
    r.folder = dir.file(QStringLiteral("old"));
    const DataSetCreation again = createDataSet(r);
    EXPECT_FALSE(again.ok());
    EXPECT_TRUE(again.error.contains(QLatin1String("VADIVUD.CFG")));
    EXPECT_EQ(TempDir::read(cfg), QByteArray("keep me\r\n"));
    // The refusal has to come before any database is made, so neither the data nor the local
    // folder may have gained one.
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("old/data/KORDB.MDB"))));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("old/local/DESKTOP2000.MDB"))));

    // A fresh folder removes the first reason for refusal, which leaves the table name as the only
    // one.
    r.folder = dir.file(QStringLiteral("bad"));
    // The closing bracket would end a bracketed name early: [PUB]; DROP TABLE x] is a name
    // followed by a second statement.
    r.publishTable = QStringLiteral("PUB]; DROP TABLE x");
    EXPECT_FALSE(createDataSet(r).ok());
}

TEST(CreateDataSet, ServerDataSetPutsItsTablesOnTheServerAndItsPasswordInAPrivateFile) {
    // Without a server to talk to, the test ends here and checks nothing.
    if (!requireServer()) return;
    ServerSchema schema;
    TempDir dir;
    // Swaps whatever password the test server's string holds, up to the next semicolon, for a
    // recognisable one. The braces are ODBC quoting and not part of the password, so the password
    // file must hold Opal-2291 without them.
    QString withSecret = schema.odbc();
    withSecret.replace(QRegularExpression(QStringLiteral("PWD=[^;]*")),
                       QStringLiteral("PWD={Opal-2291}"));
    const CreatedDataSet d = makeDataSet(dir.file(QStringLiteral("srv")), withSecret);
    EXPECT_FALSE(d.providerString.contains(QLatin1String("Opal-2291")));
    // Only the group and other bits are compared; what the owner may do is left open.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(d.passwordFile) & others, QFile::Permissions());
    EXPECT_EQ(TempDir::read(d.passwordFile).trimmed(), QByteArray("Opal-2291"));
    // Searches for just the first part of the password, so a shortened or requoted form would be
    // found as well.
    EXPECT_FALSE(
        TempDir::read(d.workstation.LocalPath + QStringLiteral("/Provider.Cfg")).contains("Opal"));
    EXPECT_EQ(normaliseDatabaseType(d.workstation.DatabaseType), QStringLiteral("ADOSQL"));
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("srv/data/KORDB.MDB"))))
        << "start-up looks for it";

    // Connects with the string the data set hands out, which was shown above to hold no password.
    ConnectionSpec spec;
    spec.kind = BackendKind::Odbc;
    spec.target = d.providerString;
    Connection server(spec);
    server.open();
    expectPublisherTables(server, server, QStringLiteral("PUBLISHED"));
    // Archive and scan tables share the server's one database, told apart by a suffix, where the
    // SQLite data set has separate ARCHDB.MDB and SCANDB.MDB files.
    for (const char* t : {"NEWMAIN-ARCH", "HISTORY-ARCH", "NEWMAIN-SCAN", "HISTORY-SCAN"})
        EXPECT_TRUE(server.findTable(QLatin1String(t))) << t;

    // The folder is new but the schema is the one just filled, so the refusal can only stem from
    // the tables on the server. No configuration file may be left in the new folder.
    DataSetRequest again;
    again.folder = dir.file(QStringLiteral("srv2"));
    again.odbc = schema.odbc();
    const DataSetCreation second = createDataSet(again);
    EXPECT_FALSE(second.ok()) << "the server's tables are never made twice";
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("srv2/VADIVUD.CFG"))));
}

// Exit codes tell the outcomes apart: 0 for a data set made, 1 for a creation that failed, 64 for
// a command line that makes no sense. The bad command lines are tried inside this process, the
// real creations through the built program.
TEST(DataSetTool, CreatesFromTheCommandLineAndRefusesWhatItDoesNotKnow) {
    TempDir dir;
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    EXPECT_EQ(runDataSetTool({QStringLiteral("create")}, out, err), 64) << "no folder";
    // The folder option is complete here, which leaves the unknown command as the only thing to
    // refuse.
    EXPECT_EQ(runDataSetTool({QStringLiteral("remove"), QStringLiteral("--folder"), dir.path()},
                             out, err),
              64);
    EXPECT_EQ(runDataSetTool({QStringLiteral("create"), QStringLiteral("--bogus")}, out, err), 64);

    QProcess tool;
    // The name holds a quote and a semicolon. Creation succeeds only if it travels as a plain
    // value and is not pasted into a statement.
    tool.start(
        binDir() + QStringLiteral("/vpub-dataset"),
        {QStringLiteral("create"), QStringLiteral("--folder"), dir.file(QStringLiteral("ds")),
         QStringLiteral("--name"), QStringLiteral("O'Brien; DROP TABLE DATASET2K")});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    // The tool prints the RURUVUZ setting with which a workstation finds the new data set.
    EXPECT_TRUE(tool.readAllStandardOutput().contains("RURUVUZ="));
    // The same folder again: the command line is valid this time, so the code is 1 and not 64.
    tool.start(
        binDir() + QStringLiteral("/vpub-dataset"),
        {QStringLiteral("create"), QStringLiteral("--folder"), dir.file(QStringLiteral("ds"))});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 1);
    EXPECT_TRUE(tool.readAllStandardError().contains("already exists"));
}

// A password on the command line can be read by every user of the machine in the process
// list: the tool takes it from a file or from standard input. A PWD= in the connection string
// still works, with a warning. The fake server notes which password reached it.
TEST(DataSetTool, PasswordFromAFileOrStandardInputRatherThanTheCommandLine) {
    // The server keeps the passwords in order of arrival, and the indexes 0, 1 and 2 below rely on
    // each of the first three runs reaching it exactly once.
    test::FakePgServer server;
    TempDir dir;
    const QString odbc = server.connectionString(QStringLiteral("plexora"), QStringLiteral("px"));
    int folders = 0;
    // Each run gets a folder of its own, ds1, ds2 and so on, so that no run is refused because of
    // an earlier one. It returns the exit code and the error text.
    auto run = [&](const QStringList& options, const QByteArray& input) {
        QProcess tool;
        tool.start(binDir() + QStringLiteral("/vpub-dataset"),
                   QStringList{QStringLiteral("create"), QStringLiteral("--folder"),
                               dir.file(QStringLiteral("ds%1").arg(++folders))} +
                       options);
        tool.write(input);
        // Closing the channel gives the tool an end of input; one that reads to the end would
        // otherwise wait until the time-out.
        tool.closeWriteChannel();
        EXPECT_TRUE(tool.waitForFinished(60000));
        return std::pair{tool.exitCode(), QString::fromLocal8Bit(tool.readAllStandardError())};
    };
    const QString warning = QStringLiteral("warning: the password given in --odbc");

    auto [status, err] =
        run({QStringLiteral("--odbc"), odbc, QStringLiteral("--password-stdin")}, "Garnet-4410\n");
    // Status 1 is expected even though the password was read correctly: the run gets as far as the
    // server and fails there.
    EXPECT_EQ(status, 1) << "the fake server lets nobody in";
    EXPECT_FALSE(err.contains(warning)) << err.toStdString();
    EXPECT_EQ(server.passwords().value(0), QStringLiteral("Garnet-4410"));

    // Only the first line counts, without its carriage return and line feed; the second line must
    // not become part of the password.
    const QString file = dir.write(QStringLiteral("secret"), "Jade-3307\r\nnot this line\n");
    std::tie(status, err) = run(
        {QStringLiteral("--odbc"), odbc, QStringLiteral("--password-file"), file}, QByteArray());
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(err.contains(warning)) << err.toStdString();
    EXPECT_EQ(server.passwords().value(1), QStringLiteral("Jade-3307"));

    std::tie(status, err) =
        run({QStringLiteral("--odbc"), odbc + QStringLiteral(";PWD=Onyx-9912")}, QByteArray());
    EXPECT_TRUE(err.contains(warning)) << err.toStdString();
    EXPECT_EQ(server.passwords().value(2), QStringLiteral("Onyx-9912"));

    // One password, given one way.
    for (const QStringList& options :
         {QStringList{QStringLiteral("--odbc"), odbc + QStringLiteral(";PWD=x"),
                      QStringLiteral("--password-stdin")},
          QStringList{QStringLiteral("--odbc"), odbc, QStringLiteral("--password-stdin"),
                      QStringLiteral("--password-file"), file},
          QStringList{QStringLiteral("--password-file"), file}}) {
        // The three refused mixtures are PWD= together with standard input, standard input
        // together with a file, and a password file with no --odbc to use it for.
        std::tie(status, err) = run(options, "x\n");
        EXPECT_EQ(status, 64) << options.join(QLatin1Char(' ')).toStdString();
    }
    EXPECT_EQ(server.passwords().size(), 3) << "none of these reached the server";
}
