#pragma once

#include <QLockFile>
#include <QString>
#include <QStringList>
#include <memory>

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

// The folder for the workstation locks: the first of $RUNTIME_DIRECTORY (a systemd service),
// $XDG_RUNTIME_DIR and `privateFolder` that is a folder only this user can write. A runtime
// folder of another user (say, after su) is passed over.
QString fnLockFolder(const SystemEnv& system, const QString& privateFolder);

// The lock file's name for a workstation file: two workstation files are two workstations.
QString fnLockFileName(const QString& workstationFile);

}  // namespace vpub
