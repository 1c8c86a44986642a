/*
 * Turns stored paths, which may be Windows paths, into paths on this machine. fnLocalPath()
 * directs the work: a Windows path goes through fnMapWindowsPath() and the configured prefixes,
 * another path through toNativePath(), and the result is then looked up ignoring letter case.
 * Problems come back as text in the second part of the result, which is empty otherwise.
 */
#include "config/path_maps.h"

#include "platform/case_lookup.h"
#include "platform/paths.h"

namespace vpub {

namespace {

bool isDriveLetter(QChar c) {
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

// Both separators as one, for comparing.
QString backslashed(QString path) {
    return path.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

// The length of the stored path that `prefix` covers, or -1 when it does not begin with it.
qsizetype coveredLength(const QString& path, const QString& prefix) {
    const QString p = backslashed(path);
    const QString pre = backslashed(prefix.trimmed());
    if (pre.isEmpty() || !p.startsWith(pre, Qt::CaseInsensitive)) return -1;
    // A prefix must end where a folder name ends: "P:\Draw" covers "P:\Draw\a.tif" but not
    // "P:\Drawings\a.tif".
    const bool folderBoundary = pre.endsWith(QLatin1Char('\\')) || p.size() == pre.size() ||
                                p[pre.size()] == QLatin1Char('\\');
    return folderBoundary ? pre.size() : -1;
}

}  // namespace

bool fnIsWindowsPath(const QString& path) {
    const QString p = path.trimmed();
    if (p.startsWith(QLatin1String("\\\\"))) return true;
    // A drive letter counts alone or before a separator, so "C:" and "C:/x" pass but "C:x" does
    // not.
    return p.size() >= 2 && isDriveLetter(p[0]) && p[1] == QLatin1Char(':') &&
           (p.size() == 2 || isPathSeparator(p[2]));
}

QString fnWindowsRoot(const QString& path) {
    const QString p = backslashed(path.trimmed());
    if (p.startsWith(QLatin1String("\\\\"))) {
        const qsizetype server = p.indexOf(QLatin1Char('\\'), 2);
        if (server < 0) return p + QLatin1Char('\\');
        // The root of a share keeps server and share name: "\\srv\share\a.tif" gives
        // "\\srv\share\". Where either part has no separator after it, the whole text plus a
        // backslash is returned.
        const qsizetype share = p.indexOf(QLatin1Char('\\'), server + 1);
        return share < 0 ? p + QLatin1Char('\\') : p.left(share + 1);
    }
    return p.left(2) + QLatin1Char('\\');
}

QString fnMapWindowsPath(const QString& windowsPath, const PathMapList& maps) {
    const QString path = windowsPath.trimmed();
    const PathMap* best = nullptr;
    qsizetype bestLength = -1;
    for (const PathMap& map : maps) {
        const qsizetype length = coveredLength(path, map.WindowsPrefix);
        // The longest prefix wins, and the earlier row on a tie. A row with a blank folder is
        // passed over even if its prefix is longer, so a shorter usable one can still apply.
        if (length > bestLength && !map.LocalFolder.trimmed().isEmpty()) {
            best = &map;
            bestLength = length;
        }
    }
    if (!best) return {};
    // Swapping separators keeps the length, so the index fits the unchanged path. With prefix
    // "P:\Draw" and folder "/srv/draw", "P:\Draw\A\1.tif" leaves "\A\1.tif" and becomes
    // "/srv/draw/A/1.tif".
    QString rest = path.mid(bestLength);
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (rest.startsWith(QLatin1Char('/'))) rest.remove(0, 1);
    QString folder = best->LocalFolder.trimmed();
    if (rest.isEmpty()) return folder;
    return folder.endsWith(QLatin1Char('/')) ? folder + rest : folder + QLatin1Char('/') + rest;
}

LocalPath fnLocalPath(const QString& stored, const PathMapList& maps) {
    if (stored.trimmed().isEmpty()) return {stored, {}};
    QString path;
    if (fnIsWindowsPath(stored)) {
        path = fnMapWindowsPath(stored, maps);
        // A chosen row has a non-blank folder, so an empty result can only mean that no row
        // matched.
        if (path.isEmpty())
            return {stored, QLatin1String("The Windows path ") + stored.trimmed() +
                                QLatin1String(" cannot be opened: no line of VpubPaths.Ini maps "
                                              "its prefix ") +
                                fnWindowsRoot(stored)};
    } else {
        path = toNativePath(stored);
    }
    const CaseLookup found = fnFindIgnoringCase(path);
    // No candidate is picked when several names differ just in case, since that could open the
    // wrong file; the caller gets the path as asked for and the message.
    if (!found.ambiguous.isEmpty())
        return {path, QLatin1String("More than one file matches ") + path +
                          QLatin1String(" when letter case is ignored: ") + found.ambiguous};
    return {found.path, {}};
}

}  // namespace vpub
