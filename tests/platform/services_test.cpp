/*
 * Checks the services that touch the system: unattended messages, path helpers, running child
 * processes and telling the type of a drive. The process tests fill a ProcessRequest, pass it to
 * runAndWait and judge the outcome, using real commands such as sh and sleep. Where a child must
 * be gone, they look it up in /proc, so they need Linux. The drive test gives its mount table as
 * text and its device files in a temporary folder, so it does not depend on the machine's own
 * disks.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QLockFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include "platform/event_pump.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/system_env.h"
#include "support/temp_dir.h"

using namespace vpub;

TEST(BatchMessages, DefaultAnswersNeverWait) {
    // The default is not simply a refusal: OkCancel goes on with Ok, while YesNo answers No and
    // the sets with Retry give up.
    const std::pair<MsgButtons, MsgAnswer> cases[] = {
        {MsgButtons::Ok, MsgAnswer::Ok},
        {MsgButtons::OkCancel, MsgAnswer::Ok},
        {MsgButtons::RetryCancel, MsgAnswer::Cancel},
        {MsgButtons::YesNo, MsgAnswer::No},
        {MsgButtons::YesNoCancel, MsgAnswer::Cancel},
        {MsgButtons::AbortRetryIgnore, MsgAnswer::Abort},
    };
    BatchMessageService batch;
    for (const auto& [buttons, answer] : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(batch.show(QStringLiteral("Title"), QStringLiteral("one\r\ntwo"), MsgIcon::None,
                             buttons),
                  answer);
        // A line break within the text becomes " | ", so each message stays on one line of the
        // error output.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Title: one | two\n");
    }
}

TEST(Paths, SeparatorsOfBothKinds) {
    // The separators are at 1, 3 and 5; the last one counts, whichever kind it is.
    EXPECT_EQ(lastSeparator(QStringLiteral("a\\b/c\\d.txt")), 5);
    EXPECT_EQ(lastSeparator(QStringLiteral("plain")), -1);
    EXPECT_EQ(toNativePath(QStringLiteral("C:\\x\\y")), QStringLiteral("C:/x/y"));
    EXPECT_EQ(joinPath(QStringLiteral("/a/"), QStringLiteral("b")), QStringLiteral("/a/b"));
    EXPECT_EQ(joinPath(QStringLiteral("/a"), QStringLiteral("b")), QStringLiteral("/a/b"));
}

TEST(Process, ExitCodeOutputAndMissingProgram) {
    ProcessRequest r;
    r.program = QStringLiteral("sh");
    r.arguments = {QStringLiteral("-c"), QStringLiteral("echo out; echo err >&2; exit 3")};
    qint64 seenPid = 0;
    r.onStarted = [&](qint64 pid) { seenPid = pid; };
    const auto out = runAndWait(r, nullptr);
    EXPECT_TRUE(out.finished);
    EXPECT_EQ(out.exitCode, 3);
    EXPECT_EQ(out.stdOut, QByteArray("out\n"));
    EXPECT_EQ(out.stdErr, QByteArray("err\n"));
    EXPECT_GT(seenPid, 0);

    ProcessRequest missing;
    // A program that can't be started is reported in the outcome, with started false and a reason.
    missing.program = QStringLiteral("/no/such/program");
    const auto m = runAndWait(missing, nullptr);
    EXPECT_FALSE(m.started);
    EXPECT_FALSE(m.errorText.isEmpty());
}

TEST(Process, TimeOutKillsAndPumpsEvents) {
    struct CountingPump : EventPump {
        int calls = 0;
        void processEvents() override { ++calls; }
    } pump;
    ProcessRequest r;
    r.program = QStringLiteral("sleep");
    r.arguments = {QStringLiteral("30")};
    r.timeoutMs = 300;
    qint64 pid = 0;
    r.onStarted = [&](qint64 p) { pid = p; };
    const auto out = runAndWait(r, &pump);
    EXPECT_TRUE(out.timedOut);
    EXPECT_FALSE(out.finished);
    EXPECT_EQ(out.errorText, QStringLiteral("Timed Out"));
    EXPECT_GT(pump.calls, 0);
    // The process is gone, not left running.
    EXPECT_FALSE(QDir(QStringLiteral("/proc/%1").arg(pid)).exists());
}

// A launcher that runs the real program as its child: the time-out must stop both.
TEST(Process, TimeOutStopsTheWholeOwnProcessGroup) {
    test::TempDir dir;
    const QString pidFile = dir.file(QStringLiteral("child.pid"));
    ProcessRequest r;
    r.program = QStringLiteral("sh");
    // The shell stays in wait while the sleep, whose pid goes to the file, is its child. Killing
    // the shell alone would leave the sleep running.
    r.arguments = {QStringLiteral("-c"), QStringLiteral("sleep 30 & echo $! > \"$1\"; wait"),
                   QStringLiteral("sh"), pidFile};
    r.timeoutMs = 500;
    r.ownProcessGroup = true;
    EXPECT_TRUE(runAndWait(r, nullptr).timedOut);
    const QString child = QString::fromLatin1(test::TempDir::read(pidFile)).trimmed();
    // An empty pid would make a path that can't be read, and the check below would take that for
    // an ended process.
    ASSERT_FALSE(child.isEmpty());
    // Gone, or a zombie waiting for init to reap it: in either case no longer running.
    auto running = [&] {
        const QByteArray stat = test::TempDir::read(QStringLiteral("/proc/%1/stat").arg(child));
        const qsizetype close = stat.lastIndexOf(')');
        return close > 0 && stat.size() > close + 2 && stat[close + 2] != 'Z';
    };
    QElapsedTimer clock;
    clock.start();
    while (running() && clock.elapsed() < 3000) QThread::msleep(20);
    EXPECT_FALSE(running());
}

TEST(Process, ArgumentsAreNeverSeenByAShell) {
    ProcessRequest r;
    r.program = QStringLiteral("printf");
    // Printed unchanged by the %s format. Had a shell seen the text, it would have replaced $(echo
    // hacked) and split the command at the semicolon and the bar.
    r.arguments = {QStringLiteral("%s"), QStringLiteral("$(echo hacked); rm -rf /tmp/x | cat")};
    const auto out = runAndWait(r, nullptr);
    EXPECT_EQ(out.stdOut, QByteArray("$(echo hacked); rm -rf /tmp/x | cat"));
}

TEST(DriveType, FromMountTable) {
    test::TempDir sys;
    // The flag belongs to the whole disk, while the mounts name partitions: sdb1 has to be traced
    // to sdb and sda1 to sda.
    sys.write(QStringLiteral("sdb/removable"), "1\n");
    sys.write(QStringLiteral("sda/removable"), "0\n");
    // A mount table writes a blank as \040, so the second mount point is "/media/usb stick". The
    // root line covers every path, so a more specific mount has to win over it.
    const QString mounts = QStringLiteral(
        "/dev/sda1 / ext4 rw 0 0\n"
        "/dev/sdb1 /media/usb\\040stick vfat rw 0 0\n"
        "/dev/sr0 /media/cdrom iso9660 ro 0 0\n"
        "server:/export /mnt/net nfs4 rw 0 0\n");
    EXPECT_EQ(driveTypeFromMounts(QStringLiteral("/home/x"), mounts, sys.path()), DriveType::Fixed);
    EXPECT_EQ(driveTypeFromMounts(QStringLiteral("/media/usb stick/a.tif"), mounts, sys.path()),
              DriveType::Removable);
    EXPECT_EQ(driveTypeFromMounts(QStringLiteral("/media/cdrom/x"), mounts, sys.path()),
              DriveType::CdRom);
    EXPECT_EQ(driveTypeFromMounts(QStringLiteral("/mnt/net/x"), mounts, sys.path()),
              DriveType::Remote);
    // Shares only its first letters with the stick's mount point, so it belongs to the root on
    // sda1, which is fixed.
    EXPECT_EQ(driveTypeFromMounts(QStringLiteral("/media/usbother"), mounts, sys.path()),
              DriveType::Fixed);
}
