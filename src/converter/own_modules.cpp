/*
 * Tries a module beside the program first, then in the installed libexec folder; when both fail,
 * only the second try's reason is reported.
 */
#include "converter/own_modules.h"

#include <QDir>

#include "platform/paths.h"

namespace vpub::converter {

bool loadOwnModule(QLibrary& library, const QString& name, QString& problem) {
    const QDir folder(programFolder());
    library.setFileName(folder.filePath(name));
    if (library.load()) return true;
    library.setFileName(folder.filePath(QStringLiteral("../libexec/vpublisher/") + name));
    if (library.load()) return true;
    problem = library.errorString();
    return false;
}

}  // namespace vpub::converter
