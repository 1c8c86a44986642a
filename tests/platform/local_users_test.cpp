// What another local user of the machine can do to the program's temporary files, its lock and
// its children, and what a stop signal does to a child.
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QThread>
#include <csignal>
#include <functional>

#include <gtest/gtest.h>

#include "platform/event_pump.h"
#include "platform/instance_lock.h"
#include "platform/private_folder.h"
#include "platform/process.h"
#include "platform/stop_signal.h"
#include "platform/system_env.h"
#include "support/other_user.h"
#include "support/temp_dir.h"

using namespace vpub;
using vpub::test::OtherUser;
using vpub::test::TempDir;

namespace {

// Looks at the path itself and not at what a link points to. The mask keeps the permission bits
// with setuid, setgid and sticky. A path that can't be examined gives 0, which no check for 0700
// accepts.
mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Takes the state letter from /proc/<pid>/stat. The command name stands in parentheses and may
// itself hold spaces or ")", so the search goes from the end: in "123 (sh) S 1" the last ")" is at
// 7 and the state at 9. A zombie (Z) has ended but is not yet reaped, and counts as not running.
// So does an empty read, where no ")" is found.
bool processRuns(qint64 pid) {
    const QByteArray stat = TempDir::read(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    return close > 0 && stat.size() > close + 2 && stat[close + 2] != 'Z';
}

// Looks every 20 ms until the process has ended or the time is up. The state is read once more
// after the loop, so an end just at the limit still counts.
bool endsWithin(qint64 pid, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (processRuns(pid) && clock.elapsed() < ms) QThread::msleep(20);
    return !processRuns(pid);
}

// The pid of a process that has ended.
qint64 deadPid() {
    QProcess p;
    p.start(QStringLiteral("true"));
    // Waiting also reaps the process, so it does not stay in /proc as a zombie.
    p.waitForFinished();
    return p.processId() ? p.processId() : 999999;
}

}  // namespace

TEST(PrivateTempFolder, MadeOwnerOnlyAndAFreshOneUsedWhenAnyoneElseCouldUseIt) {
    TempDir dir;
    const QString own = dir.file(QStringLiteral("vpublisher-%1").arg(::geteuid()));
    // The mask belongs to the whole process, so the old one is put back right after the call,
    // before the other folders are made.
    const mode_t oldMask = ::umask(0);  // a made folder is 0700 whatever the umask says
    const PrivateFolder made = fnPrivateTempFolder(dir.path());
    ::umask(oldMask);
    ASSERT_TRUE(made.ok()) << made.problem.toStdString();
    EXPECT_EQ(made.path, own);
    EXPECT_EQ(modeOf(own), 0700u);
    EXPECT_TRUE(fnPrivateTempFolder(dir.path()).ok()) << "used again as it is";

    // One way in which the expected folder name can already be taken: `plant` puts the obstacle
    // there, and `problem` is the text that the notice must contain.
    struct Case {
        const char* what;
        std::function<void()> plant;
        const char* problem;
    };
    const OtherUser other;
    // The lambdas hold references and run inside the loop below, one per case. Those that plant a
    // folder set its mode with chmod after mkdir, because the umask would take bits away from the
    // mode of a new folder.
    const QList<Case> cases = {
        {"open to everybody",
         [&] {
             QDir().mkdir(own);
             ::chmod(qPrintable(own), 0777);
         },
         "may be used by other users (mode 0777)"},
        {"readable by the group",
         [&] {
             QDir().mkdir(own);
             ::chmod(qPrintable(own), 0750);
         },
         "may be used by other users (mode 0750)"},
        {"a link to another folder",
         [&] { QFile::link(dir.file(QStringLiteral("elsewhere")), own); }, "is a link"},
        {"a file", [&] { dir.write(QFileInfo(own).fileName(), "x"); }, "is not a folder"},
        {"made by another user",
         [&] {
             QDir().mkdir(own);
             ::chmod(qPrintable(own), 0700);
             other.own(own);
         },
         "belongs to another user"},
    };
    // Made before the first plant runs, so that the link leads to a real folder. It has to stay
    // empty, which shows that nothing was written through the link.
    QDir().mkdir(dir.file(QStringLiteral("elsewhere")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without a second user the folder would still belong to this one, and there would be
        // nothing to refuse.
        if (QString::fromLatin1(c.what) == QLatin1String("made by another user") &&
            !other.available())
            continue;
        // Clears what the case before left. A file or a link goes first, by its own name; a link
        // still in place would lead the recursive removal into the folder it points to.
        QFile::remove(own);
        QDir(own).removeRecursively();
        c.plant();
        const PrivateFolder instead = fnPrivateTempFolder(dir.path());
        ASSERT_TRUE(instead.ok()) << instead.problem.toStdString();
        EXPECT_TRUE(instead.fresh());
        EXPECT_TRUE(instead.notice.contains(QLatin1String(c.problem)))
            << instead.notice.toStdString();
        EXPECT_TRUE(instead.notice.contains(own)) << "names the refused folder";
        EXPECT_TRUE(instead.notice.contains(instead.path)) << "names the one used instead";
        EXPECT_NE(instead.path, own);
        // The replacement stands beside the refused folder, under the same name with "-" and a
        // further part.
        EXPECT_TRUE(instead.path.startsWith(own + QLatin1Char('-'))) << instead.path.toStdString();
        EXPECT_EQ(modeOf(instead.path), 0700u);
        EXPECT_TRUE(fnOwnFolderProblem(instead.path, 0700).isEmpty());
        {
            // The fresh folder goes with the run's own folder made in it.
            ProcessTempFolder run(instead.path, false, true);
            ASSERT_TRUE(run.ok());
            EXPECT_TRUE(run.path().startsWith(instead.path + QLatin1Char('/')));
        }
        EXPECT_FALSE(QFileInfo::exists(instead.path));
        // Hidden entries are listed too, since the folders made for a run can have names that
        // begin with a dot. For the planted link this lists the folder it leads to.
        const QStringList planted =
            QDir(own).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        EXPECT_TRUE(planted.isEmpty()) << "nothing written into the refused folder";
        EXPECT_TRUE(QDir(dir.file(QStringLiteral("elsewhere")))
                        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                        .isEmpty());
    }

    // When the base itself is a file or is missing, there is nowhere to make a replacement, so the
    // result is a problem and not a notice.
    for (const QString& tmpdir :
         {dir.write(QStringLiteral("a-file"), "x"), dir.file(QStringLiteral("missing"))}) {
        const PrivateFolder none = fnPrivateTempFolder(tmpdir);
        EXPECT_FALSE(none.ok());
        EXPECT_TRUE(none.problem.contains(tmpdir + QLatin1String(" (TMPDIR) is not a folder")))
            << none.problem.toStdString();
    }
}

TEST(ProcessTempFolder, FreshPrivateAndGoneAfterwardsAndLeftoversOfDeadProcessesRemoved) {
    TempDir dir;
    const QString host = QSysInfo::machineHostName();
    // The name carries the host and the pid of its maker: on host "box" with pid 4242 it is
    // ".run-box-4242-abcdef". The parent of this test serves as a maker that still runs.
    const QString dead = dir.file(QStringLiteral(".run-%1-%2-abcdef").arg(host).arg(deadPid()));
    const QString alive = dir.file(QStringLiteral(".run-%1-%2-abcdef").arg(host).arg(::getppid()));
    // The folder inside makes the leftover non-empty, so removing it has to be recursive.
    for (const QString& leftover : {dead, alive})
        QDir().mkpath(leftover + QLatin1String("/PxTemp"));
    const QByteArray oldTmpdir = qgetenv("TMPDIR");
    QString path;
    {
        ProcessTempFolder folder(dir.path(), true);
        ASSERT_TRUE(folder.ok()) << folder.errorString().toStdString();
        path = folder.path();
        EXPECT_TRUE(path.startsWith(dir.path()));
        EXPECT_EQ(modeOf(path), 0700u);
        EXPECT_EQ(qgetenv("TMPDIR"), QFile::encodeName(path)) << "children keep their files there";
        EXPECT_FALSE(QFileInfo::exists(dead)) << "left by a process that no longer runs";
        EXPECT_TRUE(QFileInfo::exists(alive)) << "its process still runs";
    }
    // The end of the block above destroyed the object, which must remove its folder and put TMPDIR
    // back.
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(qgetenv("TMPDIR"), oldTmpdir);
}

TEST(WorkstationLock, SecondHolderIsRefusedAndToldWhoHoldsIt) {
    TempDir dir;
    const QString workstation = dir.write(QStringLiteral("site/VADIVUD.CFG"), "x");
    SingleInstanceLock first(dir.path(), workstation);
    ASSERT_TRUE(first.tryLock());
    // The same file named another way is the same workstation.
    SingleInstanceLock second(dir.path(), dir.file(QStringLiteral("site/../site/VADIVUD.CFG")));
    // Both spellings must lead to one lock file, otherwise the second lock would not meet the
    // first.
    EXPECT_EQ(second.fileName(), first.fileName());
    EXPECT_FALSE(second.tryLock());
    // Both locks live in this test process, so the holder named is the process itself.
    EXPECT_EQ(second.holder(), QStringLiteral("process %1 on %2")
                                   .arg(QCoreApplication::applicationPid())
                                   .arg(QSysInfo::machineHostName()));
    // Two workstation folders on one machine are two workstations.
    SingleInstanceLock other(dir.path(), dir.write(QStringLiteral("site2/VADIVUD.CFG"), "x"));
    EXPECT_NE(other.fileName(), first.fileName());
    // The first lock is still held here, so the two are held at the same time.
    EXPECT_TRUE(other.tryLock());
}

TEST(WorkstationLock, LockOfAnEndedOrUnknownOwnerIsTakenOver) {
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    // The host line names this machine, since a pid can be looked up only on the machine it
    // belongs to.
    const std::pair<const char*, QByteArray> cases[] = {
        {"owner ended", QByteArray::number(deadPid()) + "\nvpublisher\n" + host + "\n"},
        {"garbage", QByteArray("\x01\x02 not a lock at all\n")},
        {"empty", QByteArray()},
    };
    for (const auto& [what, content] : cases) {
        SCOPED_TRACE(what);
        TempDir dir;
        const QString workstation = dir.write(QStringLiteral("VADIVUD.CFG"), "x");
        // Left behind a minute ago: one just made may be another process's, still being written.
        const QByteArray left = QFile::encodeName(dir.write(fnLockFileName(workstation), content));
        // The first entry is the access time, the second the modification time.
        const timeval times[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
        ASSERT_EQ(::utimes(left.constData(), times), 0);
        SingleInstanceLock lock(dir.path(), workstation);
        EXPECT_TRUE(lock.tryLock());
    }
}

TEST(WorkstationLock, FolderOnlyThisUserCanWrite) {
    TempDir dir;
    const OtherUser other;
    // Sets the mode after making the folder: with a umask of 022, a folder made with 0777 would
    // end up as 0755 and "shared" would not be writable by others.
    auto folder = [&](const char* name, mode_t mode) {
        const QString path = dir.file(QLatin1String(name));
        QDir().mkpath(path);
        ::chmod(QFile::encodeName(path).constData(), mode);
        return path;
    };
    // Others may read this one but not write to it, which is enough for a lock folder; a private
    // temporary folder is refused even at 0750.
    const QString runtime = folder("run-service", 0755);
    const QString xdg = folder("run-user", 0700);
    const QString shared = folder("shared", 0777);
    const QString others = folder("others", 0700);
    other.own(others);
    const QString priv = folder("private", 0700);
    struct Case {
        QString runtimeDirectory, xdgRuntimeDir, expected;
    };
    // RUNTIME_DIRECTORY comes first, then XDG_RUNTIME_DIR, then the private folder. A value is
    // passed over when it is empty, relative, missing or writable by others: {shared, xdg} fails
    // on mode 0777 and gives xdg. Of a list separated by ":" the first folder is taken.
    QList<Case> cases = {
        {runtime, xdg, runtime},
        {runtime + QLatin1String(":/elsewhere"), {}, runtime},
        {{}, xdg, xdg},
        {shared, xdg, xdg},
        {{}, shared, priv},
        {QStringLiteral("relative/run"), {}, priv},
        {{}, dir.file(QStringLiteral("missing")), priv},
        {{}, {}, priv},
    };
    // Without a second user this folder would still be this user's own with mode 0700, and would
    // rightly be chosen instead of the private one.
    if (other.available()) cases.append({{}, others, priv});  // say, after su
    for (const Case& c : cases) {
        FixedSystemEnv env({{QStringLiteral("RUNTIME_DIRECTORY"), c.runtimeDirectory},
                            {QStringLiteral("XDG_RUNTIME_DIR"), c.xdgRuntimeDir}});
        EXPECT_EQ(fnLockFolder(env, priv), c.expected)
            << c.runtimeDirectory.toStdString() << " | " << c.xdgRuntimeDir.toStdString();
    }
}

// A stop asked for while a child runs ends the child and everything in its process group.
TEST(StopSignal, StopsTheRunningChildWithItsGroup) {
    TempDir dir;
    const QString pidFile = dir.file(QStringLiteral("grandchild.pid"));
    ProcessRequest r;
    r.program = QStringLiteral("sh");
    // The shell starts a grandchild, writes its pid to the file and waits for it. After the
    // script, "sh" becomes $0 and the file $1.
    r.arguments = {QStringLiteral("-c"), QStringLiteral("sleep 30 & echo $! > \"$1\"; wait"),
                   QStringLiteral("sh"), pidFile};
    // The grandchild joins the shell's group, so one signal to the group reaches both without
    // touching the test's own group.
    r.ownProcessGroup = true;
    qint64 child = 0;
    r.onStarted = [&](qint64 pid) { child = pid; };
    // Asks for the stop from inside the wait, on the tenth call, which leaves the shell some time
    // to start the grandchild and write its pid.
    struct StopSoon : EventPump {
        int calls = 0;
        void processEvents() override {
            if (++calls == 10) setStopSignal(SIGTERM);
        }
    } pump;
    QElapsedTimer clock;
    clock.start();
    const ProcessOutcome out = runAndWait(r, &pump);
    // Cleared at once, so that the request does not reach children started by later tests.
    setStopSignal(0);
    EXPECT_TRUE(out.stopped);
    EXPECT_FALSE(out.finished);
    // Left alone, the shell would wait 30 seconds for its grandchild, so a return within 10 shows
    // that the stop ended the wait.
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_TRUE(endsWithin(child, 3000));
    // An empty file reads as 0. The check after it matters because pid 0 would look like an ended
    // process and the last check would pass with nothing tested.
    const qint64 grandchild = TempDir::read(pidFile).trimmed().toLongLong();
    ASSERT_GT(grandchild, 0);
    EXPECT_TRUE(endsWithin(grandchild, 3000)) << "the child's own children go too";
}

// A child never outlives the program that started it, even when that program is killed
// outright: a forked copy of this test stands in for the publisher and is killed with SIGKILL
// while it waits for its child.
TEST(StopSignal, ChildEndsWhenItsParentIsKilled) {
    TempDir dir;
    const QString pidFile = dir.file(QStringLiteral("child.pid"));
    const pid_t parent = ::fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        ProcessRequest r;
        r.program = QStringLiteral("sleep");
        r.arguments = {QStringLiteral("60")};
        // The forked copy has its own memory, so the pid has to travel through a file; a captured
        // variable would change only in the copy.
        r.onStarted = [&](qint64 pid) {
            QFile f(pidFile);
            if (f.open(QIODevice::WriteOnly)) f.write(QByteArray::number(pid));
        };
        runAndWait(r, nullptr);
        ::_exit(0);
    }
    QElapsedTimer clock;
    clock.start();
    while (TempDir::read(pidFile).isEmpty() && clock.elapsed() < 10000) QThread::msleep(20);
    // The copy is killed and reaped before the pid is checked, so it does not stay behind when the
    // child never started.
    const qint64 child = TempDir::read(pidFile).toLongLong();
    ::kill(parent, SIGKILL);
    ::waitpid(parent, nullptr, 0);
    ASSERT_GT(child, 0);
    // The child would sleep for 60 seconds, so an end within 3 comes from the death of its parent.
    EXPECT_TRUE(endsWithin(child, 3000)) << "the child of a killed parent ends with it";
    // Cleans up after a failed check, so that the sleeping child does not outlast the test.
    if (processRuns(child)) ::kill(pid_t(child), SIGKILL);
}
