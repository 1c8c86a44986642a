#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "converter/formats.h"
#include "converter/job.h"
#include "converter/raster.h"

namespace vpub::converter {

// The pages of an input file, read one at a time so that only one page is in memory.
class PageSource {
public:
    virtual ~PageSource() = default;
    virtual int pageCount() const = 0;
    // Page `index` (from 0); throws ConversionError when it cannot be read.
    virtual SourcePage page(int index) = 0;
    // The page's stored data when a PDF can take it unchanged.
    virtual std::optional<EncodedImage> encodedPage(int /*index*/) { return std::nullopt; }
    // True when the pages already come turned by the job's rotation.
    virtual bool appliesRotation() const { return false; }
};

// TIFF (all pages, libtiff), PNG, JPEG, BMP and GIF (first image, Qt's image readers).
std::unique_ptr<PageSource> openRasterSource(const QString& path, InputFormat format);
std::unique_ptr<PageSource> openTiffSource(const QString& path);

// A PDF rendered page by page at [DPI=] onto the background colour, turned by the rotation
// and brought to the requested bits per pixel (the pages come out ready to write).
// Opens the PDF to check that it can be read; throws ConversionError when not.
int pdfPageCount(const QString& path, const QString& shownName);

// Checks a PDF written from `source` (a copy, or its pages turned): it opens, has the source's
// number of pages, and every page draws without the reader reporting damage that the source
// does not have. Throws ConversionError "Exported file is unreadable: ...".
void checkVectorPdf(const QString& path, int sourcePages, const QString& source);

// `shownName` is the file that error texts name (the PostScript file a PDF was made from).
std::unique_ptr<PageSource> openPdfSource(const QString& path, const QString& shownName,
                                          const Job& job);

}  // namespace vpub::converter
