/*
 * Takes paths and file names apart and builds them as plain text; only fnIsRemovableDrive asks the
 * system anything. The splitters return their parts through reference parameters, and
 * fnStoreFileName builds on fnCleanFileName.
 */
#include "export/path_text.h"

#include <QDir>

#include "platform/paths.h"
#include "platform/system_env.h"

namespace vpub {

void subSplitPath(const QString& path, QString& folder, QString& fileName, QString& stem,
                  QString& extension) {
    const qsizetype cut = lastSeparator(path);
    if (cut < 0) return;
    const QString name = path.mid(cut + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The extension is cut before the upper-casing, so "C:\a\b.Txt" gives folder "C:\A", file name
    // "B.TXT", stem "B" and extension ".Txt". A name such as ".abc" is all extension and has an
    // empty stem.
    extension = dot < 0 ? QString() : name.mid(dot);
    folder = path.left(cut).toUpper();
    fileName = name.toUpper();
    stem = fileName.left(fileName.size() - extension.size());
}

QString fnCleanFileName(const QString& text, bool dashes, bool lineBreaks) {
    const QString dash = QStringLiteral("-");
    const QString blank = QStringLiteral(" ");
    QString out;
    QString previous;  // the piece emitted for the character before
    for (const QChar c : text) {
        QString piece = c;
        if (c == QLatin1Char('\r') || c == QLatin1Char('\'') || c == QLatin1Char(',') ||
            c == QLatin1Char(':'))
            piece = dashes ? dash : blank;
        else if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            piece = dashes ? dash : piece;
        else if (c == QLatin1Char('\n'))
            piece = lineBreaks ? blank : piece;
        else if (c == QLatin1Char(' ') && previous == blank)
            piece.clear();
        out += piece;
        // A dropped blank leaves this empty, so the next blank is kept: three blanks become two. A
        // blank put in for another character counts too, so "a, b" without dashes becomes "a b".
        previous = piece;
    }
    return out;
}

QString fnStoreFileName(const QString& stem, const QString& extension) {
    QString name = fnCleanFileName(stem, true, true) + extension;
    // The extension was added after the cleaning, so this pass is what catches separators and
    // control characters in it.
    for (QChar& c : name)
        if (isPathSeparator(c) || c.category() == QChar::Other_Control) c = QLatin1Char('-');
    if (name == QLatin1String(".") || name == QLatin1String("..")) return {};
    return name;
}

namespace {

bool doubledSeparatorAt(const QString& path, qsizetype i) {
    return i + 1 < path.size() && isPathSeparator(path[i]) && isPathSeparator(path[i + 1]);
}

QString shareRoot(const QString& path) {
    // "\\" + server + "\" + share + "\": the root ends at the separator after the share.
    qsizetype separators = 0;
    // The search starts behind the two leading separators. In "\\srv\share\x" the second one found
    // is at index 11, so the root is the first 12 characters.
    for (qsizetype i = 2; i < path.size(); ++i)
        if (isPathSeparator(path[i]) && ++separators == 2) return path.left(i + 1);
    return {};
}

}  // namespace

void subSplitRoot(const QString& path, QString& rest, QString& root) {
    root.clear();
    for (qsizetype i = 0; i + 1 < path.size() && root.isEmpty(); ++i)
        if (path[i] == QLatin1Char(':') && isPathSeparator(path[i + 1])) root = path.left(i + 2);
    // A path that starts with a doubled separator is tried only as a share. If no separator
    // follows the share name, the root stays empty and `rest` is the whole path.
    if (root.isEmpty() && doubledSeparatorAt(path, 0)) {
        root = shareRoot(path);
    } else if (root.isEmpty()) {
        // The root keeps the first of the two separators and `rest` starts with the second:
        // "ab//c" gives "ab/" and "/c".
        for (qsizetype i = 0; i < path.size() && root.isEmpty(); ++i)
            if (doubledSeparatorAt(path, i)) root = path.left(i + 1);
    }
    rest = path.mid(root.size());
}

bool fnIsRemovableDrive(const QString& root, const SystemEnv& system) {
    const DriveType type = system.driveType(toNativePath(root));
    return type == DriveType::Removable || type == DriveType::CdRom;
}

QString fnAddBackslash(const QString& text) {
    // An empty text stays empty, as a lone separator would name the root folder.
    if (text.isEmpty() || isPathSeparator(text.back())) return text;
    return text + QDir::separator();
}

}  // namespace vpub
