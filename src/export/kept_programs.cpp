#include "export/kept_programs.h"

#include "export/export_context.h"
#include "export/office_profile.h"
#include "export/warm_converter.h"
#include "export/warm_distiller.h"
#include "export/warm_office.h"

namespace vpub {

KeptPrograms::KeptPrograms(ExportContext& context, int officeRestartAfter) : context_(context) {
    const ExportTools& tools = context.tools;
    if (!context.warmConverter && tools.keepConverterRunning) {
        converter_ = std::make_unique<WarmConverter>(fnConverterProgram(tools));
        context.warmConverter = converter_.get();
    }
    if (!context.warmOffice && tools.keepOfficeRunning) {
        WarmOffice::Options options;
        options.helperProgram = tools.officeHelperProgram;
        options.officeProgram = tools.officeProgram;
        options.restartAfter = officeRestartAfter;
        options.memoryLimitKiB = tools.officeMemoryLimitKiB;
        options.startTimeOutMs = tools.officeTimeoutMs;
        ExportContext* owner = &context;
        office_ = std::make_unique<WarmOffice>(options, [owner](const QString& profile) {
            return fnMakeOfficeProfile(*owner, profile);
        });
        context.warmOffice = office_.get();
    }
    if (!context.warmDistiller && tools.keepDistillerRunning) {
        distiller_ = std::make_unique<WarmDistiller>(tools.distillerMemoryLimitKiB);
        context.warmDistiller = distiller_.get();
    }
}

KeptPrograms::~KeptPrograms() {
    if (converter_) context_.warmConverter = nullptr;
    converter_.reset();
    if (distiller_) context_.warmDistiller = nullptr;
    distiller_.reset();
    if (office_) context_.warmOffice = nullptr;
    office_.reset();
}

}  // namespace vpub
