// A SQLite data set is published by one publisher at a time: a second one is refused with the
// holder named, touches no request, and does not pass for a success.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>

#include <gtest/gtest.h>

#include "run_fixture.h"

using namespace vpub;
using namespace vpub::test;

TEST(DataSetRunLock, SecondPublisherOfASqliteDataSetIsRefused) {
    RunFixture f;
    f.addDocument(DocumentSpec{QStringLiteral("AB-0001-01")});
    f.addRequest(QStringLiteral("AB-0001-01"), QStringLiteral("1"));
    const QString requestsBefore =
        f.rows(f.main(), QStringLiteral("SELECT [DWGNO] FROM [PublishRequest]")).join(u';');
    {
        // Another publisher's run holds the data set.
        QLockFile other(f.main().spec().target + QStringLiteral(".publishing.lock"));
        ASSERT_TRUE(other.tryLock(0));
        const RunCounts refused = f.run();
        EXPECT_FALSE(refused.walked);
        EXPECT_EQ(refused.successes, 0);
        const QString lines = f.progress.lines.join(u'\n');
        EXPECT_TRUE(lines.contains(QStringLiteral("Another publisher (process %1 on %2)")
                                       .arg(::getpid())
                                       .arg(QSysInfo::machineHostName())))
            << lines.toStdString();
        EXPECT_EQ(
            f.rows(f.main(), QStringLiteral("SELECT [DWGNO] FROM [PublishRequest]")).join(u';'),
            requestsBefore);
    }
    // Once it is gone, the next run publishes, and leaves the data set free again.
    f.progress.lines.clear();
    const RunCounts later = f.run();
    EXPECT_TRUE(later.walked) << f.progress.lines.join(u'\n').toStdString();
    EXPECT_EQ(later.successes, 1);
    QLockFile after(f.main().spec().target + QStringLiteral(".publishing.lock"));
    EXPECT_TRUE(after.tryLock(0));
}

// A power cut or a kill between making the lock file and writing its owner into it leaves an
// empty lock. Nobody holding it, it must not stop every later run; somebody holding it (open and
// locked), it still keeps the second publisher out.
TEST(DataSetRunLock, EmptyLockFileBlocksOnlyWhileItsMakerHoldsIt) {
    const struct {
        const char* what;
        bool held;
        bool justMade;  // else made a minute ago, as a power cut leaves one
    } cases[] = {
        {"left behind", false, false},
        {"held", true, false},
        {"just made by another process that has not locked it yet", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunFixture f;
        f.addDocument(DocumentSpec{QStringLiteral("AB-0001-01")});
        f.addRequest(QStringLiteral("AB-0001-01"), QStringLiteral("1"));
        const QByteArray path =
            QFile::encodeName(f.main().spec().target + QStringLiteral(".publishing.lock"));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        if (c.held) {
            ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        }
        if (!c.justMade) {
            timespec times[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
            ASSERT_EQ(::futimens(fd, times), 0);
        }
        const RunCounts counts = f.run();
        ::close(fd);
        const bool taken = !c.held && !c.justMade;
        const QString lines = f.progress.lines.join(u'\n');
        EXPECT_EQ(counts.walked, taken) << lines.toStdString();
        EXPECT_EQ(counts.successes, taken ? 1 : 0) << lines.toStdString();
        if (!taken) {
            EXPECT_TRUE(lines.contains(QStringLiteral("Another publisher (an unknown process)")))
                << lines.toStdString();
        }
    }
}
