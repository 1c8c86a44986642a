/*
 * Checks the way from a stored Windows path to a name on the local disk. The first test reads a
 * table of prefix and folder rows from text, saves it and reads it back, with the table passed
 * from step to step. The two middle tests need no files, since mapping and root finding work on
 * strings alone. The last one builds a small folder tree, because there the result also depends on
 * which names exist.
 */
#include <QDir>

#include <gtest/gtest.h>

#include "config/list_files.h"
#include "config/path_maps.h"
#include "support/temp_dir.h"

using namespace vpub;
using vpub::test::TempDir;

namespace {

// Joins both fields of each row, so that one comparison covers prefixes, folders and their order.
// Windows allows no '|' in file names, so the join stays readable; an empty folder shows as a bar
// at the end, as in "G:\|".
QStringList rows(const PathMapList& list) {
    QStringList out;
    for (const PathMap& m : list) out << m.WindowsPrefix + QLatin1Char('|') + m.LocalFolder;
    return out;
}

}  // namespace

TEST(PathMapsFile, ReadsSavesAndDropsUnfilledRows) {
    TempDir dir;
    // As written on Windows: Windows-1252, CR LF; a folder holding a comma is quoted.
    const QString path = dir.write(QStringLiteral("VpubPaths.Ini"),
                                   " F:\\DRAWINGS\\ , /srv/drawings/ \r\n"
                                   ",/nowhere/\r\n"
                                   "\\\\SERVER\\PL\xC4NE\\,\"/mnt/plans, old/\"\r\n"
                                   "G:\\");
    // Starts with a row of its own to show that reading replaces the table instead of adding to
    // it.
    PathMapList list{{QStringLiteral("old"), QStringLiteral("old")}};
    ASSERT_TRUE(subReadPathMaps(path, list).ok);
    // Blanks around both fields are gone, and so is the row without a prefix. The last row has
    // neither comma nor line end, yet it stays, with an empty folder.
    EXPECT_EQ(rows(list), (QStringList{QStringLiteral("F:\\DRAWINGS\\|/srv/drawings/"),
                                       QString::fromUtf8("\\\\SERVER\\PLÄNE\\|/mnt/plans, old/"),
                                       QStringLiteral("G:\\|")}));

    list.append({QStringLiteral("UNKNOWN"), QStringLiteral("UNKNOWN")});
    list.append({QStringLiteral("H:\\"), QStringLiteral("unknown")});
    // INIFILES does not exist yet, so the save has to create the folder too.
    const QString saved = dir.file(QStringLiteral("INIFILES/VpubPaths.Ini"));
    ASSERT_TRUE(subSavePathMaps(list, saved));
    EXPECT_EQ(TempDir::read(saved), QString::fromUtf8("F:\\DRAWINGS\\,/srv/drawings/\r\n"
                                                      "\\\\SERVER\\PLÄNE\\,\"/mnt/plans, old/\"\r\n"
                                                      "G:\\,\r\n")
                                        .toUtf8());
    PathMapList back;
    ASSERT_TRUE(subReadPathMaps(saved, back).ok);
    EXPECT_EQ(rows(back), rows(list.mid(0, 3)));

    // A failed read also empties the table: back held three rows until here.
    EXPECT_FALSE(subReadPathMaps(dir.file(QStringLiteral("none.Ini")), back).ok);
    EXPECT_TRUE(back.isEmpty());
}

