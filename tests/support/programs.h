#pragma once

#include <QString>
#include <QStringList>

namespace vpub::test {

// Runs a tool (pdfinfo, soffice --version) and gives its standard output; "" when it could not
// run, took more than a minute or failed.
QString programOutput(const QString& program, const QStringList& arguments);

}  // namespace vpub::test
