#include "publish/run_lock.h"

#include "database/connection.h"
#include "platform/instance_lock.h"

namespace vpub {

DataSetRunLock::DataSetRunLock(const Connection& main) {
    if (main.spec().kind != BackendKind::Sqlite) return;
    const QString path = main.spec().target + QStringLiteral(".publishing.lock");
    lock_ = std::make_unique<QLockFile>(path);
    // A run may take hours: only an owner that is gone makes the lock stale, never its age.
    lock_->setStaleLockTime(0);
    const std::optional<QString> holder = fnTakeLockFile(*lock_);
    if (!holder) return;
    if (!holder->isEmpty())
        refusal_ = QStringLiteral(
                       "Another publisher (%1) is publishing this data set; a SQLite data set "
                       "is published by one publisher at a time")
                       .arg(*holder);
    else
        refusal_ = QStringLiteral("The data set's publishing lock %1 cannot be taken").arg(path);
    lock_.reset();
}

}  // namespace vpub
