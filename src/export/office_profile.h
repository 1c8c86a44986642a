#pragma once

#include <QString>

namespace vpub {

struct ExportCall;

// The profile an office suite runs with, the same for a per-document print and for the instance
// kept running, so that both print the same pages.

// Fills the empty folder `profile` with a profile for the suite of `version`: a copy of the
// seeded template kept in `templateFolder` (made there first when it is not there yet), or the
// seeded settings alone when no template can be made. False when the folder cannot be filled.
bool fillOfficeProfile(ExportCall& call, const QString& version, const QString& templateFolder,
                       const QString& profile);

// Fills the empty folder `profile` with a profile for the office suite, copied from the same
// seeded template the per-document prints use (made in the folder that holds `profile` when it
// is not there yet). "" when done, else why not.
QString fnMakeOfficeProfile(ExportCall& call, const QString& profile);

}  // namespace vpub
