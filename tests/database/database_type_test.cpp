// The one parse of a stored database type: which spellings each place accepts, and whether
// letter case counts there.
#include <gtest/gtest.h>

#include "database/database_type.h"

using namespace vpub;

namespace {

constexpr char kSqlite = 'S';  // an Access type: SQLite files
constexpr char kOdbc = 'O';    // a server type: ODBC
constexpr char kNone = '-';    // not supported there

char parsed(const char* text, TypeSpelling where) {
    const std::optional<BackendKind> kind = databaseBackend(QString::fromUtf8(text), where);
    if (!kind) return kNone;
    return *kind == BackendKind::Odbc ? kOdbc : kSqlite;
}

}  // namespace

TEST(DatabaseType, EachPlaceAcceptsItsOwnSpellings) {
    const struct {
        const char* text;
        char workstationFile;
        char dataSet;
        char publishSettings;
    } cases[] = {
        {"ADOACCESS", kSqlite, kSqlite, kSqlite},
        {"ADO-ACCESS", kSqlite, kSqlite, kSqlite},
        {"ADOSQL", kNone, kOdbc, kOdbc},
        {"ADO-SQL", kOdbc, kOdbc, kNone},
        {"ADO-SQLSERVER", kOdbc, kNone, kNone},
        // Letter case counts only in the workstation file.
        {"ado-access", kNone, kSqlite, kSqlite},
        {"AdoAccess", kNone, kSqlite, kSqlite},
        {"adosql", kNone, kOdbc, kOdbc},
        {"Ado-Sql", kNone, kOdbc, kNone},
        {"ado-sqlserver", kNone, kNone, kNone},
        // Anything else names no supported type, the refused "ACCESS" among them.
        {"ACCESS", kNone, kNone, kNone},
        {"", kNone, kNone, kNone},
        {" ADOSQL", kNone, kNone, kNone},
        {"ADOSQL ", kNone, kNone, kNone},
        {"ADO SQL", kNone, kNone, kNone},
        {"JET", kNone, kNone, kNone},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parsed(c.text, TypeSpelling::WorkstationFile), c.workstationFile) << c.text;
        EXPECT_EQ(parsed(c.text, TypeSpelling::DataSet), c.dataSet) << c.text;
        EXPECT_EQ(parsed(c.text, TypeSpelling::PublishSettings), c.publishSettings) << c.text;
        EXPECT_EQ(isServerType(QString::fromUtf8(c.text)), c.dataSet == kOdbc) << c.text;
    }
}
