// The programs as a site runs them: installed into a prefix by the install rules and started by
// their full path, with a PATH that does not hold them.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QThread>
#include <memory>

#include <gtest/gtest.h>

#include "app_fixture.h"
#include "support/other_user.h"
#include "support/sample_files.h"
#include "support/temp_dir.h"

namespace vpub::test {
namespace {

// Search path handed to the installed programs. It lists system folders only and the prefix is a
// temporary folder, so nothing under test can be found through PATH unless a test adds bin() to
// it.
const QString kSystemPath = QStringLiteral("/usr/bin:/bin");

// One installation for the whole suite: installing takes a few seconds.
class Installed : public ::testing::Test {
protected:
    // Installs the existing build tree with the CMake that the build names; this step copies files
    // and does not compile, so the tree has to be built already. Nothing is asserted here: the
    // outcome goes into installed_ and installLog_, and SetUp reports it for each test.
    static void SetUpTestSuite() {
        prefix_ = std::make_unique<TempDir>();
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(VPUB_CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(VPUB_BUILD_DIR),
                       QStringLiteral("--prefix"), prefix_->path()});
        install.waitForFinished(120000);
        installLog_ = QString::fromLocal8Bit(install.readAll());
        // The exit code means nothing after a crash, so the exit status has to be normal as well.
        installed_ = install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0;
    }
    // Releases the prefix at the end of the suite instead of leaving it to the destruction of
    // statics at program exit.
    static void TearDownTestSuite() { prefix_.reset(); }

    // A fatal failure in SetUp keeps the test body from running, so a broken installation shows
    // the install log instead of a string of missing programs.
    void SetUp() override { ASSERT_TRUE(installed_) << installLog_.toStdString(); }

    static QString bin() { return prefix_->file(QStringLiteral("bin")); }

    // A fresh data set made by the installed vpub-dataset, run by the installed vpublisher.
    static std::unique_ptr<SiteFixture> site() {
        // Only the installation is shared. Each call gives a separate fixture, so requests,
        // settings and environment changes in one test do not reach another. A test may still
        // replace programFolder or PATH afterwards, before its next run.
        auto f = std::make_unique<SiteFixture>();
        f->programFolder = bin();
        f->environment[QStringLiteral("PATH")] = kSystemPath;
        return f;
    }

    // Runs an installed tool directly, without a data set. Standard output and standard error come
    // back as one text, so callers can look for a message without knowing which stream carried it.
    static Outcome runTool(const QString& program, const QStringList& arguments) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), kSystemPath);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(bin() + QLatin1Char('/') + program, arguments);
        // False both when the program could not be started and when it is still running after 60
        // seconds. The result is then -1 with no output, which matches none of the exit codes the
        // tests expect (0 or 64).
        if (!p.waitForFinished(60000)) return {-1, {}};
        return {p.exitCode(), QString::fromLocal8Bit(p.readAll())};
    }

    // These are static because GoogleTest makes a new fixture object for each test, while the
    // installation has to last for the whole suite.
    static inline std::unique_ptr<TempDir> prefix_;
    static inline bool installed_ = false;
    static inline QString installLog_;
};

// Returns the whole lines that contain the text, matching case. Callers check the number of lines
// as well as the content, so a message that is missing and one that is repeated both fail.
QStringList linesWith(const QString& output, const QString& part) {
    QStringList found;
    for (const QString& line : output.split(QLatin1Char('\n')))
        if (line.contains(part)) found << line;
    return found;
}

TEST_F(Installed, EveryFileLandsUnderThePrefix) {
    for (const char* file :
         {"bin/vpublisher", "bin/vpub-dataset", "bin/zuzavizar", "share/man/man1/vpublisher.1.gz",
          "share/man/man1/vpub-dataset.1.gz", "share/man/man1/zuzavizar.1.gz",
          "lib/systemd/system/vpublisher.service", "lib/systemd/system/vpublisher.timer",
          "share/doc/vpublisher/examples/vpublisher", "etc/default/vpublisher",
          "libexec/vpublisher/zuzavizar-pdf.so", "libexec/vpublisher/vpub-office-print"})
        EXPECT_TRUE(QFileInfo::exists(prefix_->file(QString::fromLatin1(file)))) << file;
    // Existence says nothing about permissions, so the execute bit of the main program is checked
    // separately.
    EXPECT_TRUE(QFileInfo(bin() + QStringLiteral("/vpublisher")).isExecutable());
}

