#include "publish/run_lock.h"

#include "database/connection.h"

namespace vpub {

DataSetRunLock::DataSetRunLock(const Connection& main) {
    if (main.spec().kind != BackendKind::Sqlite) return;
    const QString path = main.spec().target + QStringLiteral(".publishing.lock");
    lock_ = std::make_unique<QLockFile>(path);
    // A run may take hours: only an owner that is gone makes the lock stale, never its age.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) return;
    qint64 pid = 0;
    QString host, application;
    if (lock_->error() == QLockFile::LockFailedError &&
        lock_->getLockInfo(&pid, &host, &application))
        refusal_ = QStringLiteral(
                       "Another publisher (process %1 on %2) is publishing this data "
                       "set; a SQLite data set is published by one publisher at a time")
                       .arg(pid)
                       .arg(host);
    else
        refusal_ = QStringLiteral("The data set's publishing lock %1 cannot be taken").arg(path);
    lock_.reset();
}

}  // namespace vpub
