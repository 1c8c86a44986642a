#include "converter/mono_shrink.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "converter/raster.h"

namespace vpub::converter {

namespace {

// How a source column falls into the target columns: the part of it (of 1) that lies in target
// column `target`; the rest lies in the next one. A target column is at least one source column
// wide, so no source column spans more than two.
struct Share {
    int target = 0;
    float part = 1;
};

std::vector<Share> shares(int sourceWidth, int targetWidth) {
    std::vector<Share> out(static_cast<std::size_t>(sourceWidth));
    const double step = double(sourceWidth) / targetWidth;
    for (int x = 0; x < sourceWidth; ++x) {
        const int target = std::min(targetWidth - 1, int(x / step));
        const double boundary = (target + 1) * step;
        out[std::size_t(x)] = {target, float(std::min(1.0, boundary - x))};
    }
    return out;
}

}  // namespace

QImage shrinkMono(const QImage& source, QSize target) {
    QImage out(target, QImage::Format_Mono);
    if (out.isNull() || source.isNull()) return out;
    out.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    out.fill(1);  // white; black pixels are cleared below
    const int width = source.width(), height = source.height();
    const double stepX = double(width) / target.width(), stepY = double(height) / target.height();
    const std::vector<Share> share = shares(width, target.width());
    // Bits set where the source is black.
    const uchar flip = monoZeroIsBlack(source) ? 0xFF : 0x00;
    const int bytes = (width + 7) / 8;
    // The black area of each target pixel of the current row; only black source pixels add.
    std::vector<float> black(std::size_t(target.width()) + 1, 0.0F);
    for (int ty = 0; ty < target.height(); ++ty) {
        const double y0 = ty * stepY, y1 = std::min(double(height), (ty + 1) * stepY);
        int first = target.width(), last = -1;
        for (int sy = int(y0); sy < std::min(height, int(std::ceil(y1))); ++sy) {
            const auto weight = float(std::min(double(sy + 1), y1) - std::max(double(sy), y0));
            if (weight <= 0) continue;
            const uchar* line = source.constScanLine(sy);
            for (int i = 0; i < bytes; ++i) {
                uchar bits = uchar(line[i] ^ flip);
                if (i == bytes - 1 && (width & 7)) bits &= uchar(0xFF << (8 - (width & 7)));
                if (bits == 0) continue;
                for (int bit = 0; bit < 8; ++bit) {
                    if (!(bits & (0x80 >> bit))) continue;
                    const Share& s = share[std::size_t(i * 8 + bit)];
                    black[std::size_t(s.target)] += weight * s.part;
                    black[std::size_t(s.target) + 1] += weight * (1 - s.part);
                    first = std::min(first, s.target), last = std::max(last, s.target);
                }
            }
        }
        if (last < 0) continue;  // a white band
        uchar* outLine = out.scanLine(ty);
        // Black once more than a quarter (63 of 255 grey levels) of the area is black.
        const double quarter = (y1 - y0) * 63.0 / 255.0;
        for (int tx = first; tx <= std::min(last + 1, target.width() - 1); ++tx) {
            const double area = std::min(double(width), (tx + 1) * stepX) - tx * stepX;
            if (black[std::size_t(tx)] > quarter * area)
                outLine[tx >> 3] &= uchar(~(0x80 >> (tx & 7)));
        }
        std::fill(black.begin() + first, black.begin() + last + 2, 0.0F);
    }
    return out;
}

}  // namespace vpub::converter
