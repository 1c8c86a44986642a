// Table and column names come from the settings and the field mapping, so they cannot be bound
// as values: the database layer checks them. A name that would change the statement is refused,
// the request stays and the tables stay as they were.
#include <QDir>
#include <QFileInfo>
#include <functional>

#include <gtest/gtest.h>

#include "run_fixture.h"

using namespace vpub;
using vpub::test::DocumentSpec;
using vpub::test::RunFixture;

TEST(HostileSettings, TableAndColumnNamesThatWouldChangeTheStatementAreRefused) {
    struct Case {
        const char* name;
        std::function<void(PublisherConfig&)> set;
        // The publish table and its file-name column are read before the export, to see
        // whether the store file belongs to another document: the request fails there.
        bool failsBeforeExport;
    };
    const QString drop = QStringLiteral("; DROP TABLE LOGEXPORT;--");
    const QList<Case> cases = {
        {"publish table",
         [&](PublisherConfig& c) {
             c.settings.PUBLISHDB_TABLE_MAIN = QStringLiteral("PUBLISHED") + drop;
         },
         true},
        {"mapped column",
         [&](PublisherConfig& c) {
             c.FieldMaps.append(
                 {QStringLiteral("TITLE"), QStringLiteral("TITLE\"") + drop, QString()});
         },
         false},
        {"BOID column",
         [&](PublisherConfig& c) { c.settings.BOID_OUTPUTFIELD = QStringLiteral("BOID]") + drop; },
         false},
        {"file name column",
         [&](PublisherConfig& c) {
             c.settings.PUBLISHDB_EXPORT_FILENAME_FIELD = QStringLiteral("FILENAME'") + drop;
         },
         true},
    };
    for (const Case& c : cases) {
        RunFixture f;
        c.set(f.config);
        DocumentSpec doc;
        doc.dwgno = QStringLiteral("AB-1234-03");
        f.addDocument(doc);
        f.addRequest(doc.dwgno, QStringLiteral("1"));
        const RunCounts counts = f.run();
        EXPECT_EQ(counts.failures, 1) << c.name;
        Connection& pub = f.publishDb();
        EXPECT_TRUE(pub.findTable(QStringLiteral("LOGEXPORT")).has_value()) << c.name;
        EXPECT_EQ(pub.scalar(QStringLiteral("SELECT COUNT(*) FROM [PUBLISHED]")).toInt(), 0)
            << c.name;
        const QStringList request =
            f.rows(f.main(), QStringLiteral("SELECT [FAILED], [COMMENT] FROM [PublishRequest]"));
        const QString error =
            pub.scalar(QStringLiteral("SELECT [SERROR] FROM [LOGERRORS]")).toString();
        if (c.failsBeforeExport) {
            ASSERT_EQ(request.size(), 1) << c.name;
            EXPECT_TRUE(request[0].startsWith(
                QLatin1String("FAILED=-1|COMMENT=AB-1234-03_1 the owner of store file ")))
                << c.name << ": " << request[0].toStdString();
            EXPECT_TRUE(error.contains(QLatin1String("is not a valid table or column name")))
                << c.name << ": " << error.toStdString();
            EXPECT_FALSE(QFileInfo::exists(
                QDir(f.config.settings.FILE_STORE_PATH).filePath(QStringLiteral("AB-1234-03.PDF"))))
                << c.name << ": nothing enters the store";
            continue;
        }
        EXPECT_EQ(
            request,
            QStringList{QStringLiteral("FAILED=-1|COMMENT=AB-1234-03_1 publish row not written")})
            << c.name;
        EXPECT_TRUE(error.startsWith(QLatin1String("subSaveErrorLog:AB-1234")))
            << c.name << ": " << error.toStdString();
    }
}

// A NUL character inside a document number or a BOID: the BOID is stored as written; the
// number finds no document (the document columns hold no text with NUL), so its request is
// left untouched for the next run.
TEST(HostileSettings, NulInsideValuesIsStoredOrRefusedAsData) {
    RunFixture f;
    const QString nulNumber = QStringLiteral("AB-12") + QChar(0) + QStringLiteral("34-03");
    const QString nulBoid =
        QStringLiteral("BO") + QChar(0) + QStringLiteral("'; DROP TABLE PUBLISHED;--");
    DocumentSpec withNul;
    withNul.dwgno = nulNumber;
    withNul.makeFile = false;
    f.addDocument(withNul);
    DocumentSpec plain;
    plain.dwgno = QStringLiteral("CD-5678-03");
    f.addDocument(plain);
    f.addRequest(nulNumber, QStringLiteral("1"));
    f.addRequest(plain.dwgno, QStringLiteral("1"), false, QString(), nulBoid);
    const RunCounts counts = f.run();
    EXPECT_EQ(counts.successes, 1);
    EXPECT_EQ(counts.failures, 0);
    Connection& pub = f.publishDb();
    EXPECT_EQ(pub.scalar(QStringLiteral("SELECT [BOID] FROM [PUBLISHED] WHERE [DOCNO] = 'CD-5678'"))
                  .toString(),
              nulBoid);
    EXPECT_EQ(f.main().scalar(QStringLiteral("SELECT COUNT(*) FROM [NEWMAIN]")).toInt(), 2);
    const QStringList left =
        f.rows(f.main(), QStringLiteral("SELECT [DWGNO], [FAILED] FROM [PublishRequest]"));
    EXPECT_EQ(left,
              QStringList{QStringLiteral("DWGNO=") + nulNumber + QStringLiteral("|FAILED=0")});
}
