#include "support/server_env.h"

#include <gtest/gtest.h>

namespace vpub::test {

QString testOdbcString() {
    return qEnvironmentVariable("VPUB_TEST_ODBC");
}

bool requireServer() {
    if (!testOdbcString().isEmpty()) return true;
    // Recorded inside lambdas: the fatal failure or the skip stops the test after SetUp.
    if (qEnvironmentVariable("CI") == QLatin1String("true")) {
        [] {
            FAIL() << "VPUB_TEST_ODBC is not set, and CI must run the server tests "
                      "(run the tests through scripts/with-postgres)";
        }();
        return false;
    }
    [] {
        GTEST_SKIP()
            << "VPUB_TEST_ODBC is not set: the PostgreSQL tests run through scripts/with-postgres";
    }();
    return false;
}

}  // namespace vpub::test
