// The PDF reader of the converter, built as a module that the converter loads on its first PDF
// or PostScript input (poppler is large: a converter kept running for drawings never loads it).
#include <poppler-qt6.h>

#include <QColor>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "converter/conversion_error.h"
#include "converter/pdf_reader.h"
#include "converter/readers.h"

namespace vpub::converter {

namespace {

// The gate for counting and drawing pages: a document returned from here is open, unlocked and has
// at least one page. `shownName` goes only into the messages.
std::unique_ptr<Poppler::Document> openPdf(const QString& path, const QString& shownName) {
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(path);
    if (!doc)
        throw ConversionError(
            QStringLiteral("Cannot read input file %1: not a readable PDF file").arg(shownName));
    if (doc->isLocked())
        throw ConversionError(
            QStringLiteral("Cannot read input file %1: the PDF is password protected")
                .arg(shownName));
    if (doc->numPages() < 1)
        throw ConversionError(
            QStringLiteral("Cannot read input file %1: the PDF has no pages").arg(shownName));
    return doc;
}

// Angles other than these three are drawn unturned. PdfSource::page() swaps width and height for
// 90 and 270 only, so the two must stay in step.
Poppler::Page::Rotation popplerRotation(int degrees) {
    switch (degrees) {
        case 90:
            return Poppler::Page::Rotate90;
        case 180:
            return Poppler::Page::Rotate180;
        case 270:
            return Poppler::Page::Rotate270;
        default:
            return Poppler::Page::Rotate0;
    }
}

// Renders in bands of at most this many bytes of 32-bit pixels, so that a large sheet at a
// high resolution is held only in its final depth (1 bit for black and white).
constexpr qint64 kBandBytes = 64 * 1024 * 1024;

class PdfSource : public PageSource {
public:
    // The document is opened in the initialiser list, so an unreadable file throws before a
    // PdfSource exists.
    PdfSource(const QString& path, const QString& shownName, const Job& job)
        : path_(shownName), job_(job), doc_(openPdf(path, shownName)) {
        doc_->setPaperColor(QColor::fromRgb(job.background));
        // Smoothed edges are shades of grey, which a 1-bit page cannot hold, so smoothing is off
        // there and thin lines are drawn solid.
        const bool bilevel = job.bitsPerPixel == 1;
        doc_->setRenderHint(Poppler::Document::Antialiasing, !bilevel);
        doc_->setRenderHint(Poppler::Document::TextAntialiasing, !bilevel);
        doc_->setRenderHint(Poppler::Document::ThinLineSolid, bilevel);
    }

    int pageCount() const override { return doc_->numPages(); }
    bool appliesRotation() const override { return true; }

    SourcePage page(int index) override {
        const std::unique_ptr<Poppler::Page> page = doc_->page(index);
        if (!page) throw pageError(index);
        const int dpi = job_.dpi > 0 ? job_.dpi : kDefaultDpi;
        QSizeF points = page->pageSizeF();
        // The size must be that of the turned page, since render() cuts its bands from the page
        // after turning.
        if (job_.rotation == 90 || job_.rotation == 270) points.transpose();
        // A point is 1/72 inch. A page of 595 x 842 points at 300 dpi gives 2479.2 x 3508.3,
        // rounded up to 2480 x 3509 so that no edge is cut off; even a tiny page gets one pixel.
        const int width = std::max(1, int(std::ceil(points.width() * dpi / 72.0)));
        const int height = std::max(1, int(std::ceil(points.height() * dpi / 72.0)));
        SourcePage out;
        out.dpiX = out.dpiY = dpi;
        out.image = render(*page, index, dpi, QSize(width, height));
        return out;
    }

private:
    ConversionError pageError(int index) const {
        return ConversionError(
            QStringLiteral("Cannot render page %1 of input file %2").arg(index + 1).arg(path_));
    }