// The installed converter finds its PDF reader where the install rules put it.
TEST_F(Installed, TheConverterReadsPdf) {
    TempDir dir;
    const QString pdf = dir.file(QStringLiteral("two-pages.pdf"));
    writePdf(pdf, 2, QSizeF(595, 842));
    const QString out = dir.file(QStringLiteral("out.TIF"));
    // The job is one argument made of bracketed fields. Both paths are filled in by a single arg
    // call, so a percent sign in the first path is not taken for a placeholder when the second is
    // inserted.
    const Outcome run = runTool(QStringLiteral("zuzavizar"),
                                {QStringLiteral("[FILEIN=%1][FILEOUT=%2][DPI=50]").arg(pdf, out)});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    // The size is also 0 for a file that does not exist, so this covers a missing output and an
    // empty one.
    EXPECT_TRUE(QFileInfo(out).size() > 0);
}

// The steps share one site and build on each other: a publishing run, a check that must pass on
// that same site, then a check after a single setting is broken. With only that setting changed,
// the second check's failure can be put down to the store.
TEST_F(Installed, ADrawingPublishesAndTheCheckPassesThenNamesTheUnwritableStore) {
    const Outcome created = runTool(QStringLiteral("vpub-dataset"),
                                    {QStringLiteral("create"), QStringLiteral("--folder"),
                                     prefix_->file(QStringLiteral("made-by-vpub-dataset"))});
    EXPECT_EQ(created.exitCode, 0) << created.output.toStdString();
    EXPECT_TRUE(
        QFileInfo::exists(prefix_->file(QStringLiteral("made-by-vpub-dataset/VADIVUD.CFG"))));

    auto f = site();
    f->addDrawingRequest(QStringLiteral("AB-0001-01"));
    const Outcome run = f->run({QStringLiteral("--verbose")});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(f->requestsLeft().isEmpty())
        << f->requestsLeft().join(QLatin1Char(';')).toStdString();
    EXPECT_EQ(f->query(QStringLiteral("SELECT [DOCNO] FROM [PUBLISHED]")),
              QStringList{QStringLiteral("AB-0001")});

    const Outcome passed = f->run({QStringLiteral("--check")});
    EXPECT_EQ(passed.exitCode, 0) << passed.output.toStdString();
    EXPECT_TRUE(linesWith(passed.output, QStringLiteral("FAILED")).isEmpty())
        << passed.output.toStdString();
    // The path shows that the converter beside the publisher was chosen, as PATH does not hold it.
    // The space after the name keeps a longer file name from matching.
    EXPECT_EQ(linesWith(passed.output, QStringLiteral("ok      converter ") + bin() +
                                           QStringLiteral("/zuzavizar "))
                  .size(),
              1)
        << passed.output.toStdString();

    // A store below a plain file cannot be made or written, whoever runs the check.
    f->addDrawingRequest(QStringLiteral("AB-0002-01"));
    // Permission bits would not stop root, but a path that leads through a regular file fails for
    // root too.
    const QString file = f->dir.write(QStringLiteral("plain-file"), "x");
    f->setSetting(QStringLiteral("FILE_STORE_PATH"), file + QStringLiteral("/store"));
    const Outcome failed = f->run({QStringLiteral("--check")});
    EXPECT_EQ(failed.exitCode, 78) << failed.output.toStdString();
    const QStringList storeLines = linesWith(failed.output, QStringLiteral("FAILED  file store "));
    // Has to be fatal, because the lines below index the first element.
    ASSERT_EQ(storeLines.size(), 1) << failed.output.toStdString();
    EXPECT_TRUE(storeLines[0].contains(file + QStringLiteral("/store")));
    EXPECT_TRUE(storeLines[0].contains(QStringLiteral("FILE_STORE_PATH")));
    // One FAILED line in the whole output means that the store alone accounts for the exit code.
    EXPECT_EQ(linesWith(failed.output, QStringLiteral("FAILED")).size(), 1)
        << failed.output.toStdString();
    // The entry reads number, status and comment. A request that was tried and failed would show
    // -1 and a reason in place of 0 and an empty comment.
    EXPECT_EQ(f->requestsLeft(), QStringList{QStringLiteral("AB-0002-01|0|")})
        << "the check touches no request";
}

