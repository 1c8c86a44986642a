/*
 * Checks the text-only path functions with tables of inputs and expected results: splitting a path
 * or its root, cleaning a name, building a store file name and adding a separator. The paths need
 * not exist, since only strings are compared. Windows and Unix forms stand side by side in the
 * tables because both separators are accepted on either platform.
 */
#include <QDir>

#include <gtest/gtest.h>

#include "export/path_text.h"

using namespace vpub;

namespace {
// Reads the literal as UTF-8, which names such as "Zürich" need.
QString q(const char* s) {
    return QString::fromUtf8(s);
}
}  // namespace

TEST(SplitPath, ExtensionFromTheLastDotNamesInUpperCase) {
    struct Case {
        const char *path, *folder, *file, *stem, *ext;
    };
    // Folder, file and stem come back in upper case while the extension keeps its case:
    // "Plan.v2.dwg" gives the stem "PLAN.V2" and ".dwg". The dot in "drawings.2024" belongs to the
    // folder and starts no extension, and ".hidden" is all extension with an empty stem.
    const QList<Case> cases = {
        {"C:\\Data\\Plan.v2.dwg", "C:\\DATA", "PLAN.V2.DWG", "PLAN.V2", ".dwg"},
        {"/srv/drawings.2024/README", "/SRV/DRAWINGS.2024", "README", "README", ""},
        {"/srv/docs/Notes.", "/SRV/DOCS", "NOTES.", "NOTES", "."},
        {"C:/mixed\\Zürich Plan.Tif", "C:/MIXED", "ZÜRICH PLAN.TIF", "ZÜRICH PLAN", ".Tif"},
        {"/srv/.hidden", "/SRV", ".HIDDEN", "", ".hidden"},
    };
    for (const Case& c : cases) {
        QString folder, file, stem, ext;
        subSplitPath(q(c.path), folder, file, stem, ext);
        EXPECT_EQ(folder, q(c.folder)) << c.path;
        EXPECT_EQ(file, q(c.file)) << c.path;
        EXPECT_EQ(stem, q(c.stem)) << c.path;
        EXPECT_EQ(ext, q(c.ext)) << c.path;
    }
    // A path without a separator leaves the four outputs untouched, so a caller has to set them
    // beforehand.
    QString folder = q("keep"), file = q("keep"), stem = q("keep"), ext = q("keep");
    subSplitPath(q("plan.dwg"), folder, file, stem, ext);
    EXPECT_EQ(folder + file + stem + ext, q("keepkeepkeepkeep"));
}

TEST(CleanFileName, ReplacementsAndBlankRuns) {
    struct Case {
        const char* text;
        bool dashes, lineBreaks;
        const char* expected;
    };
    // Runs of blanks are cut to two, so three or four become two. Slashes turn into dashes when
    // dashes is set and stay as they are when it is not.
    const QList<Case> cases = {
        {"a,b:c'd", true, true, "a-b-c-d"},
        {"a,b:c'd", false, true, "a b c d"},
        {"a/b\\c", true, true, "a-b-c"},
        {"a/b\\c", false, true, "a/b\\c"},
        {"a\r\nb", true, true, "a- b"},
        {"a\r\nb", false, false, "a \nb"},
        {"a b", true, true, "a b"},
        {"a   b", true, true, "a  b"},
        {"a    b", true, true, "a  b"},
        {"a,  b", false, true, "a  b"},  // the blank made from "," counts as emitted
        {"\"Zürich\"", true, true, "\"Zürich\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fnCleanFileName(q(c.text), c.dashes, c.lineBreaks), q(c.expected)) << c.text;
}

TEST(StoreFileName, NeverLeavesTheStoreFolder) {
    struct Case {
        QString stem, ext, expected;
    };
    // Names made of dots alone come back empty, but "..." before "TIF" is an ordinary name.
    // Separators in the extension become dashes too, so the dots between them climb no folder. The
    // zero character is added as a QChar because q() would stop at it.
    const QList<Case> cases = {
        {q("PLAN, REV: A"), q(".PDF"), q("PLAN- REV- A.PDF")},
        {q(".."), q(""), q("")},
        {q("."), q(""), q("")},
        {q(".."), q(".TIF"), q("...TIF")},
        {QStringLiteral("A") + QChar(0) + QStringLiteral("B"), q(".TIF"), q("A-B.TIF")},
        {q("A\tB"), q(".PDF"), q("A-B.PDF")},
        {q("X"), q("/../../etc/passwd"), q("X-..-..-etc-passwd")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fnStoreFileName(c.stem, c.ext), c.expected) << c.stem.toStdString();
}

TEST(SplitRoot, DrivesSharesAndPlainPaths) {
    struct Case {
        const char *path, *root, *rest;
    };
    // Root and rest joined give the path again in each row. A server without a share has no root.
    const QList<Case> cases = {
        {"C:\\Data\\plan.dwg", "C:\\", "Data\\plan.dwg"},
        {"\\\\server\\share\\a\\b.dwg", "\\\\server\\share\\", "a\\b.dwg"},
        {"\\\\server", "", "\\\\server"},
        {"//server/share/a.dwg", "//server/share/", "a.dwg"},
        {"/srv/data/plan.dwg", "", "/srv/data/plan.dwg"},
        {"abc\\\\def", "abc\\", "\\def"},
    };
    for (const Case& c : cases) {
        QString rest = q("x"), root = q("x");
        // The call takes rest before root, the reverse of the table. Both start as "x" to show
        // that even an empty result is written.
        subSplitRoot(q(c.path), rest, root);
        EXPECT_EQ(root, q(c.root)) << c.path;
        EXPECT_EQ(rest, q(c.rest)) << c.path;
    }
}

TEST(AddBackslash, OnlyWhenMissing) {
    const QString sep = QDir::separator();
    // An empty path stays empty; a separator added to it would name the root folder.
    EXPECT_EQ(fnAddBackslash(QString()), QString());
    EXPECT_EQ(fnAddBackslash(q("/srv/a")), q("/srv/a") + sep);
    EXPECT_EQ(fnAddBackslash(q("/srv/a/")), q("/srv/a/"));
    // A final backslash counts as a separator even where the platform uses "/".
    EXPECT_EQ(fnAddBackslash(q("C:\\a\\")), q("C:\\a\\"));
}
