#pragma once

#include <QString>
#include <optional>

#include "export/kept_program.h"
#include "platform/process.h"

namespace vpub {

class EventPump;

// One converter kept running ("zuzavizar --serve") and handed one job after another, so that a
// conversion does not pay for starting the program. A job that outlives its time kills the
// converter with its process group, and a converter that crashes fails only the job in hand:
// the next job starts a new one.
class WarmConverter {
public:
    explicit WarmConverter(QString program);

    // Runs the job that the bracketed values describe and tells how it went as a single call
    // would: exit code 0 when it converted, 1 (with the reason as errorText) when it failed.
    // std::nullopt when the program does not serve jobs (an older or another converter): the
    // caller then runs the job as a program of its own, as this object does from then on.
    std::optional<ProcessOutcome> run(const QString& bracketedValues, int timeOutMs,
                                      EventPump* pump);

    // How many converter processes this object has started.
    int starts() const { return supervisor_.starts(); }

private:
    KeptSupervisor supervisor_;
};

}  // namespace vpub