// A new data set's selection list is empty, and an empty list lets no document pass: the
// first run would remove every request. The tool says so and the check fails until a rule
// is written.
TEST_F(Installed, ANewDataSetsEmptySelectionRulesAreToldAndFailTheCheck) {
    const QString folder = prefix_->file(QStringLiteral("new-site"));
    const Outcome created = runTool(QStringLiteral("vpub-dataset"),
                                    {QStringLiteral("create"), QStringLiteral("--folder"), folder});
    ASSERT_EQ(created.exitCode, 0) << created.output.toStdString();
    const QString rules = folder + QStringLiteral("/central/INIFILES/VpubSelect.Ini");
    EXPECT_EQ(linesWith(created.output, QStringLiteral("The selection rules (") + rules +
                                            QStringLiteral(") are empty"))
                  .size(),
              1)
        << created.output.toStdString();

    TempDir tmp;
    // Starts vpublisher directly, with RURUVUZ set to the folder created above, so the check reads
    // that data set and not one prepared by a SiteFixture. A start failure or timeout gives -1, as
    // in runTool.
    auto check = [&] {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), kSystemPath);
        env.insert(QStringLiteral("RURUVUZ"), folder);
        env.insert(QStringLiteral("TMPDIR"), tmp.path());
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(bin() + QStringLiteral("/vpublisher"), {QStringLiteral("--check")});
        if (!p.waitForFinished(120000)) return Outcome{-1, {}};
        return Outcome{p.exitCode(), QString::fromLocal8Bit(p.readAll())};
    };
    // One content of the rules file and what the check must make of it. The line is the beginning
    // of the expected message, with %1 standing for the path of the rules file; the status also
    // decides how many FAILED lines are expected.
    struct Case {
        QByteArray content;
        int status;
        const char* line;
    };
    // The last two cases name the same field and value. Without brackets and quotes the rule is
    // refused and the exit code is 78; written as [DRGTYPE]='ASSEMBLY' it is counted as 1 rule and
    // the check passes.
    const Case cases[] = {
        {"", 78,
         "FAILED  selection rules %1: the list is empty, so no document passes and a run "
         "removes every request as \"failed selection\""},
        {"DRGTYPE=ASSEMBLY\r\n", 78,
         "FAILED  selection rules %1: the rule DRGTYPE=ASSEMBLY cannot be read"},
        {"[DRGTYPE]='ASSEMBLY'\r\n", 0, "ok      selection rules %1 (1 rule)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.toStdString());
        QFile file(rules);
        // Truncating makes each case replace the one before it, and leaves the file at zero bytes
        // for the empty case.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        // Closing writes out the buffered content; the check is another process and would
        // otherwise not see it.
        file.close();
        const Outcome out = check();
        EXPECT_EQ(out.exitCode, c.status) << out.output.toStdString();
        const QStringList lines = linesWith(out.output, QStringLiteral("selection rules"));
        ASSERT_EQ(lines.size(), 1) << out.output.toStdString();
        EXPECT_TRUE(lines[0].startsWith(QString::fromLatin1(c.line).arg(rules)))
            << lines[0].toStdString();
        // A status of 78 must come with exactly one FAILED line and 0 with none, so no other part
        // of the check may fail on this data set.
        EXPECT_EQ(linesWith(out.output, QStringLiteral("FAILED")).size(), c.status ? 1 : 0)
            << out.output.toStdString();
    }
}

