#include "platform/instance_lock.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "platform/private_folder.h"
#include "platform/system_env.h"

namespace vpub {

namespace {

// The workstation file as one text whatever way it was named: its folder resolved when it
// exists (links, "..").
QString canonicalWorkstationFile(const QString& path) {
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return QDir(folder.isEmpty() ? info.absolutePath() : folder).filePath(info.fileName());
}

}  // namespace

QString fnLockFileName(const QString& workstationFile) {
    const QString canonical = canonicalWorkstationFile(workstationFile);
    QString base = QFileInfo(canonical).completeBaseName();
    for (QChar& c : base)
        if (!(c.isLetterOrNumber() && c.unicode() < 128)) c = QLatin1Char('_');
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(canonical), QCryptographicHash::Sha256);
    return QLatin1String("vpublisher-") + base + QLatin1Char('-') +
           QString::fromLatin1(hash.toHex().left(16)) + QLatin1String(".lock");
}

QString fnLockFolder(const SystemEnv& system, const QString& privateFolder) {
    // systemd may name several runtime folders, separated by ":".
    const QString runtime =
        system.variable(QStringLiteral("RUNTIME_DIRECTORY")).section(QLatin1Char(':'), 0, 0);
    for (const QString& candidate : {runtime, system.variable(QStringLiteral("XDG_RUNTIME_DIR"))})
        if (!candidate.isEmpty() && QDir::isAbsolutePath(candidate) &&
            fnOwnFolderProblem(candidate).isEmpty())
            return candidate;
    return privateFolder;
}

SingleInstanceLock::SingleInstanceLock(const QString& lockFolder, const QString& workstationFile)
    : fileName_(QDir(lockFolder).filePath(fnLockFileName(workstationFile))),
      lock_(std::make_unique<QLockFile>(fileName_)) {
    // A batch run may take hours: only a dead owner makes the lock stale, never its age.
    lock_->setStaleLockTime(0);
}

namespace {

// A lock's maker writes its owner into it within microseconds of making it.
constexpr qint64 kJustMadeSeconds = 5;

}  // namespace

std::optional<QString> fnTakeLockFile(QLockFile& lock) {
    if (lock.isLocked() || lock.tryLock(0)) return std::nullopt;
    if (lock.error() != QLockFile::LockFailedError) return QString();
    qint64 pid = 0;
    QString host, application;
    if (lock.getLockInfo(&pid, &host, &application))
        return QStringLiteral("process %1 on %2").arg(pid).arg(host);
    // Nothing says who made it (a half-written or damaged file): no owner to wait for. Qt
    // removes it only when no other process has it open and locked. One made a moment ago may
    // be another process's, between making the file and locking it and writing its owner: it
    // is left to that process.
    const QDateTime made = QFileInfo(lock.fileName()).lastModified();
    if (made.isValid() && made.secsTo(QDateTime::currentDateTime()) < kJustMadeSeconds)
        return QStringLiteral("an unknown process");
    lock.removeStaleLockFile();
    if (lock.tryLock(0)) return std::nullopt;
    return QStringLiteral("an unknown process");
}

bool SingleInstanceLock::tryLock() {
    const std::optional<QString> holder = fnTakeLockFile(*lock_);
    if (!holder) return true;
    holder_ = holder->isEmpty() ? QStringLiteral("nobody: the lock cannot be made") : *holder;
    return false;
}

}  // namespace vpub
