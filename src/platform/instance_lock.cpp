#include "platform/instance_lock.h"

#include <QDir>

namespace vpub {

SingleInstanceLock::SingleInstanceLock(const QString& name)
    : fileName_(QDir(QDir::tempPath()).filePath(name + QLatin1String(".lock"))),
      lock_(std::make_unique<QLockFile>(fileName_)) {
    // A batch run may take hours: only a dead owner makes the lock stale, never its age.
    lock_->setStaleLockTime(0);
}

bool SingleInstanceLock::tryLock() {
    return lock_->isLocked() || lock_->tryLock(0);
}

}  // namespace vpub
