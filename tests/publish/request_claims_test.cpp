// Two publishers over one PostgreSQL data set: each request is handled by exactly one of them,
// none is lost, each run keeps its own log, and a publisher whose connection dies leaves the
// request it held to the next run.
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <functional>

#include <gtest/gtest.h>

#include "database/record_set.h"
#include "publish/request_claims.h"
#include "run_fixture.h"
#include "support/server_env.h"
#include "support/server_schema.h"

using namespace vpub;
using namespace vpub::test;

namespace {

// Stands in for the export: counts the documents exported (by file name), fails the ones
// named in `failing`, and calls `during` while a given document's export is in hand.
struct FakeExport {
    QMap<QString, int>* exports;
    QStringList failing;
    QString pauseOn;
    std::function<void()> during;

    ExportResult operator()(const QString& input, const QString&, const QString&,
                            ProgressTarget*) const {
        const QString name = QFileInfo(input).completeBaseName();
        ++(*exports)[name];
        if (name == pauseOn && during) during();
        if (failing.contains(name)) return {QString(), false, QStringLiteral("cannot be read")};
        // A real file: the run flushes what it publishes to the disk before writing its row.
        static const QTemporaryDir store;
        QFile file(store.filePath(name + QStringLiteral(".PDF")));
        if (!file.open(QIODevice::WriteOnly) || file.write("%PDF-1.4\n%%EOF\n") < 0)
            return {QString(), false, QStringLiteral("cannot write the store file")};
        return {file.fileName(), true, QString()};
    }
};

// A second publisher of the fixture's data set, on its own connections.
struct SecondPublisher {
    explicit SecondPublisher(RunFixture& f) {
        connections.paths = f.connections.paths;
        connections.DatabaseType = f.connections.DatabaseType;
        connections.ProviderString = f.connections.ProviderString;
        connections.ServerConnection = connections.serverConnection();
        connections.ServerConnection->open();
        documents = std::make_unique<DataSetDocuments>(connections, f.context.services);
        context = f.context;
        context.connections = &connections;
        context.documents = documents.get();
        context.exportContext = nullptr;
    }
    RunCounts run() { return subRunPublish(context, false, &progress); }

    DataSetConnections connections;
    std::unique_ptr<DataSetDocuments> documents;
    RunContext context;
    LineCollector progress;
};

// Document numbers end in their one-character revision, so that a withdrawal finds the
// publish row again under the document's short number.
QString shortNo(int i) {
    return QStringLiteral("CL-%1").arg(i, 3, 10, QLatin1Char('0'));
}
QString dwg(int i) {
    return shortNo(i) + QStringLiteral("-1");
}

class RequestClaimsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!requireServer()) GTEST_SKIP() << "no PostgreSQL server";
        schema_ = std::make_unique<ServerSchema>();
        f_ = std::make_unique<RunFixture>(schema_->odbc());
    }
    // `count` documents, each with one publish request, in order.
    void addRequests(int count) {
        for (int i = 1; i <= count; ++i) {
            DocumentSpec d{dwg(i)};
            d.revdescription = QStringLiteral("1");
            d.makeFile = false;  // the fake export reads no file
            f_->addDocument(d);
            f_->addRequest(d.dwgno, d.sheet);
        }
    }
    QStringList column(Connection& c, const QString& sql) {
        QStringList out;
        RecordSet rs;
        rs.open(c, sql);
        for (; !rs.eof(); rs.moveNext()) out << rs.text(rs.fields().first().name);
        return out;
    }

    std::unique_ptr<ServerSchema> schema_;
    std::unique_ptr<RunFixture> f_;
};

}  // namespace

