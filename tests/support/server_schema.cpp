/*
 * Creates and drops a schema over short-lived connections, one for each statement; tests reach it
 * through the search path in odbc_.
 */
#include "support/server_schema.h"

#include <QCoreApplication>
#include <atomic>

#include <gtest/gtest.h>

#include "database/connection.h"
#include "support/server_env.h"

namespace vpub::test {

namespace {

void runOnServer(const QString& sql) {
    ConnectionSpec spec;
    spec.kind = BackendKind::Odbc;
    spec.target = testOdbcString();
    Connection c(spec);
    c.open();
    c.execute(sql);
}

}  // namespace

ServerSchema::ServerSchema() {
    static std::atomic<int> counter{0};
    // The process id keeps parallel test programs apart, the counter objects within one: process
    // 4711 makes vpub_4711_1, then vpub_4711_2.
    name_ = QStringLiteral("vpub_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    runOnServer(QStringLiteral("CREATE SCHEMA [%1]").arg(name_));
    QString base = testOdbcString().trimmed();
    // Without the separator, ConnSettings would run into the last value of the string.
    if (!base.endsWith(QLatin1Char(';'))) base += QLatin1Char(';');
    odbc_ = base + QStringLiteral("ConnSettings=SET search_path TO %1;").arg(name_);
}

ServerSchema::~ServerSchema() {
    try {
        // A DbError leaving a destructor would end the program, so it becomes a test failure.
        runOnServer(QStringLiteral("DROP SCHEMA [%1] CASCADE").arg(name_));
    } catch (const DbError& e) {
        ADD_FAILURE() << "schema not dropped: " << e.what();
    }
}

}  // namespace vpub::test
