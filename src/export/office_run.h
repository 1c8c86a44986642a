#pragma once

#include <QString>
#include <optional>

#include "config/file_types.h"

namespace vpub {

struct ExportCall;
struct ExportTools;

// One run of the office suite, as a per-document print and the making of a profile template
// do it, and what the suite leaves behind, judged the same whoever wrote it: a process of its
// own or the instance kept running.

// What one office job is to write.
struct OfficeJob {
    QString input;
    QString printer;                  // PostScript only: the printer to print on
    std::optional<OfficeKind> asPdf;  // set: the suite's PDF export for this kind of document
};

// The version of the office suite the tools name ("7.4.7.2"), asked once per call. "" when
// the program cannot be run or names no version; `why` then says which.
QString fnOfficeVersion(ExportCall& call, QString& why);

// One headless run of the suite with the profile folder `profile`, writing the job into
// `outFolder`: "" and the written file in `printed`, or why not.
QString runOfficeOnce(ExportCall& call, const QString& profile, const OfficeJob& job,
                      const QString& outFolder, QString& printed);

// What the suite left in `outFolder` after the job: "" and the written file, or why it does not
// count. `error` is what the suite said went wrong, if anything.
QString checkOfficeOutput(const OfficeJob& job, const QString& outFolder, const QString& error,
                          QString& printed);

// Why a job that outlived the tools' time-out failed.
QString officeTimedOutText(const ExportTools& tools, const QString& input);

}  // namespace vpub
