#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <cerrno>
#include <csignal>

#include "platform/files.h"

namespace vpub {

namespace {

// The host name with every character but letters and digits as "_", so that "-" only
// separates the parts of the name.
QString hostPart() {
    QString host = QSysInfo::machineHostName();
    for (QChar& c : host)
        if (!(c.isLetterOrNumber() && c.unicode() < 128)) c = QLatin1Char('_');
    return host.isEmpty() ? QStringLiteral("host") : host;
}

QString hostPrefix(const QString& tag) {
    return QLatin1Char('.') + tag + QLatin1Char('-') + hostPart() + QLatin1Char('-');
}

// A process that has ended but was not yet reaped by its new parent (a killed publisher's
// converter, say) counts as gone.
bool isZombie(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.size() > close + 2 && text[close + 2] == 'Z';
}

bool processIsGone(qint64 pid) {
    if (pid <= 0 || pid == ::getpid()) return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0) return errno == ESRCH;
    return isZombie(pid);
}

}  // namespace

QString partialFilePrefix(const QString& tag) {
    return hostPrefix(tag) + QString::number(::getpid()) + QLatin1Char('-');
}

namespace {

// Calls `remove` for each entry of `folder` (of the kinds in `filters`) whose name carries
// `tag` and a process of this machine that no longer runs.
template <typename Remove>
void removeOrphaned(const QString& folder, const QString& tag, QDir::Filters filters,
                    Remove remove) {
    const QString prefix = hostPrefix(tag);
    QDir dir(folder);
    const QStringList names =
        dir.entryList({prefix + QLatin1Char('*')}, filters | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const qsizetype end = name.indexOf(QLatin1Char('-'), prefix.size());
        bool isNumber = false;
        const qint64 pid = name.mid(prefix.size(), end - prefix.size()).toLongLong(&isNumber);
        if (end > 0 && isNumber && processIsGone(pid)) remove(dir, name);
    }
}

}  // namespace

void removeOrphanedPartialFiles(const QString& folder, const QString& tag) {
    removeOrphaned(folder, tag, QDir::Files,
                   [](QDir& dir, const QString& name) { dir.remove(name); });
}

void removeOrphanedWorkFolders(const QString& folder, const QString& tag) {
    removeOrphaned(
        folder, tag, QDir::Dirs | QDir::NoDotAndDotDot,
        [](QDir& dir, const QString& name) { QDir(dir.filePath(name)).removeRecursively(); });
}

}  // namespace vpub
