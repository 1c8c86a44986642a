#pragma once

#include <QString>

#include "config/records.h"

namespace vpub {

// Paths written on Windows and stored in the data or the settings: a drive path ("F:\...") or a
// network path ("\\server\share\...").
bool fnIsWindowsPath(const QString& path);

// The drive ("F:\") or the server and share ("\\SERVER\DRAWINGS\") a Windows path starts with.
QString fnWindowsRoot(const QString& path);

// The path of `windowsPath` on this machine by the longest prefix of `maps` it begins with
// (letter case ignored, "\" and "/" alike; a prefix without a trailing separator matches whole
// folder names only): that row's local folder and the rest of the path with its backslashes
// turned into slashes. "" when no row maps it.
QString fnMapWindowsPath(const QString& windowsPath, const PathMapList& maps);

// A stored path made ready to open here.
struct LocalPath {
    QString path;
    QString problem;  // why the stored path cannot be opened; "" when it can
    bool ok() const { return problem.isEmpty(); }
};

// A stored path as it is opened on this machine: a Windows path through `maps` (one that no row
// maps is a problem that names its prefix), any other path with its backslashes as separators.
// Then, as on Windows, letter case does not count: a file or folder that is missing as written
// is found under the one name in its folder that differs only in case; two such names are a
// problem that names both.
LocalPath fnLocalPath(const QString& stored, const PathMapList& maps);

}  // namespace vpub
