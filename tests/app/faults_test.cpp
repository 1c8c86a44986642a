// Batch runs of the real program while things go wrong around it: a converter that crashes,
// hangs or writes garbage, databases that another program keeps locked, and a request table
// that another program fills during the run. Each run ends, says what went wrong, and leaves
// every request it could not finish for the next run.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>

#include <gtest/gtest.h>

#include "app_fixture.h"
#include "database/connection.h"
#include "support/sample_files.h"

using vpub::test::Outcome;
using vpub::test::SiteFixture;

namespace {

QByteArray realConverter() {
    return "\"" + vpub::test::binDir().toUtf8() + "/zuzavizar\"";
}

// A converter that misbehaves for documents whose names say how, and converts the others.
QByteArray misbehavingConverter(vpub::test::ConverterKind kind, const QString& pidFile) {
    return vpub::test::testConverter(
        kind, "echo $$ >> '" + pidFile.toUtf8() +
                  "'\n"
                  "out=$(printf '%s' \"$job\" | sed -n 's/.*\\[FILEOUT=\\([^]]*\\)\\].*/\\1/p')\n"
                  "case \"$job\" in\n"
                  "  *CRASH*) kill -SEGV $$ ;;\n"
                  "  *HANG*) exec sleep 600 ;;\n"
                  "  *GARBAGE*) head -c 5000 /dev/urandom > \"$out\"; return 0 ;;\n"
                  "  *NOISE*) head -c 2000000 /dev/zero | tr '\\0' x;"
                  " head -c 2000000 /dev/zero >&2 ;;\n"
                  "esac");
}

QStringList publishedDocuments(const SiteFixture& f) {
    return f.query(QStringLiteral(
        "SELECT [DOCNO] FROM [PUBLISHED] WHERE [PUBLISHSTATUS] = 1 ORDER BY [DOCNO]"));
}

QStringList storeFiles(const SiteFixture& f) {
    return QDir(f.site.workstation.CentralPath + QStringLiteral("/store"))
        .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

bool anyRunning(const QString& pidFile) {
    const QList<QByteArray> pids = vpub::test::TempDir::read(pidFile).split('\n');
    for (const QByteArray& pid : pids) {
        if (pid.trimmed().isEmpty()) continue;
        const QByteArray stat = vpub::test::TempDir::read(
            QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid.trimmed())));
        if (!stat.isEmpty() && !stat.contains(") Z ")) return true;
    }
    return false;
}

}  // namespace

// Both with a converter started for each job and with one kept running for the run.
TEST(RunFaults, ConverterThatCrashesHangsOrWritesGarbageFailsOnlyItsOwnDocument) {
    for (const auto kind :
         {vpub::test::ConverterKind::SingleCall, vpub::test::ConverterKind::Serving}) {
        SCOPED_TRACE(kind == vpub::test::ConverterKind::Serving ? "serving" : "single call");
        SiteFixture f;
        const QString pids = f.dir.file(QStringLiteral("converter.pids"));
        f.useOwnConverter(misbehavingConverter(kind, pids));
        f.setSetting(QStringLiteral("TIME_OUT"), QStringLiteral("10"));
        const QStringList names = {QStringLiteral("FA-0001-01"),  QStringLiteral("FA-CRASH-01"),
                                   QStringLiteral("FA-HANG-01"),  QStringLiteral("FA-GARBAGE-01"),
                                   QStringLiteral("FA-NOISE-01"), QStringLiteral("FA-0002-01")};
        for (const QString& n : names) f.addDrawingRequest(n);

        QElapsedTimer clock;
        clock.start();
        const Outcome faulty = f.run({QStringLiteral("--verbose")});
        const std::string out = faulty.output.toStdString();
        EXPECT_EQ(faulty.exitCode, 1) << out;
        EXPECT_LT(clock.elapsed(), 90000) << "the hanging converter was stopped after TIME_OUT";
        EXPECT_TRUE(faulty.output.contains(QStringLiteral("Publish Complete Success=3 Fail=3")))
            << out;
        for (const char* reason : {"The converter ended abnormally", "Timed Out",
                                   "The converter wrote an incomplete or unreadable PDF file"})
            EXPECT_TRUE(faulty.output.contains(QLatin1String(reason))) << reason << "\n" << out;
        EXPECT_EQ(publishedDocuments(f),
                  (QStringList{QStringLiteral("FA-0001"), QStringLiteral("FA-0002"),
                               QStringLiteral("FA-NOISE")}));
        EXPECT_EQ(f.requestsLeft(),
                  (QStringList{QStringLiteral("FA-CRASH-01|-1|FA-CRASH-01_1 export failed"),
                               QStringLiteral("FA-GARBAGE-01|-1|FA-GARBAGE-01_1 export failed"),
                               QStringLiteral("FA-HANG-01|-1|FA-HANG-01_1 export failed")}));
        // Only complete documents in the store: no garbage, nothing half-written.
        EXPECT_EQ(storeFiles(f),
                  (QStringList{QStringLiteral("FA-0001-01.PDF"), QStringLiteral("FA-0002-01.PDF"),
                               QStringLiteral("FA-NOISE-01.PDF")}));
        EXPECT_FALSE(anyRunning(pids)) << "no converter outlives the run";

        // Mended, the next run publishes what was left.
        f.useOwnConverter("#!/bin/sh\nexec " + realConverter() + " \"$@\"\n");
        const Outcome mended = f.run({});
        EXPECT_EQ(mended.exitCode, 0) << mended.output.toStdString();
        EXPECT_TRUE(f.requestsLeft().isEmpty());
        EXPECT_EQ(publishedDocuments(f).size(), 6);
    }
}

