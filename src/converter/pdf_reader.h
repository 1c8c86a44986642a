#pragma once

#include <QString>

#include "converter/job.h"

namespace vpub::converter {

class PageSource;

// The entry points of the PDF reader module ("zuzavizar-pdf" beside the program). Both throw
// ConversionError for a PDF that cannot be read.
struct PdfReader {
    using PageCountFn = int (*)(const QString& path, const QString& shownName);
    using OpenFn = PageSource* (*)(const QString& path, const QString& shownName, const Job& job);
    PageCountFn pageCount = nullptr;
    OpenFn open = nullptr;
    QString problem;  // why the module could not be loaded
};

}  // namespace vpub::converter
