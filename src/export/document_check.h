#pragma once

#include <QString>

namespace vpub {

// Why the file cannot be a PostScript job, or "" when it can: it must be readable, not empty,
// begin with "%!", and, when it claims to follow the document structuring conventions
// ("%!PS-Adobe-"), end with its "%%EOF" line (a file cut short loses it).
QString fnCheckPostScript(const QString& path);

}  // namespace vpub
