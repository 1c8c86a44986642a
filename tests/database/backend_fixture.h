#pragma once

// Runs the same tests on both backends: a SQLite file in a temporary folder, and the
// PostgreSQL server whose ODBC connection string is in VPUB_TEST_ODBC (set by
// scripts/with-postgres). Each test makes its own uniquely named tables, so that tests can run
// in parallel against one server.

#include <QStringList>
#include <memory>

#include <gtest/gtest.h>

#include "database/connection.h"
#include "support/server_env.h"
#include "support/temp_dir.h"

namespace vpub::test {

ConnectionSpec specFor(BackendKind kind, const TempDir& dir,
                       const QString& file = QStringLiteral("contract.db"));

class BackendTest : public ::testing::TestWithParam<BackendKind> {
protected:
    void SetUp() override;
    void TearDown() override;
    // A table name no other test uses, spelled in mixed case.
    QString uniqueName(const QString& stem);
    Connection& db() { return *db_; }

    TempDir dir_;
    std::unique_ptr<Connection> db_;
    QStringList madeTables_;
};

std::string backendName(const ::testing::TestParamInfo<BackendKind>& info);

}  // namespace vpub::test