TEST(PathMaps, LongestPrefixWinsLetterCaseIgnored) {
    // The shortest F: prefix comes first, so taking the first match instead of the longest would
    // fail. Prefixes and folders occur with and without a closing separator, and the join must
    // give exactly one slash either way.
    const PathMapList maps{
        {QStringLiteral("F:\\"), QStringLiteral("/srv/f")},
        {QStringLiteral("F:\\DRAWINGS\\"), QStringLiteral("/srv/drawings/")},
        {QStringLiteral("f:\\drawings\\pumps"), QStringLiteral("/srv/pumps")},
        {QStringLiteral("\\\\SERVER\\DRAWINGS\\"), QStringLiteral("/mnt/drawings/")},
        {QStringLiteral("K:\\"), QString()},  // no folder: maps nothing
    };
    // The first path fits all three F: rows. The longest, f:\drawings\pumps, leaves \AB-1234.DWG,
    // which becomes /srv/pumps/AB-1234.DWG. Only the comparison ignores letter case; the remainder
    // keeps its spelling, with slashes for backslashes.
    const struct {
        const char* stored;
        const char* local;  // "" when no row maps it
    } cases[] = {
        {"F:\\DRAWINGS\\PUMPS\\AB-1234.DWG", "/srv/pumps/AB-1234.DWG"},
        {"f:/Drawings/Valves/VB.TIF", "/srv/drawings/Valves/VB.TIF"},
        // "PUMPS" without a trailing separator matches the whole folder name only.
        {"F:\\DRAWINGS\\PUMPSET\\X.TIF", "/srv/drawings/PUMPSET/X.TIF"},
        {"F:\\OTHER\\Y.DOC", "/srv/f/OTHER/Y.DOC"},
        {"\\\\server\\drawings\\sub dir\\A B.PDF", "/mnt/drawings/sub dir/A B.PDF"},
        {"\\\\SERVER\\OTHER\\A.PDF", ""},
        {"G:\\DRAWINGS\\A.TIF", ""},
        {"K:\\A.TIF", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fnMapWindowsPath(QLatin1String(c.stored), maps), QLatin1String(c.local))
            << c.stored;
}

TEST(PathMaps, WindowsPathsAndTheirRoots) {
    // One letter and a colon, or two leading backslashes, make a Windows path; a single backslash
    // does not. The root keeps its letter case but always ends in a backslash, even for a bare
    // "F:". For a network path it takes in server and share.
    const struct {
        const char* path;
        bool windows;
        const char* root;
    } cases[] = {
        {"F:\\DRAWINGS\\A.DWG", true, "F:\\"},
        {"c:/plexora/central", true, "c:\\"},
        {"F:", true, "F:\\"},
        {"\\\\SERVER\\SHARE\\X\\Y", true, "\\\\SERVER\\SHARE\\"},
        {"\\\\SERVER", true, "\\\\SERVER\\"},
        {"/srv/drawings/A.DWG", false, nullptr},
        {"\\data\\A.DWG", false, nullptr},
        {"relative\\A.DWG", false, nullptr},
        {"FF:\\A", false, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fnIsWindowsPath(QLatin1String(c.path)), c.windows) << c.path;
        if (c.root) {
            EXPECT_EQ(fnWindowsRoot(QLatin1String(c.path)), QLatin1String(c.root)) << c.path;
        }
    }
}

TEST(LocalPath, MapsThenFindsTheFileWhateverItsLetterCase) {
    TempDir dir;
    dir.write(QStringLiteral("drawings/Pumps/ab-1234.tif"), "x");
    // Two names differing only in case need a case-sensitive file system; elsewhere the second
    // write would hit the first file and the clash tested below could not arise.
    dir.write(QStringLiteral("drawings/Twice/a.tif"), "x");
    dir.write(QStringLiteral("drawings/Twice/A.TIF"), "x");
    dir.write(QStringLiteral("drawings/Exact/b.tif"), "x");
    dir.write(QStringLiteral("drawings/Exact/B.TIF"), "x");
    const QString root = dir.path();
    const PathMapList maps{{QStringLiteral("F:\\DRAWINGS\\"), root + QLatin1String("/drawings/")}};

    // The table gives .../drawings/PUMPS/AB-1234.TIF. The lookup then replaces each level by the
    // spelling found on disk, folders included.
    LocalPath p = fnLocalPath(QStringLiteral("F:\\DRAWINGS\\PUMPS\\AB-1234.TIF"), maps);
    EXPECT_TRUE(p.ok()) << p.problem.toStdString();
    EXPECT_EQ(p.path, root + QLatin1String("/drawings/Pumps/ab-1234.tif"));

    // A path that is no Windows path is looked up the same way.
    p = fnLocalPath(root + QLatin1String("/DRAWINGS/pumps/AB-1234.TIF"), maps);
    EXPECT_EQ(p.path, root + QLatin1String("/drawings/Pumps/ab-1234.tif"));

    // Missing: as mapped, from the first level that is missing (a folder still to be made).
    p = fnLocalPath(QStringLiteral("F:\\DRAWINGS\\PUMPS\\NEW\\X.PDF"), maps);
    // So ok() does not promise that the file exists, only that the path is usable and unambiguous.
    EXPECT_TRUE(p.ok());
    EXPECT_EQ(p.path, root + QLatin1String("/drawings/Pumps/NEW/X.PDF"));

    // Two names that differ only in case: a problem naming both; the exact name needs none.
    p = fnLocalPath(QStringLiteral("F:\\DRAWINGS\\TWICE\\a.Tif"), maps);
    EXPECT_FALSE(p.ok());
    EXPECT_TRUE(p.problem.contains(root + QLatin1String("/drawings/Twice/a.tif")) &&
                p.problem.contains(root + QLatin1String("/drawings/Twice/A.TIF")))
        << p.problem.toStdString();
    // b.tif matches too when case is ignored, but an exact match settles it. The folder EXACT is
    // still found as Exact.
    p = fnLocalPath(QStringLiteral("F:\\DRAWINGS\\EXACT\\B.TIF"), maps);
    EXPECT_TRUE(p.ok());
    EXPECT_EQ(p.path, root + QLatin1String("/drawings/Exact/B.TIF"));

    // No row maps the drive: the problem names the prefix.
    p = fnLocalPath(QStringLiteral("G:\\DRAWINGS\\A.TIF"), maps);
    EXPECT_FALSE(p.ok());
    EXPECT_TRUE(p.problem.contains(QLatin1String("G:\\"))) << p.problem.toStdString();
    EXPECT_TRUE(p.problem.contains(QLatin1String("VpubPaths.Ini"))) << p.problem.toStdString();
}