// Publisher A is in the middle of one request when publisher B runs through the whole table;
// then A goes on over the page of rows it read before B began. B leaves A's request (and the
// later withdrawal of the same document) alone; A skips what B removed or marked, and
// withdraws the document after publishing it, in request order.
TEST_F(RequestClaimsTest, TwoPublishersHandleEachRequestOnce) {
    const int count = 30;
    addRequests(count);
    f_->addRequest(dwg(3), QStringLiteral("1"), true);  // withdraws CL-003 again
    QMap<QString, int> exports;
    const QStringList failing{dwg(7), dwg(20)};
    SecondPublisher b(*f_);
    b.context.exportDocument = FakeExport{&exports, failing, {}, {}};
    RunCounts bCounts;
    f_->context.exportDocument = FakeExport{&exports, failing, dwg(3), [&] { bCounts = b.run(); }};

    const RunCounts aCounts = f_->run();
    const QString aLines = f_->progress.lines.join(u'\n');
    const QString bLines = b.progress.lines.join(u'\n');
    SCOPED_TRACE(("A:\n" + aLines + "\nB:\n" + bLines).toStdString());

    // Every document exported once, by one of the two.
    for (int i = 1; i <= count; ++i) EXPECT_EQ(exports.value(dwg(i)), 1) << dwg(i).toStdString();
    EXPECT_EQ(aCounts.successes + bCounts.successes, count - failing.size() + 1);
    EXPECT_EQ(aCounts.failures + bCounts.failures, failing.size());
    for (const RunCounts& c : {aCounts, bCounts})
        EXPECT_EQ(c.successes + c.failures + c.skipped, c.documents);
    EXPECT_TRUE(bLines.contains(dwg(3) + QStringLiteral("_1: another publisher is handling it")));
    EXPECT_TRUE(
        bLines.contains(dwg(3) + QStringLiteral("_1: another publisher has a request for this")));

    Connection& main = f_->main();
    Connection& publish = f_->publishDb();
    // Only the failed requests stay, each failed once.
    EXPECT_EQ(column(main, QStringLiteral("SELECT [DWGNO] FROM [PublishRequest] ORDER BY [ID]")),
              failing);
    EXPECT_EQ(column(publish, QStringLiteral("SELECT [SERROR] FROM [LOGERRORS] ORDER BY [SERROR]")),
              QStringList({dwg(7) + QStringLiteral("_1 export failed"),
                           dwg(20) + QStringLiteral("_1 export failed")}));
    // One publish row per published document; CL-003 was withdrawn after it was published.
    const QString table = f_->config.settings.PUBLISHDB_TABLE_MAIN;
    QStringList published = column(
        publish, QStringLiteral("SELECT [DOCNO] FROM [%1] WHERE [PUBLISHSTATUS] = 1").arg(table));
    EXPECT_EQ(published.size(), count - failing.size() - 1);
    EXPECT_EQ(published.removeDuplicates(), 0);
    EXPECT_FALSE(published.contains(shortNo(3)));
    EXPECT_EQ(column(publish, QStringLiteral("SELECT [DOCNO] FROM [%1]").arg(table)).size(),
              count - failing.size());
    EXPECT_EQ(
        column(main,
               QStringLiteral("SELECT [PartNo] FROM [NEWMAIN] WHERE [Dwgno] = '%1'").arg(dwg(3))),
        QStringList{QString()});
    // Each run has its own log row and counts what it did; each detail row is one run's.
    const QStringList logs = column(
        publish, QStringLiteral("SELECT [nFilesExported] FROM [LOGEXPORT] ORDER BY [IDLOG]"));
    EXPECT_EQ(logs, QStringList(
                        {QString::number(aCounts.successes), QString::number(bCounts.successes)}));
    QStringList details =
        column(publish, QStringLiteral("SELECT [DWGNO] FROM [LOGEXPORTDETAIL] ORDER BY [DWGNO]"));
    EXPECT_EQ(details.size(), count - failing.size());
    EXPECT_EQ(details.removeDuplicates(), 0);
}

