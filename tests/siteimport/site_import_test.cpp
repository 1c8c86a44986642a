// A Windows site moved with `vpub-dataset import-site`, then published by a batch run whose
// documents are stored with Windows paths in other letter cases than the files on disk.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <functional>

#include <gtest/gtest.h>

#include "config/list_files.h"
#include "config/settings_file.h"
#include "database/connection.h"
#include "environment/workstation_files.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

using namespace vpub;
using vpub::test::TempDir;

namespace {

// The status stays -1 unless the program finished, so a test that expects 0, 1 or 64 fails when
// the tool did not start or hung.
struct ToolRun {
    int status = -1;
    QString out;
};

// Runs a program to its end and returns its exit code with all it printed. Standard output and
// standard error are merged, so a test finds results and refusals in the same text without knowing
// which channel the tool used.
ToolRun runProgram(
    const QString& program, const QStringList& arguments,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(environment);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    // The limit is 300000 ms, five minutes. A program that cannot be started ends here too, and
    // the caller gets the default ToolRun with no output.
    if (!p.waitForFinished(300000)) return {};
    return {p.exitCode(), QString::fromUtf8(p.readAll())};
}

QString tool(const char* name) {
    return QDir(test::binDir()).filePath(QLatin1String(name));
}

// Text as the Windows tools wrote it: CR LF, Windows-1252.
QByteArray windowsText(const QStringList& lines) {
    QByteArray out;
    // Latin-1 and Windows-1252 differ just in the bytes 80 to 9F hex, so this holds for the
    // umlauts used here: Ö becomes the single byte D6. A character such as the euro sign, which
    // Latin-1 lacks, would be lost.
    for (const QString& line : lines) out += line.toLatin1() + "\r\n";
    return out;
}

const char kDrawing[] =
    "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 100\n"
    "newpath 10 10 moveto 190 90 lineto stroke\n"
    "/Helvetica findfont 14 scalefont setfont 20 60 moveto (AB-1234) show\nshowpage\n%%EOF\n";

const char kDataSheet[] =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Helvetica;}}\\f0\\fs24 Pump data sheet\\par}\n";

