// Conversions done ahead on several workers: the run must read exactly as one done a request at
// a time.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "app/app_fixture.h"
#include "database/connection.h"
#include "support/sample_data_set.h"
#include "support/sample_files.h"

namespace {

using vpub::test::SiteFixture;

// A backlog whose conversions take very different times (an Office document among quick
// drawings), with failures of every kind and two documents that name the same store file.
void fillBacklog(SiteFixture& f) {
    auto drawing = [](int i) { return QStringLiteral("D%1-01").arg(i, 3, 10, QChar('0')); };
    for (int i = 1; i <= 4; ++i) f.addDrawingRequest(drawing(i));
    f.addFileRequest(QStringLiteral("R001-01"), QStringLiteral(".RTF"), vpub::test::rtfDocument(2));
    for (int i = 5; i <= 9; ++i) f.addDrawingRequest(drawing(i));
    f.addDrawingRequest(drawing(3), true);  // withdrawn after its publication
    vpub::ConnectionSpec spec;
    spec.target = f.site.workstation.DataPath + QStringLiteral("/KORDB.MDB");
    vpub::Connection main(spec);
    main.open();
    auto add = [&](vpub::test::SampleDocument document) {
        vpub::test::insertDocument(main, document);
        vpub::test::SampleRequest request;
        request.dwgno = document.dwgno;
        request.boid = QStringLiteral("BO-") + document.dwgno;
        vpub::test::insertRequest(main, request);
    };
    // Its file has the name of D002's, in another folder: its store file belongs to D002.
    QDir().mkpath(f.dir.file(QStringLiteral("other")));
    vpub::test::writeDrawing(f.dir.file(QStringLiteral("other/D002-01.TIF")), QSize(300, 200));
    add({QStringLiteral("X001-03"), f.dir.file(QStringLiteral("other/D002-01"))});
    add({QStringLiteral("X002-03"), f.dir.file(QStringLiteral("drawings/no-such-file"))});
    vpub::test::SampleDocument detail{QStringLiteral("X003-03"),
                                      f.dir.file(QStringLiteral("drawings/D001-01"))};
    detail.drgtype = QStringLiteral("DETAIL");  // fails the selection rules
    add(detail);
    f.addDrawingRequest(drawing(10));
}

// The texts with what differs between two sites and two moments taken out: the site's folder,
// dates and times.
QStringList normalised(const QStringList& lines, const QString& site) {
    static const QRegularExpression moments(QStringLiteral(
        R"(\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2}:\d{2}(\.\d+)?|\d{2}[-/]\d{2}[-/]\d{2,4}( \d{2}:\d{2}:\d{2})?|\b\d{6}-|\d{2}:\d{2}:\d{2})"));
    QStringList out;
    for (QString line : lines) {
        line.replace(site, QStringLiteral("SITE"));
        line.replace(moments, QStringLiteral("<when>"));
        out << line;
    }
    return out;
}

// Each store file's name and a digest of its content; what makes two PDFs of one document
// differ (their dates, identifiers, metadata packet and the checksum the office suite takes over
// its date) is left out of the digest.
QStringList storeFiles(const SiteFixture& f) {
    const QDir store(f.site.workstation.CentralPath + QStringLiteral("/store"));
    QStringList out;
    static const QRegularExpression pdfMoments(
        QStringLiteral(
            R"(/(CreationDate|ModDate) ?\([^)]*\)|/ID ?\[[^\]]*\]|/DocChecksum ?/[0-9A-F]+|<\?xpacket begin.*<\?xpacket end[^>]*>)"),
        QRegularExpression::DotMatchesEverythingOption);
    for (const QString& name : store.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        QFile file(store.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray content = file.readAll();
        if (name.endsWith(QLatin1String(".PDF"), Qt::CaseInsensitive))
            content = QString::fromLatin1(content).remove(pdfMoments).toLatin1();
        out << name + QLatin1Char(' ') +
                   QString::fromLatin1(
                       QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
    }
    return out;
}

std::string text(const QStringList& lines) {
    return lines.join(QLatin1Char('\n')).toStdString();
}

struct RunResult {
    int exitCode = -1;
    QStringList output, requests, published, details, errors, marks, store;
};

RunResult runWith(const QString& jobs) {
    SiteFixture f(QStringLiteral("site"));
    fillBacklog(f);
    const vpub::test::Outcome run =
        f.run({QStringLiteral("--verbose"), QStringLiteral("--jobs"), jobs});
    const QString site = f.dir.path();
    RunResult r;
    r.exitCode = run.exitCode;
    r.output = normalised(run.output.split(QLatin1Char('\n')), site);
    r.requests = normalised(f.requestsLeft(), site);
    r.published = normalised(
        f.query(QStringLiteral("SELECT * FROM [PUBLISHED] ORDER BY [DOCNO], [SHEETNO]")), site);
    r.details = normalised(f.query(QStringLiteral("SELECT * FROM [LOGEXPORTDETAIL]")), site);
    r.errors = normalised(f.query(QStringLiteral("SELECT * FROM [LOGERRORS]")), site);
    r.marks = f.query(QStringLiteral("SELECT [Dwgno], [PartNo] FROM [NEWMAIN] ORDER BY [Dwgno]"));
    r.store = storeFiles(f);
    return r;
}

TEST(ParallelRun, SeveralWorkersGiveWhatOneGives) {
    const RunResult one = runWith(QStringLiteral("1"));
    const RunResult several = runWith(QStringLiteral("3"));
    // The backlog is what it is meant to be: published, withdrawn and failed requests.
    EXPECT_EQ(one.exitCode, 1);  // the batch holds failures
    EXPECT_NE(text(one.store).find("R001-01.PDF"), std::string::npos) << text(one.output);
    EXPECT_NE(text(one.store).find("D010-01.PDF"), std::string::npos) << text(one.output);
    EXPECT_NE(text(one.output).find("X001-03_1 store file"), std::string::npos) << text(one.output);
    EXPECT_EQ(one.requests.size(), 2) << text(one.requests);

    EXPECT_EQ(several.exitCode, one.exitCode);
    EXPECT_EQ(text(several.output), text(one.output));
    EXPECT_EQ(text(several.requests), text(one.requests));
    EXPECT_EQ(text(several.published), text(one.published));
    EXPECT_EQ(text(several.details), text(one.details));
    EXPECT_EQ(text(several.errors), text(one.errors));
    EXPECT_EQ(text(several.marks), text(one.marks));
    EXPECT_EQ(text(several.store), text(one.store));
}

}  // namespace
