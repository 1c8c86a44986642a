#pragma once

#include <QDateTime>
#include <QString>

namespace vpub::converter {

// The report the publisher reads after a failed conversion: "PxCvrtErr" + process id + ".txt"
// in the converter's own folder. Line 1 is a heading, line 2 the reason (one line), then the
// files involved.
QString errorReportPath(const QString& folder, const QString& processId);

// Writes the report, dated `when`; false when it cannot be written.
bool writeErrorReport(const QString& path, const QString& reason, const QString& fileIn,
                      const QString& fileOut, const QDateTime& when);

}  // namespace vpub::converter
