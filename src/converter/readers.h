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

// What a PDF written from PDF or PostScript input was made from.
struct VectorSource {
    QString pdf;              // the PDF it was copied from or had its pages turned from
    bool copied = false;      // a copy of `pdf` as it is
    int pages = 0;            // the pages it must have: the input's own
    bool isDocument = false;  // `pdf` is the document itself (PDF input), not made from it
};

// Checks a PDF written from `source`. A copy must hold the bytes it was copied from. Then,
// unless it is a copy of the document itself, it must open, have the input's pages, pass the
// reading as it stands (fnCheckPdfFile: cross-reference table, stream lengths, Flate checksums,
// JPEG and CCITT data) and draw every page without the reader reporting anything. Damage the
// document itself has (the same problem, the same reports) was published before and is not
// counted; anything beyond it is, as is every problem of a PDF made from PostScript. Throws
// ConversionError "Exported file is unreadable: ...".
void checkVectorPdf(const QString& path, const VectorSource& source);

// `shownName` is the file that error texts name (the PostScript file a PDF was made from).
std::unique_ptr<PageSource> openPdfSource(const QString& path, const QString& shownName,
                                          const Job& job);

}  // namespace vpub::converter
