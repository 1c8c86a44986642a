// Each request's writes are one commit per database: the publish database's (publish row and
// log row) before the main database's (document mark and request removal or mark).
#include <sqlite3.h>

#include <QFileInfo>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_fixture.h"

using namespace vpub;
using namespace vpub::test;

namespace {

// The statements every SQLite connection of this process runs while `on`, with its file.
struct Statement {
    std::string file, text;
};
bool tracing = false;
std::vector<Statement> statements;

int onStatement(unsigned, void*, void* statement, void* text) {
    if (!tracing) return 0;
    sqlite3* db = sqlite3_db_handle(static_cast<sqlite3_stmt*>(statement));
    const char* file = sqlite3_db_filename(db, "main");
    statements.push_back({file ? file : "", static_cast<const char*>(text)});
    return 0;
}

int onOpen(sqlite3* db, const char**, const sqlite3_api_routines*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, onStatement, nullptr);
    return SQLITE_OK;
}

bool isWrite(const std::string& text) {
    for (const char* head : {"INSERT", "UPDATE", "DELETE"})
        if (text.rfind(head, 0) == 0) return true;
    return false;
}

// What one database saw: its commits, and the writes made outside a transaction.
struct Seen {
    int commits = 0;
    std::vector<std::string> loose;
};

Seen seenBy(const QString& path) {
    const std::string file = QFileInfo(path).canonicalFilePath().toStdString();
    Seen seen;
    bool inTransaction = false;
    for (const Statement& s : statements) {
        if (s.file != file) continue;
        if (s.text.rfind("BEGIN", 0) == 0) inTransaction = true;
        if (s.text == "COMMIT" || s.text == "ROLLBACK") {
            seen.commits += s.text == "COMMIT";
            inTransaction = false;
        }
        if (isWrite(s.text) && !inTransaction) seen.loose.push_back(s.text);
    }
    return seen;
}

}  // namespace

TEST(RequestCommits, EachRequestIsOneCommitPerDatabase) {
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(onOpen));
    RunFixture f;
    DocumentSpec published{QStringLiteral("AB-0001-01")};
    DocumentSpec second{QStringLiteral("AB-0002-01")};
    DocumentSpec missing{QStringLiteral("NF-0404-01")};
    missing.makeFile = false;  // its export fails
    for (const DocumentSpec& d : {published, second, missing}) f.addDocument(d);
    f.addRequest(published.dwgno, published.sheet);
    f.addRequest(missing.dwgno, missing.sheet);
    f.addRequest(second.dwgno, second.sheet);
    f.addRequest(published.dwgno, published.sheet, true);  // withdrawn again

    statements.clear();
    tracing = true;
    const RunCounts counts = f.run();
    tracing = false;
    SCOPED_TRACE(f.progress.lines.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(counts.successes, 3);
    EXPECT_EQ(counts.failures, 1);

    const Seen publish = seenBy(f.publishDb().spec().target);
    const Seen main = seenBy(f.main().spec().target);
    EXPECT_EQ(publish.commits, 4);
    EXPECT_EQ(main.commits, 4);
    EXPECT_TRUE(main.loose.empty()) << main.loose.front();
    // Only the run's own log row is written on its own, at the start and the end of the run.
    for (const std::string& text : publish.loose)
        EXPECT_NE(text.find("LOGEXPORT"), std::string::npos) << text;
    EXPECT_TRUE(f.rows(f.main(), QStringLiteral("SELECT [DWGNO] FROM [PublishRequest]")).size() ==
                1);
}
