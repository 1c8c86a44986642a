#pragma once

#include <QtGlobal>

#include "converter/job.h"

namespace vpub::converter {

// How long a conversion took, and the share of it spent checking the finished file.
struct ConversionTimes {
    qint64 totalNs = 0;
    qint64 checkNs = 0;
};

// Converts [FILEIN=] into [FILEOUT=]. The output is written under a temporary name in the
// output folder, read back and checked (every page decoded, the pages counted), and renamed only
// then, so a failure leaves no output file behind (an older file of the same name stays as it
// was). Throws ConversionError.
ConversionTimes convert(const Job& job);

}  // namespace vpub::converter