// The site: C: holds the local folder, F: the central and data folders.
void writeSite(const TempDir& dir, const QString& accessFile) {
    // The lines have no keys, so their order is their meaning: local, central and data folder come
    // first, then the name with the umlaut. The test reads the data folder back as values[2] and
    // the name as values[3].
    dir.write(
        QStringLiteral("site/VADIVUD.CFG"),
        windowsText({QStringLiteral("C:\\PLEXORA\\LOCAL"), QStringLiteral("F:\\PLEXORA\\CENTRAL"),
                     QStringLiteral("F:\\PLEXORA\\DATA"), QString::fromUtf8("Büro"),
                     QStringLiteral("C:\\TEMP"), QStringLiteral("D:"),
                     QStringLiteral("ADO-ACCESS")}));
    // Each drive is a folder named by its letter. The letter cases differ from VADIVUD.CFG on
    // purpose: C:\PLEXORA\LOCAL lies in c/plexora/local, and F:\PLEXORA\CENTRAL in
    // F/Plexora/Central, so an import that compared names exactly would not find them on a
    // case-sensitive file system.
    dir.write(QStringLiteral("site/c/plexora/local/PROVIDER.CFG"),
              windowsText({QStringLiteral("Microsoft.Jet.OLEDB.4.0"), QStringLiteral("%"),
                           QStringLiteral("#"), QStringLiteral("DD/MM/YYYY")}));
    const QString ini = QStringLiteral("site/F/Plexora/Central/IniFiles/");
    // Three kinds of path are mixed here: the publish database lies in the site's data folder and
    // must move with it, the file store lies on a share that a --map option covers, and Z: is
    // covered by none.
    dir.write(ini + QStringLiteral("VPUBLISHER.INI"),
              windowsText(
                  {QStringLiteral("[PUBLISHDB_TYPE]=ADO-ACCESS"),
                   QStringLiteral("[PUBLISHDB_PROVIDER_STRING]=Microsoft.Jet.OLEDB.4.0"),
                   QStringLiteral("[PUBLISHDB_MAINDB_LOCATION]=F:\\PLEXORA\\DATA\\VPUBLISH.MDB"),
                   QStringLiteral("[PUBLISHDB_TABLE_MAIN]=PUBLISHED"),
                   QStringLiteral("[PUBLISHDB_EXPORT_FILENAME_FIELD]=FILENAME"),
                   QStringLiteral("[FILE_STORE_PATH]=\\\\ARCHIVE\\PUBLISH\\STORE"),
                   QStringLiteral("[FILE_STORE_ZIP]=Z:\\ZIPPED"),
                   QStringLiteral("[DISTILLER_FILE]=Default"), QStringLiteral("[RASTER_DPI]=100"),
                   QStringLiteral("[RASTER_BITSPP]=1"), QStringLiteral("[RASTER_BACKCOLOUR]=WHITE"),
                   QStringLiteral("[TIME_OUT]=120"), QStringLiteral("[BOID_OUTPUTFIELD]=BOID")}));
    dir.write(ini + QStringLiteral("VpubMap.Ini"),
              windowsText({QStringLiteral("SHORTDWGNO,DOCNO,"), QStringLiteral("SHEETNO,SHEETNO,"),
                           QString::fromUtf8("TITLE,TITLE,Öl")}));
    // Both documents inserted later carry this title, so they match the selection. Change one and
    // the other must follow.
    dir.write(ini + QStringLiteral("VpubSelect.Ini"),
              windowsText({QStringLiteral("[TITLE]='Moved document'")}));
    dir.write(ini + QStringLiteral("VpubSelectPlus.Ini"), "");
    dir.write(ini + QStringLiteral("VpubExt.Ini"),
              windowsText({QStringLiteral(".EPS,ZUZAVIZAR,.PDF,NONE"),
                           QStringLiteral(".RTF,DISTILLER,.PDF,NONE")}));
    // The sample Access file takes the name of the site's main database, which is why its table
    // DateTest turns up in the imported KORDB.MDB.
    dir.write(QStringLiteral("site/F/Plexora/Data/KORDB.MDB"), TempDir::read(accessFile));
}

}  // namespace

