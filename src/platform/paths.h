#pragma once

#include <QString>

namespace vpub {

// Paths in configuration files and tables may be written with "\" (as on the original
// platform) or "/". These helpers accept both and build paths with the native separator.

bool isPathSeparator(QChar c);
// Position of the last "\" or "/", or -1.
qsizetype lastSeparator(const QString& path);
// The path with every "\" turned into the native separator.
QString toNativePath(const QString& path);
// a + separator + b, without doubling a separator that a already ends with.
QString joinPath(const QString& a, const QString& b);
// The folder that holds the running executable.
QString programFolder();

}  // namespace vpub