// Conversions whose finished file fails its read-back: a photograph cut short (its JPEG data
// goes into the PDF as it is) and PostScript whose page comments promise a page that
// Ghostscript never drew. Each document fails with the check's reason, nothing of it reaches
// the store and its request stays; once its file is mended the next run publishes it.
TEST(RunFaults, OutputThatFailsItsReadBackFailsItsDocumentAndItsRequestStays) {
    SiteFixture f;
    f.setSetting(QStringLiteral("RASTER_BITSPP"), QStringLiteral("24"));  // photographs in colour
    QImage photo = vpub::test::markedImage(240, 160, QImage::Format_RGB32);
    photo.setDotsPerMeterX(7874);  // 200 dpi, as the site's RASTER_DPI asks
    photo.setDotsPerMeterY(7874);
    const QString photoFile = f.dir.file(QStringLiteral("photo.jpg"));
    vpub::test::writeImage(photoFile, photo, 80);
    const QByteArray jpeg = vpub::test::TempDir::read(photoFile);
    const QByteArray ps = vpub::test::postScriptPages(3);
    QByteArray lostPage = ps;
    lostPage.replace("(Test page 3) show showpage", "(Test page 3) show");
    f.addFileRequest(QStringLiteral("CK-PHOTO-01"), QStringLiteral(".JPG"),
                     jpeg.left(jpeg.size() * 2 / 3));
    f.addFileRequest(QStringLiteral("CK-PLOT-01"), QStringLiteral(".PS"), lostPage);
    f.addDrawingRequest(QStringLiteral("CK-0001-01"));

    const Outcome damaged = f.run({QStringLiteral("--verbose")});
    const std::string out = damaged.output.toStdString();
    EXPECT_EQ(damaged.exitCode, 1) << out;
    EXPECT_TRUE(damaged.output.contains(QStringLiteral("Publish Complete Success=1 Fail=2")))
        << out;
    for (const char* reason :
         {"Exported file is unreadable: page 1: the JPEG data: Premature end of JPEG file",
          "Exported file is unreadable: it has 2 pages instead of 3"})
        EXPECT_TRUE(damaged.output.contains(QLatin1String(reason))) << reason << "\n" << out;
    EXPECT_EQ(f.requestsLeft(),
              (QStringList{QStringLiteral("CK-PHOTO-01|-1|CK-PHOTO-01_1 export failed"),
                           QStringLiteral("CK-PLOT-01|-1|CK-PLOT-01_1 export failed")}));
    EXPECT_EQ(storeFiles(f), QStringList{QStringLiteral("CK-0001-01.PDF")});

    f.dir.write(QStringLiteral("drawings/CK-PHOTO-01.JPG"), jpeg);
    f.dir.write(QStringLiteral("drawings/CK-PLOT-01.PS"), ps);
    const Outcome mended = f.run({});
    EXPECT_EQ(mended.exitCode, 0) << mended.output.toStdString();
    EXPECT_TRUE(f.requestsLeft().isEmpty());
    EXPECT_EQ(storeFiles(f),
              (QStringList{QStringLiteral("CK-0001-01.PDF"), QStringLiteral("CK-PHOTO-01.PDF"),
                           QStringLiteral("CK-PLOT-01.PDF")}));
}

