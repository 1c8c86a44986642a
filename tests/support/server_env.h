#pragma once

#include <QString>

namespace vpub::test {

// The ODBC connection string of the PostgreSQL test server (VPUB_TEST_ODBC, set by
// scripts/with-postgres), or "" when there is none.
QString testOdbcString();

// For tests that need the server: true when it is there. Without it the test is skipped, or
// fails when CI=true (CI must run the server tests). Call from SetUp or at the top of a test
// and return when it gives false.
bool requireServer();

}  // namespace vpub::test
