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
    // Opens the PDF and draws every page small, collecting what the reader reports; -1 when it
    // cannot be opened. `problem` gets the first report ("page N: ...").
    using CheckFn = int (*)(const QString& path, QString& problem);
    PageCountFn pageCount = nullptr;
    OpenFn open = nullptr;
    CheckFn check = nullptr;
    QString problem;  // why the module could not be loaded
};

}  // namespace vpub::converter
