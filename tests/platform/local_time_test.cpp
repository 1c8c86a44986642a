// The system's time zone is read once for the program, and the programs it starts see the
// environment it was given.
#include <gtest/gtest.h>

#include <QDateTime>
#include <ctime>

#include "platform/local_time.h"
#include "platform/process.h"

namespace vpub {
namespace {

// Returns the TZ that a started program sees. The shell's ${TZ-unset} gives "unset" only when the
// variable is absent; an empty TZ would give an empty string.
QString childTimeZone() {
    ProcessRequest request;
    request.program = QStringLiteral("/bin/sh");
    request.arguments = {QStringLiteral("-c"), QStringLiteral("echo \"${TZ-unset}\"")};
    const ProcessOutcome out = runAndWait(request, nullptr);
    return QString::fromLocal8Bit(out.stdOut).trimmed();
}

TEST(LocalTime, SystemZoneIsNamedOnceAndKeptFromChildren) {
    struct Case {
        const char* given;  // nullptr: TZ unset
        const char* inProgram;
        const char* inChild;
    };
    // In the last row the given value equals the one the program sets for itself in the first, yet
    // the child must still see it.
    const Case cases[] = {
        {nullptr, ":/etc/localtime", "unset"},
        {"Europe/Berlin", "Europe/Berlin", "Europe/Berlin"},
        {":/etc/localtime", ":/etc/localtime", ":/etc/localtime"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given ? c.given : "unset");
        if (c.given)
            qputenv("TZ", c.given);
        else
            qunsetenv("TZ");
        // Makes the C library take up the new TZ before the offset is measured, so that both
        // offsets belong to this case.
        tzset();
        const qint64 offsetBefore = QDateTime::currentDateTime().offsetFromUtc();
        fnReadLocalTimeZoneOnce();
        tzset();
        EXPECT_EQ(qEnvironmentVariable("TZ"), QString::fromLatin1(c.inProgram));
        EXPECT_EQ(QDateTime::currentDateTime().offsetFromUtc(), offsetBefore);
        EXPECT_EQ(childTimeZone(), QString::fromLatin1(c.inChild));
    }
    // The environment is shared by the whole process, so the last case's zone would otherwise
    // carry over into later tests.
    qunsetenv("TZ");
    tzset();
}

}  // namespace
}  // namespace vpub