    QImage render(Poppler::Page& page, int index, int dpi, QSize size) const {
        const int bpp = job_.bitsPerPixel == 0 ? 24 : job_.bitsPerPixel;
        // A row 20000 pixels wide takes 80000 bytes, so a band holds 838 rows; at 2480 pixels 6765
        // rows would fit and a page of 3509 is drawn in one go. At least one row is drawn, however
        // wide it is.
        const int band = int(std::max<qint64>(
            1, std::min<qint64>(kBandBytes / (qint64(size.width()) * 4), size.height())));
        QImage full;
        for (int y = 0; y < size.height(); y += band) {
            const int rows = std::min(band, size.height() - y);
            const QImage part =
                toWriterFormat(page.renderToImage(dpi, dpi, 0, y, size.width(), rows,
                                                  popplerRotation(job_.rotation)),
                               bpp);
            if (part.isNull()) throw pageError(index);
            // Created from the first band, as only then are the pixel format and colour table
            // known. The bands are copied as raw bytes, so they must all share that format.
            if (full.isNull()) {
                full = QImage(size, part.format());
                if (full.isNull())
                    throw ConversionError(
                        QStringLiteral("Not enough memory for page %1 of %2 at %3 dpi")
                            .arg(index + 1)
                            .arg(path_)
                            .arg(dpi));
                full.setColorTable(part.colorTable());
                // A new QImage is uninitialised, so it is filled in case a band comes back smaller
                // than asked. For a 1-bit image fill() takes the bit value, not a colour.
                if (part.format() == QImage::Format_Mono)
                    full.fill(monoZeroIsBlack(part) ? 1u : 0u);
                else
                    full.fill(QColor::fromRgb(job_.background));
            }
            copyRows(part, full, y);
        }
        return full;
    }

    // Taking the smaller line length and row count keeps the copy inside both images when their
    // sizes differ.
    static void copyRows(const QImage& part, QImage& full, int top) {
        const qsizetype bytes = std::min(part.bytesPerLine(), full.bytesPerLine());
        const int rows = std::min(part.height(), full.height() - top);
        for (int r = 0; r < rows; ++r)
            std::memcpy(full.scanLine(top + r), part.constScanLine(r), size_t(bytes));
    }

    QString path_;
    Job job_;
    std::unique_ptr<Poppler::Document> doc_;
};

// What the reader reports while a check runs; poppler's messages go nowhere else then.
thread_local QStringList* reports = nullptr;

// The pointer is per thread, so messages raised on a thread that is not running a check go to the
// debug output.
void keepReport(const QString& message, const QVariant&) {
    if (reports)
        reports->append(message);
    else
        qDebug("%s", qPrintable(message));
}

// The result tells only whether the file opened: a damaged PDF still returns its page count, and
// the caller must look at `out` for the damage.
int checkPdf(const QString& path, QStringList& out) {
    QStringList found;
    reports = &found;
    Poppler::setDebugErrorFunction(keepReport, QVariant());
    // keepReport() stays installed after the check, so the pointer to the local list must be
    // cleared on every way out, exceptions included. `reset` is declared after `found` and so is
    // destroyed before it.
    struct Reset {
        ~Reset() { reports = nullptr; }
    } reset;
    const std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(path);
    if (!doc || doc->isLocked()) {
        out = found.isEmpty() ? QStringList{QStringLiteral("not a readable PDF file")} : found;
        return -1;
    }
    // Messages from opening are kept without a page number; the list is then emptied before each
    // page, so that what follows is charged to the right one.
    out = found;
    for (int i = 0; i < doc->numPages(); ++i) {
        found.clear();
        const std::unique_ptr<Poppler::Page> page = doc->page(i);
        // Drawing small still decodes every image of the page whole.
        if (!page || page->renderToImage(9, 9).isNull())
            out << QStringLiteral("page %1: it cannot be drawn").arg(i + 1);
        for (const QString& report : found)
            out << QStringLiteral("page %1: %2").arg(i + 1).arg(report);
    }
    return doc->numPages();
}

}  // namespace

}  // namespace vpub::converter

extern "C" {

Q_DECL_EXPORT int vpubCheckPdf(const QString& path, QStringList& reports) {
    return vpub::converter::checkPdf(path, reports);
}

// Opens the document just for the count and closes it again; the exceptions of openPdf() pass
// through to the caller.
Q_DECL_EXPORT int vpubPdfPageCount(const QString& path, const QString& shownName) {
    return vpub::converter::openPdf(path, shownName)->numPages();
}

// Ownership goes to the caller, as nothing here keeps the pointer.
Q_DECL_EXPORT vpub::converter::PageSource* vpubOpenPdfSource(const QString& path,
                                                             const QString& shownName,
                                                             const vpub::converter::Job& job) {
    return new vpub::converter::PdfSource(path, shownName, job);
}
}
