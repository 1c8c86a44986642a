#pragma once

#include <QStringList>
#include <QtGlobal>

#include "converter/job.h"

namespace vpub::converter {

// How a conversion went: how long it took, the share of it spent checking the finished file,
// and what the publisher should hear of though the document converted (pages published
// without their text layer, and why).
struct ConversionReport {
    qint64 totalNs = 0;
    qint64 checkNs = 0;
    QStringList notes;
};

// Converts [FILEIN=] into [FILEOUT=]. The output is written under a temporary name in the
// output folder, read back and checked (every page decoded, the pages counted), and renamed only
// then, so a failure leaves no output file behind (an older file of the same name stays as it
// was). Throws ConversionError.
ConversionReport convert(const Job& job);

}  // namespace vpub::converter
