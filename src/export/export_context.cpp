/*
 * Settles which converter program an export starts and explains in words why it cannot be started.
 * The explanation runs the same lookup first, so both speak of the same path.
 */
#include "export/export_context.h"

#include <QFileInfo>
#include <QStandardPaths>

#include "platform/paths.h"

namespace vpub {

QString fnConverterProgram(const ExportTools& tools) {
    if (!tools.converterProgram.isEmpty()) return tools.converterProgram;
    const QString beside = joinPath(programFolder(), QStringLiteral("zuzavizar"));
    if (QFileInfo(beside).isExecutable()) return beside;
    // A publisher copied or linked elsewhere still finds an installed converter.
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("zuzavizar"));
    // When neither place has it, the path beside the program is returned although nothing
    // executable is there; fnConverterProblem then fails on that path.
    return onPath.isEmpty() ? beside : onPath;
}

QString fnConverterProblem(const ExportTools& tools) {
    const QString program = fnConverterProgram(tools);
    const QFileInfo info(program);
    // isFile() is needed as well, since a folder can carry the executable permission too.
    if (info.isFile() && info.isExecutable()) return {};
    if (!tools.converterProgram.isEmpty())
        return QLatin1String("the converter ") + program + QLatin1String(" cannot be started: ") +
               (info.exists() ? QLatin1String("it is not an executable file")
                              : QLatin1String("no such file"));
    return QLatin1String("the converter zuzavizar is neither in ") + programFolder() +
           QLatin1String(" nor on PATH: install it beside vpublisher or add its folder to PATH");
}

}  // namespace vpub
