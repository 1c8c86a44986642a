#pragma once

#include <QLibrary>
#include <QString>

namespace vpub::converter {

// Loads one of the converter's own modules ("zuzavizar-pdf"), which the program loads only when
// a job needs it. It sits beside the program in a build folder and in ../libexec/vpublisher
// when installed. False, with the loader's reason in `problem`, when neither place has it.
bool loadOwnModule(QLibrary& library, const QString& name, QString& problem);

}  // namespace vpub::converter
