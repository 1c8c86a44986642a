#pragma once

#include <QString>
#include <QStringList>

#include "converter/job.h"

namespace vpub::converter {

class PageSource;

// The entry points of the PDF reader module ("zuzavizar-pdf" beside the program). Both throw
// ConversionError for a PDF that cannot be read.
struct PdfReader {
    using PageCountFn = int (*)(const QString& path, const QString& shownName);
    using OpenFn = PageSource* (*)(const QString& path, const QString& shownName, const Job& job);
    // Opens the PDF and draws every page small, collecting what the reader reports: what it
    // said while opening the file, then "page N: ..." for each page (also "page N: it cannot be
    // drawn"). Returns the pages, or -1 when the file cannot be opened (`reports` then says why).
    using CheckFn = int (*)(const QString& path, QStringList& reports);
    PageCountFn pageCount = nullptr;
    OpenFn open = nullptr;
    CheckFn check = nullptr;
    QString problem;  // why the module could not be loaded
};

}  // namespace vpub::converter
