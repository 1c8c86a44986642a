/*
 * Runs the path and file helpers on real files in temporary folders and checks both the returned
 * value and what is then on disk. Helpers that can show a message box get a RecordingMessages
 * instead, which keeps every message in order and, for the copy, supplies answers queued before
 * the call. An empty list of messages is therefore a result too: it shows that the helper settled
 * the case without involving the user.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/event_pump.h"
#include "platform/files.h"
#include "support/recording_messages.h"
#include "support/temp_dir.h"

using namespace vpub;
using vpub::test::RecordingMessages;
using vpub::test::TempDir;

TEST(FileAccessible, ExistingEmptyMissingAndInvalid) {
    TempDir dir;
    const QString empty = dir.write(QStringLiteral("empty.txt"), {});
    // The text is not empty beforehand, so the check below proves that a successful call clears
    // it.
    QString msg = QStringLiteral("stale");
    EXPECT_TRUE(fnFileAccessible(empty, msg));
    EXPECT_TRUE(msg.isEmpty());

    // A missing file is an ordinary "no": the result is false and the text stays empty, unlike the
    // invalid name below.
    EXPECT_FALSE(fnFileAccessible(dir.file(QStringLiteral("missing.txt")), msg));
    EXPECT_TRUE(msg.isEmpty());

    EXPECT_FALSE(fnFileAccessible(QString(), msg));
    EXPECT_EQ(msg, QStringLiteral("Unable to access file:"));

    // A folder has no file length.
    EXPECT_FALSE(fnFileAccessible(dir.path(), msg));
    EXPECT_FALSE(msg.isEmpty());
}

TEST(FileAccessible, AcceptsBackslashPaths) {
    TempDir dir;
    dir.write(QStringLiteral("a/b.txt"), "x");
    // On Linux a backslash is a legal character in a file name, so the file is found only if the
    // separators are converted first.
    EXPECT_TRUE(fnFileAccessible(dir.path() + QStringLiteral("\\a\\b.txt")));
}

TEST(FindFile, ListsNormalFilesOnly) {
    TempDir dir;
    dir.write(QStringLiteral("drawing.tif"), "x");
    dir.write(QStringLiteral(".hidden.tif"), "x");
    QDir(dir.path()).mkdir(QStringLiteral("folder.tif"));
    // nameLength counts the bare name without its folder: "drawing.tif" has 11 characters, where
    // "folder.tif" would give 10.
    EXPECT_EQ(fnFindFile(dir.file(QStringLiteral("*.tif"))).nameLength, 11);
    EXPECT_EQ(fnFindFile(dir.file(QStringLiteral("*.pdf"))).nameLength, 0);
    EXPECT_EQ(fnFindFile(dir.file(QStringLiteral("folder.tif"))).nameLength, 0);
    // Searching in a folder that does not exist must also set errorNumber, not just find nothing.
    const auto missing = fnFindFile(dir.file(QStringLiteral("nowhere/x.tif")));
    EXPECT_NE(missing.errorNumber, 0);
}

TEST(CreatePath, CreatesEachFolderButNeverTheFile) {
    TempDir dir;
    RecordingMessages messages;
    // The part after the last separator counts as the file name, whichever kind of slash is used,
    // so "one" and "one/two" are made and "three.pdf" is not.
    subCreatePath(dir.path() + QStringLiteral("\\one\\two/three.pdf"), messages);
    EXPECT_TRUE(QFileInfo(dir.file(QStringLiteral("one/two"))).isDir());
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("one/two/three.pdf"))));
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST(CreatePath, NetworkPathNeverCreatesServerOrShare) {
    // Neither server nor share exists here: the first folder tried must be the one below the
    // share, and its creation fails, so nothing is made at all.
    RecordingMessages messages;
    subCreatePath(QStringLiteral("\\\\nosuchserver\\share\\a\\b\\file.pdf"), messages);
    // Both a and b are missing, yet there is one message, for a: b gets none of its own.
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.startsWith(
        QStringLiteral("Unable create path //nosuchserver/share/a\r\n")))
        << messages.shown[0].text.toStdString();
    // Linux reads the leading "//" as the root folder, so creating missing parents as well could
    // leave a real /nosuchserver there.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/nosuchserver")));
}

TEST(CreatePath, ReportsAFolderThatCannotBeMade) {
    TempDir dir;
    dir.write(QStringLiteral("blocker"), "a file where a folder should be");
    RecordingMessages messages;
    // "blocker" is a regular file, so creating a folder below it fails even for a user with full
    // rights.
    subCreatePath(dir.file(QStringLiteral("blocker/sub/file.pdf")), messages);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("Unable create path ")));
    EXPECT_TRUE(messages.shown[0].text.endsWith(QStringLiteral("You may not have the rights")));
}

TEST(SplitFolderFile, SplitsAtLastSeparatorInUpperCase) {
    QString folder = QStringLiteral("keep"), file = QStringLiteral("keep");
    // The split is at the backslash before "name.tif", which ends up in neither part; the earlier
    // separators stay as they were written.
    subSplitFolderFile(QStringLiteral("c:\\data/sub\\name.tif"), folder, file);
    EXPECT_EQ(folder, QStringLiteral("C:\\DATA/SUB"));
    EXPECT_EQ(file, QStringLiteral("NAME.TIF"));
    // The first call overwrote both strings. They are set again to show that a path without a
    // separator leaves them untouched.
    folder = QStringLiteral("keep");
    file = QStringLiteral("keep");
    subSplitFolderFile(QStringLiteral("plain.tif"), folder, file);
    EXPECT_EQ(folder, QStringLiteral("keep"));
    EXPECT_EQ(file, QStringLiteral("keep"));
}

TEST(FileCopy, CasesOfCopyingAndNotCopying) {
    // destExists needs destFolderExists, because the old file is written as d.dat directly in the
    // temporary folder.
    struct Case {
        const char* name;
        bool destExists;
        bool destFolderExists;
        bool createFolders;
        bool overwrite;
        bool expectCopied;
    };
    const Case cases[] = {
        {"plain copy", false, true, false, false, true},
        {"existing, no overwrite", true, true, false, false, false},
        {"existing, overwrite", true, true, false, true, true},
        {"missing folder, no create", false, false, false, false, false},
        {"missing folder, create", false, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString src = dir.write(QStringLiteral("src.dat"), "new content");
        // Two folder levels are missing here, so createFolders has to make x and then x/y.
        const QString dest =
            dir.file(c.destFolderExists ? QStringLiteral("d.dat") : QStringLiteral("x/y/d.dat"));
        if (c.destExists) dir.write(QStringLiteral("d.dat"), "old");
        RecordingMessages messages;
        const std::optional<bool> copied =
            subFileCopy(src, dest, c.createFolders, c.overwrite, messages);
        // A refusal may come back as false or as no value; both count as not copied here.
        EXPECT_EQ(copied.value_or(false), c.expectCopied);
        if (c.expectCopied) {
            EXPECT_EQ(TempDir::read(dest), QByteArray("new content"));
        }
        if (c.destExists && !c.overwrite) {
            EXPECT_EQ(TempDir::read(dest), QByteArray("old"));
        }
        EXPECT_TRUE(messages.shown.isEmpty());
    }
}

TEST(FileCopy, NothingCopiedHasNoOutcome) {
    TempDir dir;
    RecordingMessages messages;
    // Folder creation and overwriting are both allowed, so only the missing source can prevent the
    // copy.
    EXPECT_EQ(subFileCopy(dir.file(QStringLiteral("missing")), dir.file(QStringLiteral("d")), true,
                          true, messages),
              std::nullopt);
}

TEST(FileCopy, DestinationThatCannotBeReplacedAsksRetryUntilCancel) {
    TempDir dir;
    const QString src = dir.write(QStringLiteral("src.dat"), "x");
    // A folder where the file should go cannot be replaced: the copy is refused.
    QDir(dir.path()).mkpath(QStringLiteral("ro/d.dat"));
    RecordingMessages messages;
    // Retry leads to a second attempt, which fails on the same folder and asks again; Cancel then
    // ends the loop.
    messages.answers = {MsgAnswer::Retry, MsgAnswer::Cancel};
    const std::optional<bool> copied =
        subFileCopy(src, dir.file(QStringLiteral("ro/d.dat")), false, true, messages);
    EXPECT_EQ(copied, std::nullopt);      // Cancel: no copy took place
    ASSERT_EQ(messages.shown.size(), 2);  // asked again after Retry
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("Unable to copy file"));
    EXPECT_EQ(messages.shown[0].buttons, MsgButtons::RetryCancel);
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Critical);
    EXPECT_TRUE(messages.shown[0].text.startsWith(
        QStringLiteral("The file is in use\r\nClose application then select Retry !\r\n"
                       "If you select Cancel ALL Changes will be deleted\r\n")));
}
