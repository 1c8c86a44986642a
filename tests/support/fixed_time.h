#pragma once

#include <QDateTime>

#include "platform/system_env.h"

namespace vpub::test {

// The real system with its clock stopped at a set time, so that date and time texts can be
// compared exactly.
class FixedTimeSystem : public SystemEnv {
public:
    explicit FixedTimeSystem(QDateTime when = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)))
        : when_(std::move(when)) {}
    QDateTime now() const override { return when_; }
    void setNow(const QDateTime& when) { when_ = when; }

private:
    QDateTime when_;
};

}  // namespace vpub::test