TEST_F(Installed, UnknownOptionsDoNothingInEveryProgram) {
    auto f = site();
    f->addDrawingRequest(QStringLiteral("AB-0001-01"));
    const QStringList before = f->requestsLeft();
    for (const QStringList& args :
         {QStringList{QStringLiteral("--dry-run")}, QStringList{QStringLiteral("-n")},
          QStringList{QStringLiteral("-V"), QStringLiteral("[MATCH=1]")},
          QStringList{QStringLiteral("--metrics")}}) {
        const Outcome out = f->run(args);
        EXPECT_EQ(out.exitCode, 64) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(out.output.contains(QStringLiteral("Usage: vpublisher")))
            << out.output.toStdString();
    }
    // One look after the loop is enough: all four calls ran on the same site, so a change made by
    // any of them would still show here.
    EXPECT_EQ(f->requestsLeft(), before);
    EXPECT_TRUE(f->query(QStringLiteral("SELECT [DOCNO] FROM [PUBLISHED]")).isEmpty());
    EXPECT_TRUE(f->query(QStringLiteral("SELECT * FROM [LOGEXPORT]")).isEmpty());

    for (const char* tool : {"vpub-dataset", "zuzavizar"}) {
        const Outcome bad = runTool(QString::fromLatin1(tool), {QStringLiteral("--bogus")});
        EXPECT_EQ(bad.exitCode, 64) << tool;
        EXPECT_TRUE(bad.output.contains(QStringLiteral("Usage: ") + QString::fromLatin1(tool)))
            << bad.output.toStdString();
        const Outcome version = runTool(QString::fromLatin1(tool), {QStringLiteral("--version")});
        EXPECT_EQ(version.exitCode, 0) << tool;
        // The space after the name requires the complete program name, followed by something more.
        EXPECT_TRUE(version.output.startsWith(QString::fromLatin1(tool) + QLatin1Char(' ')))
            << version.output.toStdString();
    }
}

