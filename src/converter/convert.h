#pragma once

#include "converter/job.h"

namespace vpub::converter {

// Converts [FILEIN=] into [FILEOUT=]. The output is written under a temporary name in the
// output folder and renamed only when complete, so a failure leaves no output file behind (an
// older file of the same name stays as it was). Throws ConversionError.
void convert(const Job& job);

}  // namespace vpub::converter
