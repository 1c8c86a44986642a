// The real publisher on a machine it shares with other users: what another local user can
// plant in the temporary folder, the workstation's lock, the children of a stopped or killed
// run, the store, the sources, the password and the files the run writes. Run as root (as CI
// runs them) these tests use the user "nobody" as the other user, or as the user the
// publisher runs as.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QThread>
#include <csignal>
#include <functional>

#include <gtest/gtest.h>

#include "app_fixture.h"
#include "database/connection.h"
#include "support/fake_pg_server.h"
#include "support/sample_files.h"

using vpub::test::OtherUser;
using vpub::test::Outcome;
using vpub::test::SiteFixture;
using vpub::test::TempDir;
using vpub::test::writeDrawing;

namespace {

const QString kRootWarning = QStringLiteral("vpublisher: warning: running as root");

QByteArray realConverter() {
    return "\"" + vpub::test::binDir().toUtf8() + "/zuzavizar\"";
}

mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

ino_t inodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

bool processRuns(qint64 pid) {
    const QByteArray stat = TempDir::read(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    return close > 0 && stat.size() > close + 2 && stat[close + 2] != 'Z';
}

bool endsWithin(qint64 pid, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (processRuns(pid) && clock.elapsed() < ms) QThread::msleep(20);
    return !processRuns(pid);
}

// The number a converter script writes into `file` once it runs; 0 when it never does.
qint64 waitForPid(const QString& file, int ms = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        const qint64 pid = TempDir::read(file).trimmed().toLongLong();
        if (pid > 0) return pid;
        QThread::msleep(20);
    }
    return 0;
}

// The output without the warning a run as root prints first.
QStringList linesBesidesTheRootWarning(const QString& output) {
    QStringList lines;
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.startsWith(kRootWarning)) lines << line;
    return lines;
}

QString storeFolder(const SiteFixture& f) {
    return f.site.workstation.CentralPath + QStringLiteral("/store");
}

}  // namespace

