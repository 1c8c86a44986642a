#pragma once

#include <QLockFile>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace vpub {

class SystemEnv;

// One publisher per workstation file: a lock file named after the workstation file, in a
// folder that only the running user can write, taken without waiting. A lock whose owner no
// longer runs, or whose owner cannot be read from it, is taken over.
class SingleInstanceLock {
public:
    SingleInstanceLock(const QString& lockFolder, const QString& workstationFile);
    // True when this process now holds the lock; false when another live process holds it.
    bool tryLock();
    QString fileName() const { return fileName_; }
    // After a refused tryLock: who holds the lock, as "process <pid> on <host>".
    QString holder() const { return holder_; }

private:
    QString fileName_;
    QString holder_;
    std::unique_ptr<QLockFile> lock_;
};

// Takes `lock` without waiting. Returns nothing when this process now holds it, else who holds
// it ("process <pid> on <host>", "an unknown process", or "" when the lock file cannot be made).
// A lock file that names no owner (a power cut or a kill between its making and its writing
// leaves it empty) is taken over when no process holds it, so it never blocks for good.
std::optional<QString> fnTakeLockFile(QLockFile& lock);

// The folder for the workstation locks: the first of $RUNTIME_DIRECTORY (a systemd service),
// $XDG_RUNTIME_DIR and `privateFolder` that is a folder only this user can write. A runtime
// folder of another user (say, after su) is passed over.
QString fnLockFolder(const SystemEnv& system, const QString& privateFolder);

// The lock file's name for a workstation file: two workstation files are two workstations.
QString fnLockFileName(const QString& workstationFile);

}  // namespace vpub
