/*
 * Resolves a logical database name by upper-casing it once and comparing it with fixed spellings,
 * so "scandb" gives Scan. An empty name means Main, while an unknown one, even "MAIN" with a
 * trailing blank, ends as Other instead of failing.
 */
#include "database/logical_names.h"

namespace vpub {

LogicalDb logicalDatabase(const QString& name) {
    const QString n = name.toUpper();
    if (n.isEmpty() || n == QLatin1String("MAIN") || n == QLatin1String("KORDB"))
        return LogicalDb::Main;
    if (n == QLatin1String("ARCH") || n == QLatin1String("ARCHDB")) return LogicalDb::Archive;
    if (n == QLatin1String("SCAN") || n == QLatin1String("SCANDB")) return LogicalDb::Scan;
    if (n == QLatin1String("LOG") || n == QLatin1String("LOGDB")) return LogicalDb::Log;
    if (n == QLatin1String("PARTS") || n == QLatin1String("PARTSDB")) return LogicalDb::Parts;
    if (n == QLatin1String("VANTIX") || n == QLatin1String("VANTIXDB")) return LogicalDb::Vantix;
    if (n == QLatin1String("DESKTOP") || n == QLatin1String("DESKTOPDB") ||
        n == QLatin1String("DESKTOP2000"))
        return LogicalDb::Desktop;
    return LogicalDb::Other;
}

}  // namespace vpub
