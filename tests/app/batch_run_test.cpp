// The batch run as a scheduler sees it: exit statuses, one instance at a time, and a run that is
// killed part-way and started again.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>

#include <gtest/gtest.h>

#include "app_fixture.h"

using vpub::test::Outcome;
using vpub::test::SiteFixture;

TEST(BatchRun, ExitStatusTellsTheScheduler) {
    SiteFixture f;
    Outcome empty = f.run({});
    EXPECT_EQ(empty.exitCode, 0) << empty.output.toStdString();

    f.addDrawingRequest(QStringLiteral("AB-0001-01"));
    const Outcome ok = f.run({QStringLiteral("--verbose")});
    EXPECT_EQ(ok.exitCode, 0) << ok.output.toStdString();
    EXPECT_TRUE(ok.output.contains(QStringLiteral("Publish Complete Success=1 Fail=0")));

    f.addDrawingRequest(QStringLiteral("AB-0002-01"));
    QFile::remove(f.dir.file(QStringLiteral("drawings/AB-0002-01.TIF")));
    const Outcome failed = f.run({});
    EXPECT_EQ(failed.exitCode, 1) << failed.output.toStdString();
    EXPECT_FALSE(failed.output.contains(QStringLiteral("Publish Complete")))
        << "without --verbose a batch run prints no progress";

    // A workstation file that names no ADO database ends start-up.
    f.dir.write(QStringLiteral("site/VADIVUD.CFG"),
                (f.site.workstation.LocalPath + QStringLiteral("\r\n") +
                 f.site.workstation.CentralPath + QStringLiteral("\r\n") +
                 f.site.workstation.DataPath + QStringLiteral("\r\n\r\n\r\nD:\r\nACCESS\r\n"))
                    .toUtf8());
    const Outcome ended = f.run({});
    EXPECT_EQ(ended.exitCode, 2);
    EXPECT_TRUE(ended.output.contains(QStringLiteral("This version only supports ADO Connections")))
        << ended.output.toStdString();
}

namespace {

QStringList publishedRows(const SiteFixture& f) {
    return f.query(
        QStringLiteral("SELECT [DOCNO], [SHEETNO], [TITLE], [PUBLISHSTATUS], [DISPLAY], [BOID] "
                       "FROM [PUBLISHED] ORDER BY [DOCNO]"));
}

QStringList storeFiles(const SiteFixture& f, bool* allComplete) {
    QDir store(f.site.workstation.CentralPath + QStringLiteral("/store"));
    QStringList names = store.entryList(QDir::Files, QDir::Name);
    *allComplete = true;
    for (const QString& n : names) {
        QFile file(store.filePath(n));
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        if (!bytes.startsWith("%PDF") || !bytes.trimmed().endsWith("%%EOF")) *allComplete = false;
    }
    return names;
}

void fill(SiteFixture& f) {
    for (int i = 1; i <= 8; ++i)
        f.addDrawingRequest(QStringLiteral("KR-%1-01").arg(i, 4, 10, QLatin1Char('0')));
}

}  // namespace

// Killed at any moment, a run leaves each request handled or pending; running again ends where
// one uninterrupted run ends, with no publish row twice and no broken file in the store.
TEST(BatchRun, KilledRunsFinishAsOneUninterruptedRun) {
    // Slow on every job and one job at a time, so that the kills fall in the middle of the run
    // however many cores the machine has (the kill soak kills runs that convert several at once).
    const QByteArray slowConverter =
        vpub::test::testConverter(vpub::test::ConverterKind::SingleCall, "sleep 0.3");
    SiteFixture reference(QStringLiteral("reference"));
    reference.useOwnConverter(slowConverter);
    fill(reference);
    ASSERT_EQ(reference.run({}).exitCode, 0);

    SiteFixture killed(QStringLiteral("killed"));
    killed.useOwnConverter(slowConverter);
    fill(killed);
    int kills = 0;
    for (int delayMs : {150, 700, 400, 1100, 900}) {
        QProcess p;
        killed.start(p, {QStringLiteral("--jobs"), QStringLiteral("1")});
        ASSERT_TRUE(p.waitForStarted());
        if (p.waitForFinished(delayMs)) break;
        ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
        p.waitForFinished();
        ++kills;
    }
    EXPECT_GE(kills, 3);
    const Outcome last = killed.run({});
    EXPECT_EQ(last.exitCode, 0) << last.output.toStdString();

    EXPECT_TRUE(killed.query(QStringLiteral("SELECT [DWGNO] FROM [PublishRequest]")).isEmpty());
    EXPECT_EQ(publishedRows(killed), publishedRows(reference));
    EXPECT_EQ(publishedRows(killed).size(), 8);
    bool complete = false;
    const QStringList files = storeFiles(killed, &complete);
    EXPECT_TRUE(complete);
    bool referenceComplete = false;
    EXPECT_EQ(files, storeFiles(reference, &referenceComplete));
    EXPECT_EQ(
        killed.query(QStringLiteral("SELECT [PartNo] FROM [NEWMAIN] WHERE [PartNo] = 'PBL=TRUE'"))
            .size(),
        8);
}
