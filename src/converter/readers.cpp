#include "converter/readers.h"

#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QLibrary>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "converter/conversion_error.h"
#include "converter/image_meta.h"
#include "converter/output_check.h"
#include "converter/own_modules.h"
#include "converter/pdf_reader.h"
#include "filecheck/pdf_check.h"

namespace vpub::converter {

namespace {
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
            // Qt's PNG reader passes over an eXIf chunk's orientation; it is applied as a
            // TIFF's is (the pixels mirrored, the page turned).
            if (reader.transformation() == QImageIOHandler::TransformationNone) {
                const Upright how = uprightFor(pngOrientation(head));
                if (how.mirror) out.image = out.image.mirrored(true, false);
                out.turn = how.turn;
            }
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

}  // namespace

std::unique_ptr<PageSource> openRasterSource(const QString& path, InputFormat format) {
    if (format == InputFormat::Tiff) return openTiffSource(path);
    return std::make_unique<QtImageSource>(path, format);
}

namespace {

// The PDF reader lives in a module of its own, loaded on the first PDF (or PostScript) input:
// a converter that only meets drawings never loads it.
const PdfReader& pdfReader() {
    static const PdfReader reader = [] {
        PdfReader r;
        QLibrary module;
        if (!loadOwnModule(module, QStringLiteral("zuzavizar-pdf"), r.problem)) return r;
        r.pageCount = reinterpret_cast<PdfReader::PageCountFn>(module.resolve("vpubPdfPageCount"));
        r.open = reinterpret_cast<PdfReader::OpenFn>(module.resolve("vpubOpenPdfSource"));
        r.check = reinterpret_cast<PdfReader::CheckFn>(module.resolve("vpubCheckPdf"));
        if (!r.pageCount || !r.open || !r.check) r.problem = module.errorString();
        return r;
    }();
    if (!reader.problem.isEmpty())
        throw ConversionError(QStringLiteral("The PDF reader cannot be loaded: ") + reader.problem);
    return reader;
}

}  // namespace

int pdfPageCount(const QString& path, const QString& shownName) {
    return pdfReader().pageCount(path, shownName);
}

namespace {

// The checksum of a whole file; std::nullopt when it cannot be read.
std::optional<quint32> fileChecksum(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const qint64 size = file.size();
    if (size == 0) return checksum(nullptr, 0);
    const uchar* map = file.map(0, size);
    if (!map) return std::nullopt;
    return checksum(reinterpret_cast<const char*>(map), size_t(size));
}

// A report without the place in the file it names: a file turned by Ghostscript holds the same
// damage elsewhere.
QString withoutPlace(const QString& report) {
    static const QRegularExpression place(QStringLiteral("\\s*\\(\\d+\\)"));
    return QString(report).remove(place);
}

// The reports of `found` that `known` does not hold as often.
QStringList newReports(const QStringList& found, const QStringList& known) {
    QHash<QString, int> left;
    for (const QString& report : known) ++left[withoutPlace(report)];
    QStringList out;
    for (const QString& report : found) {
        int& same = left[withoutPlace(report)];
        if (same > 0)
            --same;
        else
            out << report;
    }
    return out;
}

}  // namespace

void checkVectorPdf(const QString& path, const VectorSource& source) {
    if (source.copied) {
        const std::optional<quint32> copy = fileChecksum(path);
        if (!copy) throw ConversionError(unreadable(QStringLiteral("it cannot be read")));
        if (copy != fileChecksum(source.pdf))
            throw ConversionError(
                unreadable(QStringLiteral("it is not the file it was copied from")));
        // Then it is the document, which was read when it was opened; whatever damage the
        // document has was published before.
        if (source.isDocument) return;
    }
    QStringList reports;
    const int pages = pdfReader().check(path, reports);
    if (pages < 0) throw ConversionError(unreadable(reports.value(0)));
    if (pages != source.pages)
        throw ConversionError(unreadable(
            QStringLiteral("it has %1 pages instead of %2").arg(pages).arg(source.pages)));
    const PdfFileCheck read = fnCheckPdfFile(path);
    if (!read.problem.isEmpty() &&
        !(source.isDocument && fnCheckPdfFile(source.pdf).problem == read.problem))
        throw ConversionError(unreadable(read.problem));
    if (reports.isEmpty()) return;
    QStringList known;
    if (source.isDocument) pdfReader().check(source.pdf, known);
    const QStringList fresh = newReports(reports, known);
    if (!fresh.isEmpty()) throw ConversionError(unreadable(fresh.first()));
}

std::unique_ptr<PageSource> openPdfSource(const QString& path, const QString& shownName,
                                          const Job& job) {
    return std::unique_ptr<PageSource>(pdfReader().open(path, shownName, job));
}

}  // namespace vpub::converter