// Goes the whole way in one test: import the site, check the files it made, add documents with
// Windows paths to the new main database, then let the real vpublisher publish them. Each stage
// works on what the stage before left on disk.
TEST(SiteImport, AWindowsSiteMovesOverAndItsDocumentsPublish) {
    const QString access = test::requireTestData(QStringLiteral("access/DateTestDatabase.mdb"));
    if (access.isEmpty()) return;
    TempDir dir;
    writeSite(dir, access);
    // Lower case on disk, while the database rows below say PUMPS\AB-1234 with .EPS, so the
    // publisher has to find the file whatever the case.
    dir.write(QStringLiteral("drawings/Pumps/ab-1234.eps"), kDrawing);
    dir.write(QStringLiteral("drawings/Office/Data Sheet.rtf"), kDataSheet);
    const QString site = dir.file(QStringLiteral("new"));
    // The maps are given in both forms, with a closing separator on each side and without one. By
    // the last of them \\ARCHIVE\PUBLISH\STORE becomes published/STORE in the test's folder.
    const ToolRun imported = runProgram(
        tool("vpub-dataset"),
        {QStringLiteral("import-site"), dir.file(QStringLiteral("site")),
         QStringLiteral("--folder"), site, QStringLiteral("--map"),
         QLatin1String("F:\\DRAWINGS\\=") + dir.file(QStringLiteral("drawings/")),
         QStringLiteral("--map"),
         QLatin1String("\\\\SERVER\\DRAWINGS=") + dir.file(QStringLiteral("drawings")),
         QStringLiteral("--map"),
         QLatin1String("\\\\ARCHIVE\\PUBLISH\\=") + dir.file(QStringLiteral("published/"))});
    ASSERT_EQ(imported.status, 0) << imported.out.toStdString();
    EXPECT_TRUE(
        imported.out.contains(QLatin1String("Table \"DateTest\": 6 rows read, 6 rows written")))
        << imported.out.toStdString();
    // A path that no map covers is reported but does not fail the import: the status above is 0
    // all the same, and the setting keeps its Windows text, as checked below.
    EXPECT_TRUE(imported.out.contains(QLatin1String("NOT MAPPED FILE_STORE_ZIP: Z:\\ZIPPED")))
        << imported.out.toStdString();

    // The workstation and configuration files, for this machine and in UTF-8.
    const auto values = readWorkstationFile(site + QLatin1String("/VADIVUD.CFG"));
    ASSERT_TRUE(values.has_value());
    EXPECT_EQ(values->values[2], site + QLatin1String("/data"));
    EXPECT_EQ(values->values[3], QString::fromUtf8("Büro"));
    const QString ini = site + QLatin1String("/central/INIFILES/");
    PublisherSettings settings;
    ASSERT_TRUE(subReadPublisherSettings(ini + QLatin1String("Vpublisher.Ini"), settings).ok);
    EXPECT_EQ(settings.PUBLISHDB_MAINDB_LOCATION, site + QLatin1String("/data/VPUBLISH.MDB"));
    EXPECT_EQ(settings.FILE_STORE_PATH, dir.file(QStringLiteral("published/STORE")));
    EXPECT_EQ(settings.FILE_STORE_ZIP, QStringLiteral("Z:\\ZIPPED"));
    // writeSite puts no OFFICE_EXPORT line into the site's settings, so this value cannot have
    // come from there.
    EXPECT_EQ(settings.OFFICE_EXPORT, QStringLiteral("PDF")) << "an imported site exports PDF";
    // Compares bytes, not text: Ö went in as D6 and must come out as C3 96, its UTF-8 form, with
    // the CR LF line ends kept.
    EXPECT_EQ(
        TempDir::read(ini + QLatin1String("VpubMap.Ini")),
        QString::fromUtf8("SHORTDWGNO,DOCNO,\r\nSHEETNO,SHEETNO,\r\nTITLE,TITLE,Öl\r\n").toUtf8());
    PathMapList maps;
    ASSERT_TRUE(subReadPathMaps(ini + QLatin1String("VpubPaths.Ini"), maps).ok);
    // One entry for each --map option. They must be stored with the data set, because the
    // vpublisher run below gets no maps on its command line.
    EXPECT_EQ(maps.size(), 3);

    // The documents, stored as Windows paths in the imported main database.
    {
        // The block limits the life of this connection, so that it is gone before vpublisher opens
        // the same database as another process.
        ConnectionSpec spec;
        spec.target = site + QLatin1String("/data/KORDB.MDB");
        Connection db(spec);
        db.open();
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM [DateTest]")).toInt(), 6);
        const struct {
            const char *dwgno, *fileDesc, *ext, *boid;
        } documents[] = {
            {"AB-1234-03", "F:\\Drawings\\PUMPS\\AB-1234", ".EPS", "BO-1"},
            {"DS-0050-A", "\\\\server\\drawings\\OFFICE\\DATA SHEET", ".RTF", "BO-2"},
        };
        for (const auto& d : documents) {
            db.execute(QStringLiteral("INSERT INTO [NEWMAIN] ([Dwgno], [Sheetno], [title], "
                                      "[FileDesc], [Ext], [Rev], [Revdescription], [archive]) "
                                      "VALUES (?, '1', 'Moved document', ?, ?, '3', '03', 0)"),
                       {QLatin1String(d.dwgno), QLatin1String(d.fileDesc), QLatin1String(d.ext)});
            // Number and sheet must equal those of the NEWMAIN row above, since they tie the
            // request to its document. UNPUB 0 asks for publishing, not withdrawal.
            db.execute(
                QStringLiteral("INSERT INTO [PublishRequest] ([DWGNO], [SHEETNO], [DBSOURCE], "
                               "[BOID], [UNPUB], [FAILED], [PUB_BY]) "
                               "VALUES (?, '1', '', ?, 0, 0, 'tester')"),
                {QLatin1String(d.dwgno), QLatin1String(d.boid)});
        }
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // No argument tells vpublisher which data set to use; RURUVUZ is what points it at the
    // imported one. The offscreen platform lets the Qt program run without a display.
    environment.insert(QStringLiteral("RURUVUZ"), site);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const ToolRun published =
        runProgram(tool("vpublisher"), {QStringLiteral("--verbose")}, environment);
    EXPECT_EQ(published.status, 0) << published.out.toStdString();
    EXPECT_TRUE(published.out.contains(QLatin1String("Publish Complete Success=2 Fail=0")))
        << published.out.toStdString();
    QStringList store = QDir(dir.file(QStringLiteral("published/STORE"))).entryList(QDir::Files);
    store.sort();
    // The published names come from the last part of the stored path, not from the drawing number
    // AB-1234-03 nor from the lower-case name on disk. Comparing the whole list also shows that
    // nothing else landed in the store.
    EXPECT_EQ(store,
              (QStringList{QStringLiteral("AB-1234.PDF"), QStringLiteral("DATA SHEET.PDF")}));
}

TEST(SiteImport, ASiteWithoutItsDataFolderLeavesNothingBehind) {
    TempDir dir;
    dir.write(QStringLiteral("site/VADIVUD.CFG"),
              windowsText({QStringLiteral("C:\\L"), QStringLiteral("F:\\CENTRAL"),
                           QStringLiteral("G:\\DATA"), QString()}));
    // The central folder is made so that the missing G:\DATA is what stops the import. C:\L is
    // missing as well, but that does not matter: the "no trap" case below has no such folder
    // either and succeeds.
    QDir().mkpath(dir.file(QStringLiteral("site/F/CENTRAL/INIFILES")));
    const ToolRun r = runProgram(tool("vpub-dataset"),
                                 {QStringLiteral("import-site"), dir.file(QStringLiteral("site")),
                                  QStringLiteral("--folder"), dir.file(QStringLiteral("new"))});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.contains(QLatin1String("G:\\DATA"))) << r.out.toStdString();
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("new/VADIVUD.CFG"))));

    // An existing data set is never written over.
    const QString kept = dir.write(QStringLiteral("old/VADIVUD.CFG"), "keep\r\n");
    // With its data folder in place the site no longer fails for the earlier reason, so the
    // refusal that follows is due to the VADIVUD.CFG already in the target.
    dir.write(QStringLiteral("site/G/DATA/readme.txt"), "no databases");
    const ToolRun again = runProgram(
        tool("vpub-dataset"), {QStringLiteral("import-site"), dir.file(QStringLiteral("site")),
                               QStringLiteral("--folder"), dir.file(QStringLiteral("old"))});
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(again.out.contains(QLatin1String("already exists"))) << again.out.toStdString();
    EXPECT_EQ(TempDir::read(kept), QByteArray("keep\r\n"));
}

