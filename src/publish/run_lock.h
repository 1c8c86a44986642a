#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

namespace vpub {

class Connection;

// One publisher at a time on a SQLite data set: two would handle the same requests. A lock
// file beside the data set's main database ("<main database>.publishing.lock"), taken without
// waiting for the length of a run; one whose owner no longer runs on its machine is taken over.
// A server data set takes no lock.
class DataSetRunLock {
public:
    explicit DataSetRunLock(const Connection& main);
    // Why the run may not go on ("" when it may): the publisher that holds the lock.
    const QString& refusal() const { return refusal_; }

private:
    std::unique_ptr<QLockFile> lock_;
    QString refusal_;
};

}  // namespace vpub
