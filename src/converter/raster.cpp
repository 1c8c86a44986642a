#include "converter/raster.h"

#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>

#include "converter/conversion_error.h"
#include "converter/mono_shrink.h"

namespace vpub::converter {

Upright uprightFor(int orientation) {
    switch (orientation) {
        case 2:  // top right
            return {true, 0};
        case 3:  // bottom right
            return {false, 180};
        case 4:  // bottom left
            return {true, 180};
        case 5:  // left top: rows are columns, the pixels transposed
            return {true, 270};
        case 6:  // right top
            return {false, 90};
        case 7:  // right bottom
            return {true, 90};
        case 8:  // left bottom
            return {false, 270};
        default:
            return {};
    }
}

namespace {

enum class Kind { Mono, Grey, Rgb };

bool isGrey(QRgb c) {
    return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c);
}

bool isBlackAndWhite(const QImage& mono) {
    if (mono.colorCount() < 2) return true;  // Qt's own table
    const QRgb a = mono.color(0) | 0xFF000000, b = mono.color(1) | 0xFF000000;
    const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
    return (a == black && b == white) || (a == white && b == black);
}

Kind naturalKind(const QImage& image) {
    switch (image.format()) {
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB:
            return isBlackAndWhite(image) ? Kind::Mono : Kind::Rgb;
        case QImage::Format_Grayscale8:
        case QImage::Format_Grayscale16:
            return Kind::Grey;
        case QImage::Format_Indexed8: {
            const auto table = image.colorTable();
            return std::all_of(table.begin(), table.end(), isGrey) ? Kind::Grey : Kind::Rgb;
        }
        default:
            return Kind::Rgb;
    }
}

bool isTwoLevel(const QImage& grey) {
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            if (line[x] != 0 && line[x] != 255) return false;
    }
    return true;
}

// A page that is black and white already is thresholded, so it stays exactly as it is; one with
// tones between (grey fills, photographs) is error-diffused, so that the tones survive as dots
// instead of vanishing into white or filling in black.
QImage toMono(const QImage& image) {
    if (image.format() == QImage::Format_Mono && isBlackAndWhite(image)) return image;
    QImage grey = image.format() == QImage::Format_Grayscale8
                      ? image
                      : image.convertToFormat(QImage::Format_Grayscale8);
    const Qt::ImageConversionFlag dither =
        isTwoLevel(grey) ? Qt::ThresholdDither : Qt::DiffuseDither;
    return grey.convertToFormat(QImage::Format_Mono, Qt::MonoOnly | dither);
}

QImage flatten(const QImage& image, QRgb background) {
    QImage out(image.size(), QImage::Format_RGB32);
    out.setDotsPerMeterX(image.dotsPerMeterX());
    out.setDotsPerMeterY(image.dotsPerMeterY());
    out.fill(background);
    QPainter painter(&out);
    painter.drawImage(0, 0, image);
    return out;
}

void setMonoPixel(uchar* line, int x, bool white) {
    const uchar bit = uchar(0x80 >> (x & 7));
    if (white)
        line[x >> 3] |= bit;
    else
        line[x >> 3] &= uchar(~bit);
}

// Scales a 1-bit image in bands through 8-bit grey, so that memory stays near the size of the
// 1-bit images; for pages that grow on a side (shrinking goes through shrinkMono). When
// shrinking on the other side, a pixel turns black already at a quarter coverage: thin lines
// of a drawing survive.
QImage resampleMono(const QImage& source, QSize target, bool shrinking) {
    constexpr int kBand = 512;
    const int threshold = shrinking ? 192 : 128;
    QImage out(target, QImage::Format_Mono);
    if (out.isNull()) return out;
    out.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    const double ratio = double(source.height()) / target.height();
    for (int ty0 = 0; ty0 < target.height(); ty0 += kBand) {
        const int ty1 = std::min(ty0 + kBand, target.height());
        const int sy0 = int(std::floor(ty0 * ratio));
        const int sy1 = std::max(sy0 + 1, std::min(source.height(), int(std::ceil(ty1 * ratio))));
        const QImage grey =
            source.copy(0, sy0, source.width(), sy1 - sy0)
                .convertToFormat(QImage::Format_Grayscale8)
                .scaled(target.width(), ty1 - ty0, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_Grayscale8);
        for (int y = 0; y < grey.height(); ++y) {
            const uchar* in = grey.constScanLine(y);
            uchar* line = out.scanLine(ty0 + y);
            for (int x = 0; x < target.width(); ++x) setMonoPixel(line, x, in[x] >= threshold);
        }
    }
    return out;
}

