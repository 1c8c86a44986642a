/*
 * Runs an outside program to its end, blocking the caller, and decodes what it printed as UTF-8.
 */
#include "support/programs.h"

#include <QProcess>

namespace vpub::test {

QString programOutput(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace vpub::test
