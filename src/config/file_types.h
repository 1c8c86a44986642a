#pragma once

#include "config/records.h"

namespace vpub {

// The position (from 1) of the file-type row whose extension equals `extension`, letter case
// ignored and the dot included; the last matching row wins; -1 when there is none.
int fnFindFileType(const QString& extension, const FileTypeList& fileTypes);

}  // namespace vpub