// A site copy is often imported by root, and whoever made the copy decides its names and
// links: nothing outside the site folder may be read into the new data set.
TEST(SiteImport, NothingOutsideTheSiteFolderIsReadNorAnythingWritten) {
    // A null name marks the case that must succeed. The others must be refused with that text in
    // the message. Each plant function changes a site that is already complete, so a case differs
    // from the good one in a single point.
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> plant;
        const char* named;  // the name the refusal gives
    };
    const auto cfg = [](const TempDir& dir, const QString& central, const QString& data) {
        dir.write(QStringLiteral("site/VADIVUD.CFG"),
                  windowsText({QStringLiteral("C:\\L"), central, data, QString(),
                               QStringLiteral("C:\\TEMP"), QStringLiteral("D:"),
                               QStringLiteral("ADO-ACCESS")}));
    };
    // QFile::link does not replace an existing file, so a plant must first remove what stands at
    // the name. A failed assertion leaves just this lambda; it marks the test as failed, but the
    // loop goes on.
    const auto link = [](const TempDir& dir, const char* target, const char* name) {
        ASSERT_TRUE(QFile::link(dir.file(QLatin1String(target)), dir.file(QLatin1String(name))));
    };
    // The first case is the control: it proves that the plain site imports, so that the refusals
    // below can be put down to what was planted.
    const QList<Case> cases = {
        {"no trap", [](const TempDir&) {}, nullptr},
        {"central folder named with ..",
         [&](const TempDir& dir) {
             // F: stands for site/F, so the two steps up leave the site:
             // site/F/../../secret/central is the secret folder beside it.
             cfg(dir, QStringLiteral("F:\\..\\..\\secret\\central"), QStringLiteral("F:\\DATA"));
         },
         "secret/central"},
        {"data folder that is a link",
         [&](const TempDir& dir) {
             // The loop has already made a real DATA folder, which has to go before a link can
             // take its name.
             QDir(dir.file(QStringLiteral("site/F/DATA"))).removeRecursively();
             link(dir, "secret/data", "site/F/DATA");
         },
         "site/F/DATA"},
        {"Access file that is a link",
         [&](const TempDir& dir) { link(dir, "secret/data/KORDB.MDB", "site/F/DATA/KORDB.MDB"); },
         "site/F/DATA/KORDB.MDB"},
        {"configuration file that is a link",
         [&](const TempDir& dir) {
             QFile::remove(dir.file(QStringLiteral("site/F/CENTRAL/INIFILES/VpubSelect.Ini")));
             link(dir, "secret/central/INIFILES/VpubSelect.Ini",
                  "site/F/CENTRAL/INIFILES/VpubSelect.Ini");
         },
         "VpubSelect.Ini"},
        {"database setting named with ..",
         [&](const TempDir& dir) {
             // Here both folders are in order and free of links; just the database path inside the
             // settings file climbs out of the site.
             dir.write(QStringLiteral("site/F/CENTRAL/INIFILES/Vpublisher.Ini"),
                       windowsText({QStringLiteral(
                           "[PUBLISHDB_MAINDB_LOCATION]=F:\\..\\..\\secret\\data\\KORDB.MDB")}));
         },
         "secret/data/KORDB.MDB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // What only root may read, beside the site copy.
        dir.write(QStringLiteral("secret/central/INIFILES/Vpublisher.Ini"),
                  windowsText({QStringLiteral("[FILE_STORE_PATH]=/root/secret-store")}));
        dir.write(QStringLiteral("secret/central/INIFILES/VpubSelect.Ini"),
                  windowsText({QStringLiteral("[TITLE]='secret'")}));
        dir.write(QStringLiteral("secret/data/KORDB.MDB"), "root's database");
        // The modes show what is at stake but do not stop the importer, which runs under the same
        // account as this test. The refusal therefore has to come from its own check of the path.
        for (const QString& file : {QStringLiteral("secret/central/INIFILES/Vpublisher.Ini"),
                                    QStringLiteral("secret/central/INIFILES/VpubSelect.Ini"),
                                    QStringLiteral("secret/data/KORDB.MDB")})
            QFile::setPermissions(dir.file(file), QFile::ReadOwner | QFile::WriteOwner);
        cfg(dir, QStringLiteral("F:\\CENTRAL"), QStringLiteral("F:\\DATA"));
        dir.write(QStringLiteral("site/F/CENTRAL/INIFILES/Vpublisher.Ini"),
                  windowsText({QStringLiteral("[PUBLISHDB_TABLE_MAIN]=PUBLISHED")}));
        dir.write(QStringLiteral("site/F/CENTRAL/INIFILES/VpubSelect.Ini"),
                  windowsText({QStringLiteral("[DRGTYPE]='ASSEMBLY'")}));
        QDir().mkpath(dir.file(QStringLiteral("site/F/DATA")));
        // Must come last, after the good site is written; otherwise the writes above would replace
        // the trap or go through its link.
        c.plant(dir);

        const QString made = dir.file(QStringLiteral("new"));
        const ToolRun r = runProgram(
            tool("vpub-dataset"), {QStringLiteral("import-site"), dir.file(QStringLiteral("site")),
                                   QStringLiteral("--folder"), made});
        if (!c.named) {
            EXPECT_EQ(r.status, 0) << r.out.toStdString();
            EXPECT_TRUE(QFile::exists(made + QLatin1String("/VADIVUD.CFG")));
            continue;
        }
        EXPECT_EQ(r.status, 1) << r.out.toStdString();
        // The refusal must be exactly one line, and that line must hold the offending path, so
        // that the user can tell which name to correct.
        const QStringList refusal =
            r.out.split(QLatin1Char('\n')).filter(QLatin1String("lies outside the site folder"));
        ASSERT_EQ(refusal.size(), 1) << r.out.toStdString();
        EXPECT_TRUE(refusal[0].contains(QLatin1String(c.named))) << r.out.toStdString();
        // Looks for the folder itself, not just for files in it: the import must refuse before it
        // creates anything.
        EXPECT_FALSE(QFileInfo::exists(made)) << "nothing written";
        // This text stands in the secret Vpublisher.Ini, so finding it in the output would mean
        // that the file had been read and repeated.
        EXPECT_FALSE(r.out.contains(QLatin1String("secret-store"))) << r.out.toStdString();
    }
}

