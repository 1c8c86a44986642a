/*
 * Sets TZ to the system's zone file when it is unset, and remembers that in `setHere` for
 * fnRemoveOwnTimeZone.
 */
#include "platform/local_time.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QtGlobal>
#include <atomic>

namespace vpub {

namespace {

const char kSystemZone[] = ":/etc/localtime";
std::atomic<bool> setHere{false};

}  // namespace

void fnReadLocalTimeZoneOnce() {
    setHere = !qEnvironmentVariableIsSet("TZ");
    if (setHere) qputenv("TZ", QByteArray(kSystemZone));
}

void fnRemoveOwnTimeZone(QProcessEnvironment& environment) {
    // A TZ with another value was not set here and stays.
    if (setHere && environment.value(QStringLiteral("TZ")) == QLatin1String(kSystemZone))
        environment.remove(QStringLiteral("TZ"));
}

}  // namespace vpub
