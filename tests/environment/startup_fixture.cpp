/*
 * Sets up what the start-up tests run in: a temporary folder with a site and a program folder, a
 * system environment that points to the site, and services that keep messages instead of needing a
 * user. A test creates its data set with makeSite and can then look at messageTexts or errorLog.
 */
#include "startup_fixture.h"

#include <QDir>

namespace vpub::test {

StartupTest::StartupTest() : reporter_(&system_) {
    system_.set(QStringLiteral("RURUVUZ"), dir_.file(QStringLiteral("site")));
    QDir().mkpath(dir_.file(QStringLiteral("site")));
    QDir().mkpath(dir_.file(QStringLiteral("prog")));
    // These are pointers to the fixture's own members, so services_ must not outlive the fixture.
    services_ = {&messages_, &pump_, &system_, &reporter_};
    env_.ProgramPath = dir_.file(QStringLiteral("prog"));
    env_.programName = QStringLiteral("vpublisher");
    env_.privateTempFolder = dir_.file(QStringLiteral("tmp"));
}

CreatedDataSet StartupTest::makeSite(const QString& odbc, const QString& name) {
    return makeDataSet(dir_.file(QStringLiteral("site")), odbc, name);
}

QString StartupTest::site(const QString& rel) const {
    return rel.isEmpty() ? dir_.file(QStringLiteral("site"))
                         : dir_.file(QStringLiteral("site/") + rel);
}

QStringList StartupTest::messageTexts() const {
    QStringList out;
    for (const auto& m : messages_.shown) out << m.text;
    return out;
}

QString StartupTest::errorLog() const {
    return QString::fromUtf8(TempDir::read(site(QStringLiteral("central/ErrorLog.txt"))));
}

}  // namespace vpub::test