// Covers the three exit statuses a calling script can tell apart: 0 when the tables came over, 1
// when the source is refused, 64 when the command line is wrong.
TEST(ImportAccessCommand, PrintsALinePerTableAndItsStatusSaysWhetherAllCameOver) {
    const QString access = test::requireTestData(QStringLiteral("access/ASampleDatabase.accdb"));
    if (access.isEmpty()) return;
    TempDir dir;
    const QString target = dir.file(QStringLiteral("assets.db"));
    // A dry run takes no target and prints the column types it would use. Access keeps Currency
    // with four decimals, hence DECIMAL(19,4).
    const ToolRun dry = runProgram(tool("vpub-dataset"), {QStringLiteral("import-access"),
                                                          QStringLiteral("--dry-run"), access});
    EXPECT_EQ(dry.status, 0) << dry.out.toStdString();
    EXPECT_TRUE(dry.out.contains(QLatin1String("\"Cost\" Currency -> DECIMAL(19,4)")))
        << dry.out.toStdString();

    const ToolRun real =
        runProgram(tool("vpub-dataset"), {QStringLiteral("import-access"), access, target});
    EXPECT_EQ(real.status, 0) << real.out.toStdString();
    EXPECT_TRUE(
        real.out.contains(QLatin1String("Table \"Asset Items\": 65 rows read, 65 rows written")))
        << real.out.toStdString();

    // The name ends in .mdb but the content is plain text, so a check of the extension alone would
    // let it pass.
    const QString text = dir.write(QStringLiteral("notes.mdb"), "not a database\r\n");
    const ToolRun refused =
        runProgram(tool("vpub-dataset"),
                   {QStringLiteral("import-access"), text, dir.file(QStringLiteral("notes.db"))});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.out.contains(QLatin1String("is not an Access database")))
        << refused.out.toStdString();
    // A refused source must not leave an empty target behind that could be taken for an imported
    // database.
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("notes.db"))));

    // The same call as the dry run but without its option, so the target is missing. 64 is
    // EX_USAGE of sysexits.h, which keeps a wrong call apart from a failed import.
    const ToolRun usage =
        runProgram(tool("vpub-dataset"), {QStringLiteral("import-access"), access});
    EXPECT_EQ(usage.status, 64);
}
