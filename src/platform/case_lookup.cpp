/*
 * Corrects the letter case of a path from left to right, one level at a time. fnFindIgnoringCase
 * keeps the levels settled so far in `found` and looks for the next one in that folder, so a
 * corrected parent counts for everything below it.
 */
#include "platform/case_lookup.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace vpub {

namespace {

// The entries of `folder` whose names equal `name` when letter case is ignored.
QStringList sameNameIgnoringCase(const QString& folder, const QString& name) {
    const QStringList entries =
        QDir(folder.isEmpty() ? QStringLiteral(".") : folder)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QStringList out;
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0) out << entry;
    return out;
}

QString joined(const QString& folder, const QString& name) {
    // No folder means the start of a relative path; a slash here would make it absolute.
    if (folder.isEmpty()) return name;
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

}  // namespace

CaseLookup fnFindIgnoringCase(const QString& path) {
    if (path.isEmpty() || QFileInfo::exists(path)) return {path, {}};
    const QStringList parts = path.split(QLatin1Char('/'));
    QString found = path.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (part.isEmpty()) continue;
        const QString exact = joined(found, part);
        // An exact name wins even when other entries differ from it only in case. "." and ".." are
        // taken as they are, because the listing leaves them out.
        if (part == QLatin1String(".") || part == QLatin1String("..") || QFileInfo::exists(exact)) {
            found = exact;
            continue;
        }
        const QStringList matches = sameNameIgnoringCase(found, part);
        if (matches.size() > 1)
            return {path,
                    joined(found, matches[0]) + QLatin1String(" and ") + joined(found, matches[1])};
        if (matches.isEmpty()) {
            // The rest stays as written.
            QStringList rest = parts.mid(i);
            return {joined(found, rest.join(QLatin1Char('/'))), {}};
        }
        found = joined(found, matches[0]);
    }
    // Empty parts were skipped above, so a final slash has to be put back.
    if (path.endsWith(QLatin1Char('/')) && !found.endsWith(QLatin1Char('/')))
        found += QLatin1Char('/');
    return {found, {}};
}

}  // namespace vpub