// A request held by a publisher whose connection then dies is skipped by the run going on at
// the time and handled by the next one: the server gave the claim back.
TEST_F(RequestClaimsTest, ARequestHeldByADeadPublisherIsHandledByTheNextRun) {
    addRequests(3);
    QMap<QString, int> exports;
    f_->context.exportDocument = FakeExport{&exports, {}, {}, {}};

    ConnectionSpec spec = f_->main().spec();
    Connection dying(spec);
    dying.open();
    const QVariant pid = dying.scalar(QStringLiteral("SELECT pg_backend_pid()"));
    RecordSet requests;
    requests.open(dying, QStringLiteral("SELECT * FROM [PublishRequest] ORDER BY [ID]"), {},
                  CursorType::Dynamic, LockType::Optimistic);
    requests.moveNext();  // holds the second request
    RequestClaims claims(dying, QStringLiteral("PublishRequest"));
    ASSERT_TRUE(claims.active());
    const RequestClaims::Result held = claims.claim(requests);
    ASSERT_EQ(held.outcome, RequestClaims::Outcome::Claimed);

    const RunCounts first = f_->run();
    EXPECT_EQ(first.successes, 2);
    EXPECT_EQ(first.skipped, 1);
    EXPECT_EQ(column(f_->main(), QStringLiteral("SELECT [DWGNO] FROM [PublishRequest]")),
              QStringList{dwg(2)});

    // The publisher's connection ends without giving its claim back.
    // (Waiting until its server process has ended, and dropped the lock with it.)
    f_->main().scalar(QStringLiteral("SELECT pg_terminate_backend(CAST(? AS integer), 10000)"),
                      {pid});
    f_->progress.lines.clear();
    const RunCounts next = f_->run();
    SCOPED_TRACE(f_->progress.lines.join(u'\n').toStdString());
    EXPECT_EQ(next.successes, 1);
    EXPECT_EQ(next.skipped, 0);
    EXPECT_TRUE(
        column(f_->main(), QStringLiteral("SELECT [DWGNO] FROM [PublishRequest]")).isEmpty());
    EXPECT_EQ(exports.value(dwg(2)), 1);
}

// The lock keys are the same in every publisher process, whatever Qt's hash seed.
TEST(RequestClaimKeys, HashIsStableAcrossProcesses) {
    EXPECT_EQ(RequestClaims::stableHash(QString()), static_cast<std::int32_t>(2166136261u));
    EXPECT_EQ(RequestClaims::stableHash(QStringLiteral("a")),
              static_cast<std::int32_t>(0xe40c292cu));
    EXPECT_NE(RequestClaims::stableHash(QStringLiteral("AB-1\x1f"
                                                       "1")),
              RequestClaims::stableHash(QStringLiteral("AB-1\x1f"
                                                       "2")));
}

namespace {

// Advisory locks hold for a whole database: a claim on a data set kept in one schema must not
// stop the publisher of another schema's data set, whose requests have the same keys.
TEST_F(RequestClaimsTest, DataSetsInOtherSchemasDoNotShareClaims) {
    addRequests(1);
    auto claimFirst = [](Connection& main, RequestClaims& claims) {
        RecordSet requests;
        requests.open(main, QStringLiteral("SELECT * FROM [PublishRequest] ORDER BY [ID]"), {},
                      CursorType::Dynamic, LockType::Optimistic);
        return claims.claim(requests).outcome;
    };
    RequestClaims here(f_->main(), QStringLiteral("PublishRequest"));
    ASSERT_EQ(claimFirst(f_->main(), here), RequestClaims::Outcome::Claimed);

    ServerSchema otherSchema;
    RunFixture other(otherSchema.odbc());
    DocumentSpec d{dwg(1)};
    d.revdescription = QStringLiteral("1");
    d.makeFile = false;
    other.addDocument(d);
    other.addRequest(d.dwgno, d.sheet);
    RequestClaims there(other.main(), QStringLiteral("PublishRequest"));
    EXPECT_EQ(claimFirst(other.main(), there), RequestClaims::Outcome::Claimed)
        << "the same request key in another data set is free";

    // Within one data set the claim still holds against a second publisher.
    Connection second(f_->main().spec());
    second.open();
    RequestClaims rival(second, QStringLiteral("PublishRequest"));
    EXPECT_NE(claimFirst(second, rival), RequestClaims::Outcome::Claimed);
}

}  // namespace
