#include "export/export_context.h"

#include "platform/paths.h"

namespace vpub {

QString fnConverterProgram(const ExportTools& tools) {
    if (!tools.converterProgram.isEmpty()) return tools.converterProgram;
    return joinPath(programFolder(), QStringLiteral("zuzavizar"));
}

}  // namespace vpub
