#pragma once

#include <memory>

namespace vpub {

struct ExportCall;
class WarmConverter;
class WarmDistiller;
class WarmOffice;

// The programs one worker keeps running for its export calls: the converter, an office instance
// (replaced after `officeRestartAfter` documents) and Ghostscript, each as far as the run's tools
// keep it running and `call` has none of its own yet. Copies of `call` made after this use them.
// Made and ended on the thread that converts, since the programs end with the thread that
// started them; ending this ends them and clears the call's pointers to them.
class KeptPrograms {
public:
    KeptPrograms(ExportCall& call, int officeRestartAfter);
    ~KeptPrograms();
    KeptPrograms(const KeptPrograms&) = delete;
    KeptPrograms& operator=(const KeptPrograms&) = delete;

private:
    ExportCall& call_;
    std::unique_ptr<WarmConverter> converter_;
    std::unique_ptr<WarmOffice> office_;
    std::unique_ptr<WarmDistiller> distiller_;
};

}  // namespace vpub
