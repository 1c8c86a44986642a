/*
 * Picks folders from the environment and from write permission; it only names them and creates
 * none.
 */
#include "platform/state_folder.h"

#include <unistd.h>
#include <QDir>
#include <QFile>

#include "platform/paths.h"

namespace vpub {

QString fnStateFolder() {
    // systemd joins several StateDirectory= entries with ":".
    const QString service = qEnvironmentVariable("STATE_DIRECTORY").section(QLatin1Char(':'), 0, 0);
    if (!service.isEmpty()) return service;
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME counts as unset, as it would depend on the current folder.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return joinPath(base, QStringLiteral("vpublisher"));
}

QString fnErrorReportFolder(const QString& converterFolder) {
    const QByteArray folder = QFile::encodeName(toNativePath(converterFolder));
    // An empty name means the current folder, but access() needs ".". A folder that does not exist
    // fails here too.
    if (::access(folder.isEmpty() ? "." : folder.constData(), W_OK) == 0) return converterFolder;
    return fnStateFolder();
}

}  // namespace vpub
