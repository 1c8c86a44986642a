#pragma once

#include <memory>

namespace vpub {

struct ExportContext;
class WarmConverter;
class WarmDistiller;
class WarmOffice;

// The programs one worker keeps running for the conversions of its export context: the
// converter, an office instance (replaced after `officeRestartAfter` documents) and
// Ghostscript, each as far as the context's tools keep it running and the context has none of
// its own yet. Made and ended on the thread that converts, since the programs end with the
// thread that started them; ending this ends them and clears the context's pointers to them.
class KeptPrograms {
public:
    KeptPrograms(ExportContext& context, int officeRestartAfter);
    ~KeptPrograms();
    KeptPrograms(const KeptPrograms&) = delete;
    KeptPrograms& operator=(const KeptPrograms&) = delete;

private:
    ExportContext& context_;
    std::unique_ptr<WarmConverter> converter_;
    std::unique_ptr<WarmOffice> office_;
    std::unique_ptr<WarmDistiller> distiller_;
};

}  // namespace vpub
