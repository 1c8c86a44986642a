#pragma once

#include <QString>

namespace vpub {

// A path as it is found on disk when letter case is ignored, as names that come from Windows
// need. Each level of the path that is missing as written is replaced by the one entry of its
// folder whose name differs only in letter case; a level with no such entry stays as written,
// and so does everything below it (a folder still to be created, a file that is missing).
struct CaseLookup {
    QString path;
    // When a level matches two or more entries: both names, for the failure to show; the path
    // is then the one as written.
    QString ambiguous;
};
CaseLookup fnFindIgnoringCase(const QString& path);

}  // namespace vpub
