/*
 * Works on path text alone, except for programFolder(), which asks Qt for a folder.
 */
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>

namespace vpub {

bool isPathSeparator(QChar c) {
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

qsizetype lastSeparator(const QString& path) {
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (isPathSeparator(path[i])) return i;
    return -1;
}

QString toNativePath(const QString& path) {
    QString p = path;
    // On Unix toNativeSeparators() leaves "\" as it is, so it becomes "/" first.
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::toNativeSeparators(p);
}

QString joinPath(const QString& a, const QString& b) {
    if (a.isEmpty()) return b;
    // "data\" and "x" give "data\x": the separator already there is kept as written.
    if (isPathSeparator(a.back())) return a + b;
    return a + QDir::separator() + b;
}

QString programFolder() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

}  // namespace vpub