namespace {

// Holds an exclusive lock on a SQLite database of the site from this process, as another
// program writing to it would, until it goes out of scope.
class DatabaseLock {
public:
    explicit DatabaseLock(const QString& path) {
        vpub::ConnectionSpec spec;
        spec.target = path;
        spec.busyTimeoutMs = 0;
        connection_ = std::make_unique<vpub::Connection>(spec);
        connection_->open();
        connection_->execute(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    ~DatabaseLock() { release(); }
    void release() {
        if (!connection_) return;
        connection_->execute(QStringLiteral("ROLLBACK"));
        connection_->close();
        connection_.reset();
    }

private:
    std::unique_ptr<vpub::Connection> connection_;
};

}  // namespace

// The publish database stays locked by another program for longer than the busy timeout: the
// run cannot open it, says why, touches no request, and does not pass for a success; the next
// run publishes.
TEST(RunFaults, PublishDatabaseLockedLongerThanTheBusyTimeout) {
    SiteFixture f;
    f.addDrawingRequest(QStringLiteral("LK-0001-01"));
    {
        DatabaseLock lock(f.site.publishLocation);
        const Outcome locked = f.run({QStringLiteral("--verbose")});
        const std::string out = locked.output.toStdString();
        EXPECT_EQ(locked.exitCode, 1) << out;
        EXPECT_TRUE(locked.output.contains(QStringLiteral("locked"))) << out;
        EXPECT_EQ(f.requestsLeft(), QStringList{QStringLiteral("LK-0001-01|0|")});
    }
    const Outcome later = f.run({});
    EXPECT_EQ(later.exitCode, 0) << later.output.toStdString();
    EXPECT_TRUE(f.requestsLeft().isEmpty());
    EXPECT_EQ(publishedDocuments(f), QStringList{QStringLiteral("LK-0001")});
}

// The main database (requests and documents) stays locked: the run ends with a clear message
// and touches nothing; once it is free the next run publishes.
TEST(RunFaults, MainDatabaseLocked) {
    SiteFixture f;
    f.addDrawingRequest(QStringLiteral("LK-0002-01"));
    {
        DatabaseLock lock(f.site.workstation.DataPath + QStringLiteral("/KORDB.MDB"));
        const Outcome locked = f.run({QStringLiteral("--verbose")});
        const std::string out = locked.output.toStdString();
        EXPECT_NE(locked.exitCode, 0) << out;
        EXPECT_TRUE(locked.output.contains(QStringLiteral("locked"))) << out;
    }
    EXPECT_EQ(f.requestsLeft(), QStringList{QStringLiteral("LK-0002-01|0|")});
    EXPECT_TRUE(publishedDocuments(f).isEmpty());
    const Outcome later = f.run({});
    EXPECT_EQ(later.exitCode, 0) << later.output.toStdString();
    EXPECT_TRUE(f.requestsLeft().isEmpty());
    EXPECT_EQ(publishedDocuments(f), QStringList{QStringLiteral("LK-0002")});
}

// Another program adds requests while the run walks the table: each one is either handled by
// this run (its row written) or left for the next; none disappears unpublished.
TEST(RunFaults, RequestsAddedDuringTheRunAreHandledOrKept) {
    SiteFixture f;
    f.useOwnConverter("#!/bin/sh\nsleep 0.4\nexec " + realConverter() + " \"$@\"\n");
    QStringList all;
    for (int i = 1; i <= 4; ++i) {
        all << QStringLiteral("AD-%1-01").arg(i, 4, 10, QLatin1Char('0'));
        f.addDrawingRequest(all.last());
    }
    QProcess run;
    f.start(run, {});
    ASSERT_TRUE(run.waitForStarted());
    for (int i = 5; i <= 10; ++i) {
        QThread::msleep(300);
        all << QStringLiteral("AD-%1-01").arg(i, 4, 10, QLatin1Char('0'));
        f.addDrawingRequest(all.last());
    }
    ASSERT_TRUE(run.waitForFinished(120000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAll().toStdString();

    const QStringList published = publishedDocuments(f);
    const QStringList left = f.requestsLeft();
    for (const QString& dwgno : all) {
        const bool isPublished = published.contains(dwgno.left(7));
        const bool isLeft = left.contains(dwgno + QStringLiteral("|0|"));
        EXPECT_TRUE(isPublished != isLeft) << dwgno.toStdString() << " published " << isPublished
                                           << ", still requested " << isLeft;
    }
    EXPECT_GE(published.size(), 4);

    const Outcome next = f.run({});
    EXPECT_EQ(next.exitCode, 0) << next.output.toStdString();
    EXPECT_TRUE(f.requestsLeft().isEmpty());
    EXPECT_EQ(publishedDocuments(f).size(), 10);
}
