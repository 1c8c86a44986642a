/*
 * Checks how the small workstation files are found, read and written: the configuration file, the
 * screen layout and the tree folder file. The tests work in a temporary folder and, where the
 * environment matters, hand in a fixed one, so the settings of the real machine play no part.
 * Reading is checked with tables of raw bytes and the values expected from them. Writing is
 * checked twice, first byte for byte and then by reading the file back, so that writer and reader
 * cannot drift apart unnoticed.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "environment/workstation_files.h"
#include "platform/system_env.h"
#include "support/temp_dir.h"

using namespace vpub;
using vpub::test::TempDir;

namespace {

// The default screen centre is worked out from the screen size, so the tests fix that size here;
// the rest behaves as in FixedSystemEnv.
class ScreenEnv : public FixedSystemEnv {
public:
    explicit ScreenEnv(QSize size) : size_(size) {}
    QSize screenSize() const override { return size_; }

private:
    QSize size_;
};

// Copies the whole array, empty slots included, so a comparison also proves that values missing
// from the file come back as empty strings.
QStringList valuesOf(const WorkstationFileValues& v) {
    return {std::begin(v.values), std::end(v.values)};
}

}  // namespace

TEST(WorkstationConfigPath, FolderFromRuruvuzAndSuffixFromRorodi) {
    TempDir dir;
    FixedSystemEnv env({{QStringLiteral("RURUVUZ"), dir.path()}});
    EXPECT_EQ(workstationConfigPath(env), dir.path() + QStringLiteral("/VADIVUD.CFG"));
    // The suffix goes between the name and the extension. The variable is looked up on each call,
    // so changing it on the same object is enough.
    env.set(QStringLiteral("RORODI"), QStringLiteral("2"));
    EXPECT_EQ(workstationConfigPath(env), dir.path() + QStringLiteral("/VADIVUD2.CFG"));
}

TEST(WorkstationConfigPath, DefaultFolderIsCreated) {
    TempDir dir;
    // An empty RURUVUZ counts as not set, so XDG_CONFIG_HOME decides. The "xdg" folder does not
    // exist yet; asking for the path creates it together with "plexora".
    FixedSystemEnv env({{QStringLiteral("RURUVUZ"), QString()},
                        {QStringLiteral("XDG_CONFIG_HOME"), dir.file(QStringLiteral("xdg"))}});
    EXPECT_EQ(workstationConfigPath(env), dir.path() + QStringLiteral("/xdg/plexora/VADIVUD.CFG"));
    EXPECT_TRUE(QFileInfo(dir.file(QStringLiteral("xdg/plexora"))).isDir());

    // With neither variable present the path falls back to ".config" below HOME, and that folder
    // is created too.
    FixedSystemEnv homeOnly({{QStringLiteral("HOME"), dir.path()}});
    EXPECT_EQ(workstationConfigPath(homeOnly),
              dir.path() + QStringLiteral("/.config/plexora/VADIVUD.CFG"));
    EXPECT_TRUE(QFileInfo(dir.file(QStringLiteral(".config/plexora"))).isDir());
}

TEST(ReadWorkstationFile, FreeFormatValues) {
    struct Case {
        const char* name;
        QByteArray file;
        QStringList values;
    };
    // A comma ends a value just as a line end does, unless the value is quoted. "/my,folder" thus
    // becomes two values and pushes "/d" from the third place to the fourth. An empty line still
    // takes a place, as the four-line case shows. The byte E9 followed by a line end is not valid
    // UTF-8 and must be read as Windows-1252 "é".
    const Case cases[] = {
        {"seven lines",
         "/l\r\n/c\r\n/d\r\nP\r\n/t\r\nD:\r\nADOSQL\r\n",
         {"/l", "/c", "/d", "P", "/t", "D:", "ADOSQL"}},
        {"four lines", "/l\r\n/c\r\n/d\r\n\r\n", {"/l", "/c", "/d", "", "", "", ""}},
        {"blanks skipped, quotes removed",
         "  /l\n\"/c, shared\"\n/d\nP\n",
         {"/l", "/c, shared", "/d", "P", "", "", ""}},
        {"comma cuts a path and shifts the rest",
         "/l\r\n/my,folder\r\n/d\r\nP\r\n/t\r\n",
         {"/l", "/my", "folder", "/d", "P", "/t", ""}},
        {"extra values ignored", "a,b,c,d,e,f,g,h,i\r\n", {"a", "b", "c", "d", "e", "f", "g"}},
        {"Windows-1252 path",
         "/l\xE9\r\n/c\r\n/d\r\nP\r\n",
         {QStringLiteral(u"/lé"), "/c", "/d", "P", "", "", ""}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const auto v = readWorkstationFile(dir.write(QStringLiteral("VADIVUD.CFG"), c.file));
        ASSERT_TRUE(v.has_value()) << c.name;
        EXPECT_EQ(valuesOf(*v), c.values) << c.name;
    }
}

TEST(ReadWorkstationFile, FewerThanFourValuesOrNoFile) {
    TempDir dir;
    // Three paths without a further line are too few, while an extra empty line would supply the
    // fourth value. Zero bytes and control characters must not pass as values either.
    const QByteArray bad[] = {"", "/l\r\n/c\r\n/d", QByteArray(3000, '\0'), "\x01\x02"};
    for (const QByteArray& bytes : bad)
        EXPECT_FALSE(
            readWorkstationFile(dir.write(QStringLiteral("VADIVUD.CFG"), bytes)).has_value());
    // A missing file gives the same empty result as a short one, so a caller that treats the two
    // differently has to look for the file itself.
    EXPECT_FALSE(readWorkstationFile(dir.file(QStringLiteral("none.CFG"))).has_value());
}

TEST(NormaliseDatabaseType, CaseSensitiveMapping) {
    // Only exact spellings match; case and a leading blank count, and anything else becomes
    // ACCESS. The mapping must not be applied twice to a server type: ADO-SQL gives ADOSQL, but
    // ADOSQL as input gives ACCESS.
    const std::pair<const char*, const char*> cases[] = {{"ADO-ACCESS", "ADOACCESS"},
                                                         {"ADOACCESS", "ADOACCESS"},
                                                         {"ADO-SQL", "ADOSQL"},
                                                         {"ADO-SQLSERVER", "ADOSQL"},
                                                         {"ado-access", "ACCESS"},
                                                         {"ADOSQL", "ACCESS"},
                                                         {"", "ACCESS"},
                                                         {" ADO-ACCESS", "ACCESS"},
                                                         {"ACCESS", "ACCESS"}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(normaliseDatabaseType(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(CreateWorkstationConfig, DefaultFileReadsBackAsAnAccessDataSet) {
    TempDir dir;
    const QString path = dir.file(QStringLiteral("VADIVUD.CFG"));
    // Old content is put there first to show that the file is replaced and not appended to.
    dir.write(QStringLiteral("VADIVUD.CFG"), "old content\r\n");
    ASSERT_TRUE(subCreateWorkstationConfig(path, QStringLiteral("/opt/vpub")));
    EXPECT_EQ(TempDir::read(path), QByteArray("/opt/vpub\r\n/opt/vpub/Central\r\n"
                                              "/opt/vpub/Central/data\r\n\r\n/opt/vpub/TEMP\r\n"
                                              "D:\r\nADO-ACCESS\r\n"));
    const auto v = readWorkstationFile(path);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->values[0], QStringLiteral("/opt/vpub"));
    EXPECT_EQ(v->values[2], QStringLiteral("/opt/vpub/Central/data"));
    // The type is found in the seventh slot only because the empty product line before it keeps
    // its place.
    EXPECT_EQ(normaliseDatabaseType(v->values[6]), QStringLiteral("ADOACCESS"));

    // The writer does not create missing folders; it reports failure, and the caller has to
    // provide the folder.
    EXPECT_FALSE(subCreateWorkstationConfig(dir.file(QStringLiteral("no/such/VADIVUD.CFG")),
                                            QStringLiteral("/opt/vpub")));
}

TEST(SaveWorkstationConfig, SevenLinesAndCommasReadBackWhole) {
    TempDir dir;
    const QString path = dir.file(QStringLiteral("VADIVUD2.CFG"));
    // The values are given by position, in the same order as the lines of the file. Reordering the
    // members of the struct would silently mix up the paths.
    WorkstationConfig w{QStringLiteral("/home/u/local"), QStringLiteral("/srv/central, main"),
                        QStringLiteral("/srv/data"),     QStringLiteral("PX"),
                        QStringLiteral("/tmp"),          QStringLiteral("E:"),
                        QStringLiteral("ADO-SQL")};
    ASSERT_TRUE(subSaveWorkstationConfig(path, w));
    // Only the value with the comma is quoted. Without the quotes the reader would see eight
    // values, drop the last one and take "E:" for the database type.
    EXPECT_EQ(TempDir::read(path),
              QByteArray("/home/u/local\r\n\"/srv/central, main\"\r\n/srv/data\r\n"
                         "PX\r\n/tmp\r\nE:\r\nADO-SQL\r\n"));
    const auto v = readWorkstationFile(path);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(valuesOf(*v), (QStringList{w.LocalPath, w.CentralPath, w.DataPath, w.ProductType,
                                         w.TempPath, w.RemovableDrive, w.DatabaseType}));
}

TEST(ReadScreenLayout, ValuesRoundingAndRejection) {
    struct Case {
        const char* name;
        QByteArray file;
        ScreenLayout expected;  // Left, Width, Top, Height, CentreX, CentreY
    };
    // The centre comes from the screen, 1920 * 15 / 2 = 14400 and 1080 * 15 / 2 = 8100; the other
    // four defaults are fixed.
    const ScreenLayout defaults{0, 15000, 0, 11500, 14400, 8100};  // 1920 x 1080 pixels
    // An accepted layout has its centre at left + width / 2, for example 100 + 9000 / 2 = 4600.
    // Rounding comes before the range check: -60.5 becomes -60 and is accepted, while -61 is
    // refused. Text read as 0 fails as a width. One bad value brings back the full set of
    // defaults.
    const Case cases[] = {
        {"accepted", "100\r\n9000\r\n200\r\n7000\r\n", {100, 9000, 200, 7000, 4600, 3700}},
        {"one line with extra values", "0,1001,0,1003,1,2,3,4,5\r\n", {0, 1001, 0, 1003, 500, 502}},
        {"values rounded half to even",
         "-60.5,2000.5,10.5,3001.5\r\n",
         {-60, 2000, 10, 3002, 940, 1511}},
        {"lowest accepted", "-60,500,-60,500\r\n", {-60, 500, -60, 500, 190, 190}},
        {"width 60,000", "0,60000,0,9000\r\n", defaults},
        {"height 40,001", "0,9000,0,40001\r\n", defaults},
        {"left -61", "-61,9000,0,9000\r\n", defaults},
        {"top -61", "0,9000,-61,9000\r\n", defaults},
        {"text counts as 0", "0,wide,0,9000\r\n", defaults},
        {"fewer than four values", "0,9000,0\r\n", defaults},
        {"far beyond any screen", "1e300,9000,0,9000\r\n", defaults},
        {"junk", QByteArray(4000, '\xFF'), defaults},
    };
    const ScreenEnv env(QSize(1920, 1080));
    for (const Case& c : cases) {
        TempDir dir;
        dir.write(QStringLiteral("SCREEN.DAT"), c.file);
        const ScreenLayout s = subReadScreenLayout(dir.path(), env);
        const ScreenLayout& e = c.expected;
        // Comparing lists makes a mismatch print all six numbers at once.
        EXPECT_EQ(QList<int>({s.Left, s.Width, s.Top, s.Height, s.CentreX, s.CentreY}),
                  QList<int>({e.Left, e.Width, e.Top, e.Height, e.CentreX, e.CentreY}))
            << c.name;
    }
}

TEST(ReadScreenLayout, MissingFileUsesTheScreenCentre) {
    TempDir dir;
    // The odd sizes make both centres end in .5, one to be rounded up and one down. Cutting off
    // would fail the first check, and always rounding halves up the second.
    const ScreenLayout s = subReadScreenLayout(dir.path(), ScreenEnv(QSize(1025, 767)));
    EXPECT_EQ(QList<int>({s.Left, s.Width, s.Top, s.Height}), QList<int>({0, 15000, 0, 11500}));
    EXPECT_EQ(s.CentreX, 7688);  // 1025 * 15 / 2 = 7687.5, rounded to even
    EXPECT_EQ(s.CentreY, 5752);  // 767 * 15 / 2 = 5752.5
}

TEST(ReadTreeDir, CreatedWhenMissingAndReadWhenPresent) {
    TempDir dir;
    const QString tree = dir.file(QStringLiteral("TREEDIR.DAT"));
    // Blanks around the folder name are ignored, and the missing file is made from the first two
    // characters of the trimmed path.
    ASSERT_TRUE(subReadTreeDir(QStringLiteral("  ") + dir.path() + QStringLiteral("  ")));
    EXPECT_EQ(TempDir::read(tree), dir.path().left(2).toUtf8() + "\r\n");

    // A file that is already there is read and left as it is, although its drive does not match
    // the folder.
    dir.write(QStringLiteral("TREEDIR.DAT"), "F:\r\n");
    EXPECT_TRUE(subReadTreeDir(dir.path()));
    EXPECT_EQ(TempDir::read(tree), QByteArray("F:\r\n"));

    // The folder itself is not created, so the file cannot be written and the call reports
    // failure.
    EXPECT_FALSE(subReadTreeDir(dir.file(QStringLiteral("missing-folder"))));
}