// A desktop copy planted where the program used to keep it, in the shared temporary folder,
// with a data-set row whose folders are the planter's: a data-set switch on a read-only
// desktop database must not take them.
TEST(LocalUsers, DesktopCopyPlantedInTheSharedTemporaryFolderIsNotUsed) {
    SiteFixture f;
    const OtherUser other;
    const QString desktop = f.site.workstation.LocalPath + QStringLiteral("/DESKTOP2000.MDB");
    const QString planted = f.dir.file(QStringLiteral("PxTemp/Desk2000.mdb"));
    QDir().mkpath(QFileInfo(planted).absolutePath());
    ASSERT_TRUE(QFile::copy(desktop, planted));
    {
        vpub::ConnectionSpec spec;
        spec.target = planted;
        vpub::Connection c(spec);
        c.open();
        c.execute(QStringLiteral("UPDATE [DATASET2K] SET [DATAPATH] = ?, [CENTRALPATH] = ?"),
                  {QStringLiteral("/home/mallory/data"), QStringLiteral("/home/mallory/central")});
    }
    other.own(QFileInfo(planted).absolutePath());
    QFile::setPermissions(desktop, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);

    const Outcome out = f.run({QStringLiteral("[DATASET=Main]")});
    EXPECT_EQ(out.exitCode, 0) << out.output.toStdString();
    const QString cfg = QString::fromUtf8(TempDir::read(f.site.workstationConfig));
    EXPECT_FALSE(cfg.contains(QLatin1String("mallory"))) << cfg.toStdString();
    EXPECT_TRUE(cfg.contains(f.site.workstation.DataPath)) << cfg.toStdString();
    const QString privateFolder = f.dir.file(QStringLiteral("vpublisher-%1").arg(::geteuid()));
    EXPECT_EQ(modeOf(privateFolder), 0700u);
    EXPECT_EQ(QDir(privateFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList())
        << "the run's own folder goes with the run";
}

TEST(LocalUsers, PrivateTemporaryFolderThatOthersCouldUseIsLeftAloneAndTheRunGoesOn) {
    const OtherUser other;
    struct Case {
        const char* what;
        std::function<void(SiteFixture&, const QString& folder)> plant;
        const char* says;
    };
    const QList<Case> cases = {
        {"open to everybody",
         [](SiteFixture&, const QString& folder) {
             QDir().mkdir(folder);
             QFile::setPermissions(folder, QFile::Permissions(0x7777));
         },
         "may be used by other users (mode 0777)"},
        {"a link to another folder",
         [](SiteFixture& f, const QString& folder) {
             QDir().mkdir(f.dir.file(QStringLiteral("elsewhere")));
             QFile::link(f.dir.file(QStringLiteral("elsewhere")), folder);
         },
         "is a link"},
        {"made by another user",
         [&](SiteFixture&, const QString& folder) {
             QDir().mkdir(folder);
             QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
             other.own(folder);
         },
         "belongs to another user"},
        {"TMPDIR is a file",
         [](SiteFixture& f, const QString&) {
             f.environment[QStringLiteral("TMPDIR")] =
                 f.dir.write(QStringLiteral("not-a-folder"), "x");
         },
         "(TMPDIR) is not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (QLatin1String(c.what) == QLatin1String("made by another user") && !other.available())
            continue;
        SiteFixture f;
        f.addDrawingRequest(QStringLiteral("AB-0001-01"));
        const QString folder = f.dir.file(QStringLiteral("vpublisher-%1").arg(::geteuid()));
        c.plant(f, folder);
        f.environment[QStringLiteral("XDG_STATE_HOME")] = f.dir.file(QStringLiteral("state"));
        const Outcome out = f.run({});
        EXPECT_TRUE(out.output.contains(QLatin1String(c.says))) << out.output.toStdString();
        if (QLatin1String(c.what) == QLatin1String("TMPDIR is a file")) {
            EXPECT_EQ(out.exitCode, 2);
            EXPECT_EQ(f.requestsLeft(), QStringList{QStringLiteral("AB-0001-01|0|")});
            continue;
        }
        // Anybody can take the name: the run goes on in a fresh folder of its own, says so
        // once, and leaves what it found alone.
        EXPECT_EQ(out.exitCode, 0) << out.output.toStdString();
        EXPECT_TRUE(f.requestsLeft().isEmpty());
        EXPECT_EQ(out.output.count(QLatin1String("is not used; this run works in ")), 1)
            << out.output.toStdString();
        const QString target =
            QFileInfo(folder).isSymLink() ? f.dir.file(QStringLiteral("elsewhere")) : folder;
        EXPECT_TRUE(QDir(target)
                        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                        .isEmpty())
            << "nothing written into the folder found there";
        EXPECT_EQ(QDir(f.dir.path())
                      .entryList({QStringLiteral("vpublisher-%1-*").arg(::geteuid())},
                                 QDir::AllEntries | QDir::Hidden),
                  QStringList())
            << "the fresh folder goes with the run";
    }
}

// Started from a folder its user may not enter (an administrator's home after "sudo -u"), a
// run starts its children in its own folder; a child that fails says why in the reason.
TEST(LocalUsers, ChildrenStartInTheRunsOwnFolderAndAFailingOneSaysWhy) {
    const OtherUser other;
    if (!other.available()) GTEST_SKIP() << OtherUser::kSkipReason;
    struct Case {
        const char* what;
        QByteArray officeScript;
        const char* line;
    };
    const QList<Case> cases = {
        // Like the suite's start script, which changes back into the folder it was started in.
        {"goes back to its starting folder",
         "#!/bin/sh\ncd \"$(pwd)\" || exit 1\necho 'LibreOffice 7.4.7.2 40(Build:2)'\n",
         "ok      office suite soffice (7.4.7.2)"},
        {"fails at once",
         "#!/bin/sh\necho 'first line' >&2\necho 'soffice: no usable profile here' >&2\nexit 3\n",
         "exit status 3: soffice: no usable profile here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SiteFixture f;
        const QString office = f.dir.write(QStringLiteral("bin/soffice"), c.officeScript);
        QFile::setPermissions(
            office, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
        f.environment[QStringLiteral("PATH")] =
            f.dir.file(QStringLiteral("bin")) + QStringLiteral(":/usr/bin:/bin");
        other.own(f.dir.path());
        const QString rootsHome = f.dir.file(QStringLiteral("roots-home"));
        QDir().mkdir(rootsHome);
        QFile::setPermissions(rootsHome, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        f.workingFolder = rootsHome;
        f.runAs = &other;
        const Outcome out = f.run({QStringLiteral("--check")});
        const QStringList lines =
            out.output.split(QLatin1Char('\n')).filter(QLatin1String("office suite soffice"));
        ASSERT_EQ(lines.size(), 1) << out.output.toStdString();
        EXPECT_TRUE(lines[0].contains(QLatin1String(c.line))) << lines[0].toStdString();
    }
}

// The lock used to have one fixed name in the shared temporary folder, where a file of
// anybody's stopped every run for good.
TEST(LocalUsers, LockFileOfAnotherUserInTheSharedFolderStopsNothing) {
    SiteFixture f;
    const OtherUser other;
    f.addDrawingRequest(QStringLiteral("AB-0001-01"));
    other.own(f.dir.write(QStringLiteral("vpublisher.lock"), "not a lock of anybody's\n"));
    const Outcome out = f.run({});
    EXPECT_EQ(out.exitCode, 0) << out.output.toStdString();
    EXPECT_TRUE(f.requestsLeft().isEmpty());
}

TEST(LocalUsers, SecondPublisherOfAWorkstationIsToldWhoHoldsIt) {
    SiteFixture f;
    const QString runtime = f.dir.file(QStringLiteral("run"));
    QDir().mkdir(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    f.environment[QStringLiteral("XDG_RUNTIME_DIR")] = runtime;
    f.environment[QStringLiteral("RUNTIME_DIRECTORY")] = QString();
    f.useOwnConverter("#!/bin/sh\nexec sleep 30\n");
    f.addDrawingRequest(QStringLiteral("AB-0001-01"));
    QProcess first;
    f.start(first, {});
    ASSERT_TRUE(first.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    const QStringList lockName{QStringLiteral("vpublisher-VADIVUD-*.lock")};
    while (QDir(runtime).entryList(lockName, QDir::Files).isEmpty() && clock.elapsed() < 20000)
        QThread::msleep(20);
    EXPECT_EQ(QDir(runtime).entryList(lockName, QDir::Files).size(), 1)
        << "the lock is in the user's runtime folder";

    const Outcome second = f.run({}, 20000);
    EXPECT_EQ(second.exitCode, 75);
    const QStringList lines = linesBesidesTheRootWarning(second.output);
    ASSERT_EQ(lines.size(), 1) << second.output.toStdString();
    EXPECT_TRUE(lines[0].contains(
        QStringLiteral("process %1 on %2").arg(first.processId()).arg(QSysInfo::machineHostName())))
        << lines[0].toStdString();

    // Another workstation on the same machine is not held up.
    SiteFixture g;
    g.environment = f.environment;
    g.addDrawingRequest(QStringLiteral("AB-0002-01"));
    EXPECT_EQ(g.run({}).exitCode, 0);

    first.kill();
    first.waitForFinished();
}

namespace {

// A converter that, for a document whose name holds SLOW, writes a temporary file beside its
// output as the real one does and then takes its time; the others it converts.
QByteArray slowConverter(vpub::test::ConverterKind kind, const QString& pidFile) {
    return vpub::test::testConverter(
        kind,
        "case \"$job\" in *SLOW*)\n"
        "  out=$(printf '%s' \"$job\" | sed -n 's/.*\\[FILEOUT=\\([^]]*\\)\\].*/\\1/p')\n"
        "  host=$(hostname | tr -c 'A-Za-z0-9\\n' '_')\n"
        "  echo partial > \"$(dirname \"$out\")/.zuzavizar-$host-$$-abcdef.part\"\n"
        "  echo $$ > '" +
            pidFile.toUtf8() +
            "'\n"
            "  exec sleep 60 ;;\n"
            "esac");
}

const vpub::test::ConverterKind kBothKinds[] = {vpub::test::ConverterKind::SingleCall,
                                                vpub::test::ConverterKind::Serving};

const char* kindName(vpub::test::ConverterKind kind) {
    return kind == vpub::test::ConverterKind::Serving ? "serving" : "single call";
}

}  // namespace

TEST(LocalUsers, ConverterEndsWithAKilledPublisher) {
    for (const auto kind : kBothKinds) {
        SCOPED_TRACE(kindName(kind));
        SiteFixture f;
        const QString pidFile = f.dir.file(QStringLiteral("converter.pid"));
        f.useOwnConverter(slowConverter(kind, pidFile));
        f.addDrawingRequest(QStringLiteral("AB-0001-SLOW"));
        QProcess run;
        f.start(run, {});
        const qint64 converter = waitForPid(pidFile);
        ASSERT_GT(converter, 0) << "the converter never started";
        ::kill(pid_t(run.processId()), SIGKILL);
        run.waitForFinished();
        EXPECT_TRUE(endsWithin(converter, 3000)) << "the converter outlived the publisher";
        if (processRuns(converter)) ::kill(pid_t(converter), SIGKILL);

        // Its temporary file goes with the next run, even one that converts nothing.
        ASSERT_EQ(QDir(storeFolder(f)).entryList(QDir::Files | QDir::Hidden).size(), 1);
        f.execute(QStringLiteral("DELETE FROM [PublishRequest]"));
        EXPECT_EQ(f.run({}).exitCode, 0);
        EXPECT_EQ(QDir(storeFolder(f)).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
}

// "systemctl stop" (SIGTERM) or Ctrl+C (SIGINT) while a slow conversion runs: the converter
// and its partial file go, the request being converted stays pending, the run's log row says
// what was done, and the exit status says how the run ended.
TEST(LocalUsers, StopSignalEndsTheRunCleanly) {
    struct Case {
        int signal;
        int status;
        const char* name;
    };
    for (const auto kind : kBothKinds)
        for (const Case& c : {Case{SIGTERM, 143, "SIGTERM"}, Case{SIGINT, 130, "SIGINT"}}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(kindName(kind));
            SiteFixture f;
            const QString pidFile = f.dir.file(QStringLiteral("converter.pid"));
            f.useOwnConverter(slowConverter(kind, pidFile));
            f.addDrawingRequest(QStringLiteral("AB-0001-01"));
            f.addDrawingRequest(QStringLiteral("AB-0002-SLOW"));
            QProcess run;
            // One conversion at a time (the kill soak stops runs that convert several at once).
            f.start(run,
                    {QStringLiteral("--verbose"), QStringLiteral("--jobs"), QStringLiteral("1")});
            const qint64 converter = waitForPid(pidFile);
            ASSERT_GT(converter, 0) << "the slow conversion never started";
            // The worker starts the slow conversion while the run still writes the request
            // before it: the signal comes once that one is written.
            const QStringList slowLeft{QStringLiteral("AB-0002-SLOW|0|")};
            QElapsedTimer written;
            written.start();
            while (f.requestsLeft() != slowLeft && written.elapsed() < 20000) QThread::msleep(20);
            ::kill(pid_t(run.processId()), c.signal);
            ASSERT_TRUE(run.waitForFinished(20000));
            const QString output = QString::fromLocal8Bit(run.readAll());
            EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << output.toStdString();
            EXPECT_EQ(run.exitCode(), c.status) << output.toStdString();
            EXPECT_TRUE(
                output.contains(QLatin1String("vpublisher: stopped by ") + QLatin1String(c.name)))
                << output.toStdString();
            EXPECT_TRUE(endsWithin(converter, 3000));
            EXPECT_EQ(f.requestsLeft(), QStringList{QStringLiteral("AB-0002-SLOW|0|")})
                << "the request being converted stays pending";
            EXPECT_EQ(f.query(QStringLiteral("SELECT [DOCNO] FROM [PUBLISHED]")),
                      QStringList{QStringLiteral("AB-0001")});
            EXPECT_EQ(f.query(QStringLiteral("SELECT [nFilesExported] FROM [LOGEXPORT]")),
                      QStringList{QStringLiteral("1")})
                << "the run's log row as far as it got";
            EXPECT_EQ(QDir(storeFolder(f)).entryList(QDir::Files | QDir::Hidden),
                      QStringList{QStringLiteral("AB-0001-01.PDF")})
                << "no partial file left";
        }
}

// Store files are named after the source file: a document in another folder with a file of
// the same name must not replace the file that another document's publish row names.
TEST(LocalUsers, StoreFileOfAnotherDocumentIsNeverReplaced) {
    SiteFixture f;
    f.addDrawingRequest(QStringLiteral("AB-1234-03"));
    ASSERT_EQ(f.run({}).exitCode, 0);
    const QString stored = storeFolder(f) + QStringLiteral("/AB-1234-03.PDF");
    const QByteArray before = TempDir::read(stored);
    ASSERT_FALSE(before.isEmpty());

    const QString mallory = f.dir.file(QStringLiteral("mallory/ab-1234-03"));
    // A drawing of another size: a file that differs from the stored document's.
    QDir().mkpath(QFileInfo(mallory).absolutePath());
    writeDrawing(mallory + QStringLiteral(".TIF"), QSize(600, 400));
    f.execute(QStringLiteral("INSERT INTO [NEWMAIN] ([Dwgno], [Sheetno], [title], [FileDesc], "
                             "[Ext], [Rev], [Revdescription], [Drgtype], [archive]) VALUES "
                             "('MAL-0001-01', '1', 'Not AB-1234', ?, '.TIF', '1', '01', "
                             "'ASSEMBLY', 0)"),
              {mallory});
    f.execute(
        QStringLiteral("INSERT INTO [PublishRequest] ([DWGNO], [SHEETNO], [BOID], [UNPUB], "
                       "[FAILED], [PUB_BY], [PUB_DATE]) VALUES ('MAL-0001-01', '1', 'BO-M', "
                       "0, 0, 'mallory', '2026-12-15 09:30:00')"));
    const Outcome clash = f.run({QStringLiteral("--verbose")});
    EXPECT_EQ(clash.exitCode, 1);
    const QString reason = QStringLiteral("store file ") + stored +
                           QStringLiteral(" belongs to document AB-1234 sheet 1");
    EXPECT_TRUE(clash.output.contains(QStringLiteral("Publish Failed on MAL-0001-01_1 ") + reason))
        << clash.output.toStdString();
    EXPECT_EQ(TempDir::read(stored), before) << "the stored file is as it was";
    const QStringList left = f.requestsLeft();
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left[0].startsWith(QStringLiteral("MAL-0001-01|-1|MAL-0001-01_1 store file ")))
        << left[0].toStdString();
    const QStringList errors = f.query(QStringLiteral("SELECT [SERROR] FROM [LOGERRORS]"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QLatin1String("belongs to document AB-1234 sheet 1")))
        << errors[0].toStdString();
    EXPECT_EQ(f.query(QStringLiteral("SELECT [DOCNO], [FILENAME] FROM [PUBLISHED]")),
              QStringList{QStringLiteral("AB-1234|") + stored});

    // Publishing the same document again replaces its own file.
    f.execute(QStringLiteral("DELETE FROM [PublishRequest]"));
    f.execute(
        QStringLiteral("INSERT INTO [PublishRequest] ([DWGNO], [SHEETNO], [BOID], [UNPUB], "
                       "[FAILED], [PUB_BY], [PUB_DATE]) VALUES ('AB-1234-03', '1', 'BO-A', "
                       "0, 0, 'tester', '2026-12-15 09:30:00')"));
    const ino_t oldFile = inodeOf(stored);
    const Outcome again = f.run({});
    EXPECT_EQ(again.exitCode, 0) << again.output.toStdString();
    EXPECT_NE(inodeOf(stored), oldFile);
    EXPECT_TRUE(f.requestsLeft().isEmpty());
}

// A publisher that runs as an ordinary user, and a source file it may not read: the old code
// gave the file owner-read for the conversion (and a kill part-way left it so).
TEST(LocalUsers, SourceFileIsReadAsItIsNeverMadeReadable) {
    const OtherUser other;
    if (::geteuid() == 0 && !other.available()) GTEST_SKIP() << OtherUser::kSkipReason;
    SiteFixture f;
    const QString seen = f.dir.file(QStringLiteral("converter-saw"));
    f.useOwnConverter("#!/bin/sh\necho \"$*\" >> '" + seen.toUtf8() + "'\nexec " + realConverter() +
                      " \"$@\"\n");
    f.addDrawingRequest(QStringLiteral("AB-0001-01"));
    const QString source = f.dir.file(QStringLiteral("drawings/AB-0001-01.TIF"));
    QFile::setPermissions(source, QFile::Permissions());
    if (other.available()) {
        other.own(f.dir.path());
        f.runAs = &other;
    }
    const Outcome out = f.run({QStringLiteral("--verbose")});
    EXPECT_EQ(out.exitCode, 1) << out.output.toStdString();
    EXPECT_TRUE(out.output.contains(QStringLiteral("Input file cannot be read: ") + source))
        << out.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(seen)) << "the converter never saw it";
    EXPECT_EQ(modeOf(source), 0u);
    EXPECT_EQ(f.requestsLeft(),
              QStringList{QStringLiteral("AB-0001-01|-1|AB-0001-01_1 export failed")});
}

// What a run writes (store files, the error log, the converter's error reports) is made with
// the modes the umask allows; and a run as root says it is one.
TEST(LocalUsers, WrittenFilesFollowTheUmaskAndRootIsWarned) {
    SiteFixture f;
    f.useOwnConverter(TempDir::read(vpub::test::binDir() + QStringLiteral("/zuzavizar")));
    f.addDrawingRequest(QStringLiteral("AB-0001-01"));
    f.addFileRequest(QStringLiteral("AB-0002-01"), QStringLiteral(".TIF"), "not a drawing");
    // A password file others may read is refused, with a line in the error log.
    QFile::setPermissions(f.dir.write(QStringLiteral("site/plexora-db-password"), "x\n"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    const mode_t oldMask = ::umask(027);
    const Outcome out = f.run({});
    ::umask(oldMask);
    EXPECT_EQ(out.exitCode, 1) << out.output.toStdString();
    const QStringList reports =
        QDir(f.programFolder).entryList({QStringLiteral("PxCvrtErr*.txt")}, QDir::Files);
    ASSERT_EQ(reports.size(), 1);
    for (const QString& written : {storeFolder(f) + QStringLiteral("/AB-0001-01.PDF"),
                                   f.site.workstation.CentralPath + QStringLiteral("/ErrorLog.txt"),
                                   f.programFolder + QLatin1Char('/') + reports[0]}) {
        EXPECT_TRUE(QFileInfo::exists(written)) << written.toStdString();
        EXPECT_EQ(modeOf(written), 0640u) << written.toStdString();
    }
    EXPECT_EQ(out.output.contains(kRootWarning), ::geteuid() == 0) << out.output.toStdString();

    const OtherUser other;
    if (!other.available()) return;
    SiteFixture asUser;
    // The build folder may be closed to other users: the run takes a converter of its own.
    asUser.useOwnConverter(TempDir::read(vpub::test::binDir() + QStringLiteral("/zuzavizar")));
    other.own(asUser.dir.path());
    asUser.runAs = &other;
    const Outcome quiet = asUser.run({});
    EXPECT_EQ(quiet.exitCode, 0) << quiet.output.toStdString();
    EXPECT_FALSE(quiet.output.contains(kRootWarning));
}

// The data set's password used to be added to whatever server the publish database names:
// anyone who may edit Vpublisher.Ini could point it at a server of theirs that asks for the
// password in clear text. The same connection, with CommLog=1 in it, made the driver write
// the password into a file in /tmp that every user may read.
TEST(LocalUsers, DataSetPasswordReachesNoOtherServerAndNoDriverLog) {
    vpub::test::FakePgServer server;
    SiteFixture f;
    f.addDrawingRequest(QStringLiteral("AB-0001-01"));
    f.environment[QStringLiteral("PLEXORA_DB_PASSWORD")] = QStringLiteral("Opal-7731");
    f.setSetting(QStringLiteral("PUBLISHDB_TYPE"), QStringLiteral("ADOSQL"));
    f.setSetting(QStringLiteral("PUBLISHDB_PROVIDER_STRING"),
                 server.connectionString(QStringLiteral("collect"), QStringLiteral("collector")) +
                     QStringLiteral(";CommLog=1;Debug=1"));
    auto runOnce = [&] {
        // The driver names its logs after the program (when it can tell), the user and the
        // process id: a log of another program whose id ends in the same digits, or one left
        // from before, is not this run's.
        const QDir tmp(QStringLiteral("/tmp"));
        const QString user = QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
        auto driverLogs = [&](qint64 pid) {
            return tmp.entryList({QStringLiteral("psqlodbc_*%1%2.log").arg(user).arg(pid),
                                  QStringLiteral("mylog_*%1%2.log").arg(user).arg(pid)},
                                 QDir::Files);
        };
        QProcess run;
        f.start(run, {QStringLiteral("--verbose")});
        const qint64 pid = run.processId();
        const QStringList before = driverLogs(pid);
        run.waitForFinished(60000);
        const QString output = QString::fromLocal8Bit(run.readAll());
        EXPECT_EQ(run.exitCode(), 1) << output.toStdString();
        QStringList logs = driverLogs(pid);
        for (const QString& old : before) logs.removeAll(old);
        EXPECT_TRUE(logs.isEmpty()) << "driver logs: " << logs.join(QLatin1Char(' ')).toStdString();
        for (const QString& log : logs) QFile::remove(tmp.filePath(log));
        return output;
    };

    const QString output = runOnce();
    EXPECT_GE(server.logins(), 1) << "the run did try the publish database";
    EXPECT_FALSE(server.passwords().contains(QStringLiteral("Opal-7731")));
    EXPECT_TRUE(output.contains(QStringLiteral("PLEXORA_PUBLISH_DB_PASSWORD or ") +
                                QFileInfo(f.site.workstationConfig).absolutePath() +
                                QStringLiteral("/plexora-publish-db-password")))
        << output.toStdString();
    EXPECT_EQ(f.requestsLeft(), QStringList{QStringLiteral("AB-0001-01|0|")});

    // The publish database's own credential is what it gets.
    f.environment[QStringLiteral("PLEXORA_PUBLISH_DB_PASSWORD")] = QStringLiteral("Quartz-5512");
    runOnce();
    EXPECT_TRUE(server.passwords().contains(QStringLiteral("Quartz-5512")));
    EXPECT_FALSE(server.passwords().contains(QStringLiteral("Opal-7731")));
}
