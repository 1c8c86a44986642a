/*
 * Finds the backend for a stored type text by scanning one small table, whose flags say in which
 * storage place a spelling counts. The place also decides whether letter case matters. The server
 * test is built on the same lookup, so a new spelling needs only a new row.
 */
#include "database/database_type.h"

#include <array>

namespace vpub {

namespace {

struct Spelling {
    QLatin1String text;
    BackendKind kind;
    // Accepted in the places of TypeSpelling, in its order.
    std::array<bool, 3> acceptedIn;
};

// clang-format off
const Spelling kSpellings[] = {
    //                                                      workstation  data set  publish
    {QLatin1String("ADOACCESS"),     BackendKind::Sqlite, {true,        true,     true}},
    {QLatin1String("ADO-ACCESS"),    BackendKind::Sqlite, {true,        true,     true}},
    {QLatin1String("ADOSQL"),        BackendKind::Odbc,   {false,       true,     true}},
    {QLatin1String("ADO-SQL"),       BackendKind::Odbc,   {true,        true,     false}},
    {QLatin1String("ADO-SQLSERVER"), BackendKind::Odbc,   {true,        false,    false}},
};
// clang-format on

}  // namespace

std::optional<BackendKind> databaseBackend(const QString& storedType, TypeSpelling where) {
    const Qt::CaseSensitivity cs =
        where == TypeSpelling::WorkstationFile ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (const Spelling& s : kSpellings) {
        // The enum value is the index into the flags, so the two orders must match: "ado-sql"
        // gives Odbc for DataSet, but its row is skipped for PublishSettings and the result is
        // nullopt.
        if (s.acceptedIn[static_cast<std::size_t>(where)] && storedType.compare(s.text, cs) == 0)
            return s.kind;
    }
    return std::nullopt;
}

bool isServerType(const QString& dataSetType) {
    // An unknown text yields nullopt, which is unequal to Odbc, so it counts as no server type.
    return databaseBackend(dataSetType, TypeSpelling::DataSet) == BackendKind::Odbc;
}

}  // namespace vpub