// The first instance must really hold the lock before the second starts, and must keep it until
// the second has ended. The order of starting, waiting, running and killing below serves that.
TEST_F(Installed, ASecondInstanceSaysWhoHoldsTheWorkstationAndExits75) {
    auto f = site();
    const QString runtime = f->dir.file(QStringLiteral("run"));
    QDir().mkdir(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    f->environment[QStringLiteral("XDG_RUNTIME_DIR")] = runtime;
    // Systemd sets this variable for its services. Blanking it replaces any value the test itself
    // was started with, leaving the private folder above as the runtime folder.
    f->environment[QStringLiteral("RUNTIME_DIRECTORY")] = QString();
    // The editor holds the workstation for as long as its window is open.
    QProcess first;
    f->start(first, {QStringLiteral("/SHOW")});
    ASSERT_TRUE(first.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    const QStringList lockName{QStringLiteral("vpublisher-VADIVUD-*.lock")};
    // A started process does not hold the lock yet, so the lock file is polled for, up to 30
    // seconds. The assertion after the loop tells a timeout from success.
    while (QDir(runtime).entryList(lockName, QDir::Files).isEmpty() && clock.elapsed() < 30000)
        QThread::msleep(20);
    ASSERT_EQ(QDir(runtime).entryList(lockName, QDir::Files).size(), 1);

    f->addDrawingRequest(QStringLiteral("AB-0001-01"));
    const Outcome second = f->run({}, 30000);
    // Has to be read before the kill, since QProcess reports 0 once the process is gone.
    const qint64 holder = first.processId();
    first.kill();
    first.waitForFinished();
    EXPECT_EQ(second.exitCode, 75) << second.output.toStdString();
    const QStringList held =
        linesWith(second.output, QStringLiteral("in use by another publisher"));
    ASSERT_EQ(held.size(), 1) << second.output.toStdString();
    // The process number and host name must be those of the first instance, so a general "in use"
    // message is not enough.
    EXPECT_TRUE(held[0].contains(
        QStringLiteral("process %1 on %2").arg(holder).arg(QSysInfo::machineHostName())))
        << held[0].toStdString();
    EXPECT_EQ(f->requestsLeft(), QStringList{QStringLiteral("AB-0001-01|0|")});
}

// vpublisher alone in a folder: the converter comes from PATH, and without it on PATH the run
// says so once, before any document, and leaves every request pending.
TEST_F(Installed, TheConverterIsFoundOnPathOrTheRunStopsBeforeTheFirstDocument) {
    auto f = site();
    f->addDrawingRequest(QStringLiteral("AB-0001-01"));
    const QString lonely = f->dir.file(QStringLiteral("lonely"));
    QDir().mkpath(lonely);
    // QFile::copy also copies the permissions, so the copy can be executed.
    ASSERT_TRUE(
        QFile::copy(bin() + QStringLiteral("/vpublisher"), lonely + QStringLiteral("/vpublisher")));
    f->programFolder = lonely;

    const Outcome missing = f->run({});
    EXPECT_EQ(missing.exitCode, 1) << missing.output.toStdString();
    const QStringList said = linesWith(missing.output, QStringLiteral("zuzavizar"));
    ASSERT_EQ(said.size(), 1) << missing.output.toStdString();
    EXPECT_TRUE(said[0].contains(QStringLiteral("nor on PATH"))) << said[0].toStdString();
    EXPECT_EQ(f->requestsLeft(), QStringList{QStringLiteral("AB-0001-01|0|")});
    // An empty export log confirms that the run stopped before it tried the document.
    EXPECT_TRUE(f->query(QStringLiteral("SELECT * FROM [LOGEXPORT]")).isEmpty());

    // Only PATH changes. The publisher is still the copy in the lonely folder and the request is
    // the one left pending, so its success shows that the converter was found on PATH.
    f->environment[QStringLiteral("PATH")] = bin() + QLatin1Char(':') + kSystemPath;
    const Outcome found = f->run({QStringLiteral("--verbose")});
    EXPECT_EQ(found.exitCode, 0) << found.output.toStdString();
    EXPECT_TRUE(f->requestsLeft().isEmpty());
}

// An installed converter run by a user who may not write its folder leaves its error report in
// the state folder, and the publisher reads the reason from there.
TEST_F(Installed, ErrorReportsGoToTheStateFolderWhenTheProgramFolderIsNotWritable) {
    // Declared before the fixture, which later keeps a pointer to it in runAs; locals are
    // destroyed in reverse order, so the fixture goes first.
    OtherUser other;
    if (!other.available()) GTEST_SKIP() << OtherUser::kSkipReason;
    auto f = site();
    f->addFileRequest(QStringLiteral("AB-0001-01"), QStringLiteral(".TIF"), "not a drawing");
    const QString state = f->dir.file(QStringLiteral("state"));
    QDir().mkpath(state);
    f->environment[QStringLiteral("STATE_DIRECTORY")] = state;
    // Comes after the request, its file and the state folder have been made, so that they are
    // already in the tree passed to the other user.
    other.own(f->dir.path());
    OtherUser::letThrough(prefix_->path());
    f->runAs = &other;

    const Outcome out = f->run({QStringLiteral("--verbose")});
    EXPECT_EQ(out.exitCode, 1) << out.output.toStdString();
    const QStringList reports =
        QDir(state).entryList({QStringLiteral("PxCvrtErr*.txt")}, QDir::Files);
    ASSERT_EQ(reports.size(), 1) << out.output.toStdString();
    // The pattern leaves out the extension, so a report under another ending in the program folder
    // would be noticed too.
    EXPECT_TRUE(QDir(bin()).entryList({QStringLiteral("PxCvrtErr*")}, QDir::Files).isEmpty());
    // Takes the second line of the report, whose lines end in CR LF. With fewer lines, value(1)
    // gives an empty string instead of failing.
    const QString reason = QString::fromUtf8(TempDir::read(state + QLatin1Char('/') + reports[0]))
                               .split(QStringLiteral("\r\n"))
                               .value(1);
    // Needed before the comparison below: every text contains the empty string, so an empty reason
    // would let that check pass without proving anything.
    ASSERT_FALSE(reason.isEmpty());
    EXPECT_TRUE(out.output.contains(reason))
        << "the run names the converter's reason: " << reason.toStdString() << "\n"
        << out.output.toStdString();
}

}  // namespace
}  // namespace vpub::test