bool differs(double a, double b) {
    return std::abs(a - b) > b * 0.005;
}

// The largest page the converter makes: an A0 sheet at 600 dpi fits, with room to spare.
constexpr double kMaxSide = 200000;
constexpr double kMaxPixels = 1.0e9;

QImage resample(const QImage& image, double scaleX, double scaleY, int dpi) {
    const double width = std::max(1.0, std::round(image.width() * scaleX));
    const double height = std::max(1.0, std::round(image.height() * scaleY));
    if (!(width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels))
        throw ConversionError(QStringLiteral("Page too large: %1 x %2 pixels at %3 dpi")
                                  .arg(width, 0, 'f', 0)
                                  .arg(height, 0, 'f', 0)
                                  .arg(dpi));
    const QSize target(static_cast<int>(width), static_cast<int>(height));
    if (image.format() == QImage::Format_Mono) {
        if (scaleX <= 1 && scaleY <= 1) return shrinkMono(image, target);
        return resampleMono(image, target, scaleX < 1 || scaleY < 1);
    }
    return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

bool monoZeroIsBlack(const QImage& image) {
    if (image.colorCount() < 2) return true;
    return qGray(image.color(0)) < qGray(image.color(1));
}

QImage toWriterFormat(const QImage& image, int bitsPerPixel) {
    const Kind kind = bitsPerPixel == 0   ? naturalKind(image)
                      : bitsPerPixel == 1 ? Kind::Mono
                      : bitsPerPixel <= 8 ? Kind::Grey
                                          : Kind::Rgb;
    const QImage::Format format = kind == Kind::Mono   ? QImage::Format_Mono
                                  : kind == Kind::Grey ? QImage::Format_Grayscale8
                                                       : QImage::Format_RGB888;
    if (kind == Kind::Mono) return toMono(image);
    return image.format() == format ? image : image.convertToFormat(format);
}

SourcePage preparePage(SourcePage page, const Job& job, OutputFormat output) {
    if (page.image.hasAlphaChannel()) page.image = flatten(page.image, job.background);
    // A page without a resolution is taken at the default one, and so is a stored resolution
    // below the lowest the converter accepts: that is damaged, not a real one, and resampling
    // from it would blow the page up a thousandfold. [DPI=] then resamples the page to the
    // asked resolution, keeping its size on paper.
    if (!(page.dpiX >= kMinDpi && page.dpiY >= kMinDpi)) page.dpiX = page.dpiY = kDefaultDpi;
    if (job.dpi > 0 && (differs(page.dpiX, job.dpi) || differs(page.dpiY, job.dpi))) {
        page.image = resample(page.image, job.dpi / page.dpiX, job.dpi / page.dpiY, job.dpi);
        page.dpiX = page.dpiY = job.dpi;
    }
    page.image = toWriterFormat(page.image, job.bitsPerPixel);
    if (output == OutputFormat::Jpeg && page.image.format() == QImage::Format_Mono)
        page.image = page.image.convertToFormat(QImage::Format_Grayscale8);
    return page;
}

SourcePage rotatedPage(const SourcePage& page, int degrees) {
    if (degrees == 0) return page;
    SourcePage out = page;
    out.image = toWriterFormat(page.image.transformed(QTransform().rotate(degrees)), 0);
    if (degrees != 180) std::swap(out.dpiX, out.dpiY);
    return out;
}

}  // namespace vpub::converter
