/*
 * Gives each parameterised test an open connection to its backend and drops its tables afterwards.
 * SetUp builds a spec from the test's parameter and opens it; uniqueName notes each name it hands
 * out in madeTables_, and TearDown drops those that exist by then.
 */
#include "backend_fixture.h"

#include <QCoreApplication>
#include <atomic>

namespace vpub::test {

ConnectionSpec specFor(BackendKind kind, const TempDir& dir, const QString& file) {
    ConnectionSpec spec;
    spec.kind = kind;
    if (kind == BackendKind::Sqlite) {
        spec.target = dir.file(file);
        spec.createIfMissing = true;
    } else {
        spec.target = testOdbcString();
    }
    return spec;
}

void BackendTest::SetUp() {
    if (GetParam() == BackendKind::Odbc && !requireServer()) return;
    db_ = std::make_unique<Connection>(specFor(GetParam(), dir_));
    db_->open();
}

void BackendTest::TearDown() {
    // SetUp returns with db_ null when the server is needed but not available.
    if (!db_) return;
    // The test may have closed the connection itself, and dropping tables needs it open.
    if (!db_->isOpen()) db_->open();
    db_->refreshCatalogue();
    for (const QString& t : madeTables_)
        if (db_->findTable(t)) db_->dropTable(t);
    db_->close();
}

QString BackendTest::uniqueName(const QString& stem) {
    static std::atomic<int> counter{0};
    const QString name =
        QStringLiteral("%1_%2_%3").arg(stem).arg(QCoreApplication::applicationPid()).arg(++counter);
    madeTables_.append(name);
    return name;
}

std::string backendName(const ::testing::TestParamInfo<BackendKind>& info) {
    return info.param == BackendKind::Sqlite ? "Sqlite" : "Postgres";
}

}  // namespace vpub::test
