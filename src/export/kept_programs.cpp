#include "export/kept_programs.h"

#include "export/export_context.h"
#include "export/office_profile.h"
#include "export/warm_converter.h"
#include "export/warm_distiller.h"
#include "export/warm_office.h"

namespace vpub {

KeptPrograms::KeptPrograms(ExportCall& call, int officeRestartAfter) : call_(call) {
    const ExportTools& tools = call.tools();
    if (!call.warmConverter && tools.keepConverterRunning) {
        converter_ = std::make_unique<WarmConverter>(fnConverterProgram(tools));
        call.warmConverter = converter_.get();
    }
    if (!call.warmOffice && tools.keepOfficeRunning) {
        WarmOffice::Options options;
        options.helperProgram = tools.officeHelperProgram;
        options.officeProgram = tools.officeProgram;
        options.restartAfter = officeRestartAfter;
        options.memoryLimitKiB = tools.officeMemoryLimitKiB;
        options.startTimeOutMs = tools.officeTimeoutMs;
        ExportCall* owner = &call;
        office_ = std::make_unique<WarmOffice>(options, [owner](const QString& profile) {
            return fnMakeOfficeProfile(*owner, profile);
        });
        call.warmOffice = office_.get();
    }
    if (!call.warmDistiller && tools.keepDistillerRunning) {
        distiller_ = std::make_unique<WarmDistiller>(tools.distillerMemoryLimitKiB);
        call.warmDistiller = distiller_.get();
    }
}

KeptPrograms::~KeptPrograms() {
    if (converter_) call_.warmConverter = nullptr;
    converter_.reset();
    if (distiller_) call_.warmDistiller = nullptr;
    distiller_.reset();
    if (office_) call_.warmOffice = nullptr;
    office_.reset();
}

}  // namespace vpub
