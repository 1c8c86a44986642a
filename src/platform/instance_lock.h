#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

namespace vpub {

// One publisher per workstation: a lock file in the temp folder, taken without waiting.
// A lock left behind by a process that died is taken over.
class SingleInstanceLock {
public:
    explicit SingleInstanceLock(const QString& name = QStringLiteral("vpublisher"));
    // True when this process now holds the lock; false when another live process holds it.
    bool tryLock();
    QString fileName() const { return fileName_; }

private:
    QString fileName_;
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace vpub
