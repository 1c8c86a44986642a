#pragma once

#include <QString>

namespace vpub {

// The databases of a data set by their logical names (compared without regard to case):
// MAIN/KORDB (and empty), ARCH/ARCHDB, SCAN/SCANDB, LOG/LOGDB, PARTS/PARTSDB, VANTIX/VANTIXDB,
// DESKTOP/DESKTOPDB/DESKTOP2000.
enum class LogicalDb { Main, Archive, Scan, Log, Parts, Vantix, Desktop, Other };

LogicalDb logicalDatabase(const QString& name);

}  // namespace vpub
