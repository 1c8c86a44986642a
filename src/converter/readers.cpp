#include "converter/readers.h"

#include <poppler-qt6.h>

#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "converter/conversion_error.h"
#include "converter/image_meta.h"

namespace vpub::converter {

namespace {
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

QByteArray qtFormatName(InputFormat format) {
    switch (format) {
        case InputFormat::Png:
            return "png";
        case InputFormat::Jpeg:
            return "jpeg";
        case InputFormat::Bmp:
            return "bmp";
        case InputFormat::Gif:
            return "gif";
        default:
            return {};
    }
}

int bigEndian16(const QByteArray& b, qsizetype at) {
    return (uchar(b[at]) << 8) | uchar(b[at + 1]);
}

// Reads the frame header and the density of a JPEG file without decoding it. Only 8-bit
// grey or colour (3 components) frames qualify; CMYK and 12-bit data do not.
std::optional<EncodedImage> jpegFrame(const QByteArray& bytes) {
    EncodedImage out;
    out.codec = EncodedImage::Codec::Jpeg;
    qsizetype at = 2;
    while (at + 4 <= bytes.size() && uchar(bytes[at]) == 0xFF) {
        const uchar marker = uchar(bytes[at + 1]);
        const int length = bigEndian16(bytes, at + 2);
        const qsizetype body = at + 4;
        if (length < 2 || body + length - 2 > bytes.size()) return std::nullopt;
        if (marker >= 0xC0 && marker <= 0xC2 && length >= 8) {
            out.height = bigEndian16(bytes, body + 1);
            out.width = bigEndian16(bytes, body + 3);
            out.components = uchar(bytes[body + 5]);
            const bool usable = uchar(bytes[body]) == 8 && out.width > 0 && out.height > 0 &&
                                (out.components == 1 || out.components == 3);
            if (!usable) return std::nullopt;
            const Density density = jpegDensity(bytes);
            out.dpiX = density.dpiX;
            out.dpiY = density.dpiY;
            out.iccProfile = jpegIccProfile(bytes);
            out.data = bytes;
            return out;
        } else if (marker == 0xDA || (marker >= 0xC3 && marker <= 0xCF && marker != 0xC4 &&
                                      marker != 0xC8 && marker != 0xCC)) {
            return std::nullopt;  // scan data before a frame header, or another coding
        }
        at = body + length - 2;
    }
    return std::nullopt;
}

// The start of a file, where image formats keep what they say about the image.
QByteArray fileHead(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(512 * 1024) : QByteArray();
}

// PNG, JPEG, BMP and GIF: one page (the first image of an animated GIF).
class QtImageSource : public PageSource {
public:
    QtImageSource(const QString& path, InputFormat format) : path_(path), format_(format) {}
    int pageCount() const override { return 1; }

    SourcePage page(int) override {
        QImageReader reader(path_, qtFormatName(format_));
        reader.setAllocationLimit(4096);  // megabytes: large scans are ordinary here
        reader.setAutoTransform(true);    // a camera's orientation tag
        SourcePage out;
        out.image = reader.read();
        if (out.image.isNull())
            throw ConversionError(
                QStringLiteral("Cannot read input file %1: %2").arg(path_, reader.errorString()));
        // The resolution as the file stores it: Qt gives an image without one its own default,
        // which cannot be told from a stored one, and knows a JPEG's JFIF density only
        // (cameras store the resolution in EXIF).
        const QByteArray head = fileHead(path_);
        Density density;
        if (format_ == InputFormat::Png) {
            density = pngDensity(head);
            out.iccProfile = pngIccProfile(head);
        } else if (format_ == InputFormat::Bmp) {
            density = bmpDensity(head);
        } else if (format_ == InputFormat::Jpeg) {
            density = jpegDensity(head);
            out.iccProfile = jpegIccProfile(head);
            if (reader.transformation() & QImageIOHandler::TransformationRotate90)
                std::swap(density.dpiX, density.dpiY);
        }
        out.dpiX = density.dpiX;
        out.dpiY = density.dpiY;
        if (out.dpiX <= 0 || out.dpiY <= 0) out.dpiX = out.dpiY = 0;
        out.lossy = format_ == InputFormat::Jpeg;
        return out;
    }

    // A JPEG goes into a PDF as it is, unless its orientation tag asks for a turn.
    std::optional<EncodedImage> encodedPage(int) override {
        if (format_ != InputFormat::Jpeg) return std::nullopt;
        if (QImageReader(path_, "jpeg").transformation() != QImageIOHandler::TransformationNone)
            return std::nullopt;
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        return jpegFrame(file.readAll());
    }

private:
    QString path_;
    InputFormat format_;
};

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
    PdfSource(const QString& path, const QString& shownName, const Job& job)
        : path_(shownName), job_(job), doc_(openPdf(path, shownName)) {
        doc_->setPaperColor(QColor::fromRgb(job.background));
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
        if (job_.rotation == 90 || job_.rotation == 270) points.transpose();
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
            if (full.isNull()) {
                full = QImage(size, part.format());
                if (full.isNull())
                    throw ConversionError(
                        QStringLiteral("Not enough memory for page %1 of %2 at %3 dpi")
                            .arg(index + 1)
                            .arg(path_)
                            .arg(dpi));
                full.setColorTable(part.colorTable());
                if (part.format() == QImage::Format_Mono)
                    full.fill(monoZeroIsBlack(part) ? 1u : 0u);
                else
                    full.fill(QColor::fromRgb(job_.background));
            }
            copyRows(part, full, y);
        }
        return full;
    }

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

}  // namespace

std::unique_ptr<PageSource> openRasterSource(const QString& path, InputFormat format) {
    if (format == InputFormat::Tiff) return openTiffSource(path);
    return std::make_unique<QtImageSource>(path, format);
}

int pdfPageCount(const QString& path, const QString& shownName) {
    return openPdf(path, shownName)->numPages();
}

std::unique_ptr<PageSource> openPdfSource(const QString& path, const QString& shownName,
                                          const Job& job) {
    return std::make_unique<PdfSource>(path, shownName, job);
}

}  // namespace vpub::converter
