#include "converter/mono_shrink.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QRandomGenerator>

namespace vpub::converter {
namespace {

// A drawing-like 1-bit page: frame, hairlines, text, a filled block, a grey screen of dots.
QImage drawing(QSize size, bool zeroIsBlack) {
    QImage grey(size, QImage::Format_Grayscale8);
    grey.fill(255);
    QPainter p(&grey);
    p.setPen(QPen(Qt::black, 3));
    p.drawRect(20, 20, size.width() - 40, size.height() - 40);
    p.setPen(QPen(Qt::black, 1));
    for (int x = 60; x < size.width() - 60; x += 37) p.drawLine(x, 60, x + 25, size.height() - 60);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 28));
    p.drawText(QRect(80, 80, size.width() - 160, 200), Qt::AlignLeft, QStringLiteral("Pump 7 A"));
    p.fillRect(size.width() / 2, size.height() / 2, 150, 90, Qt::black);
    p.end();
    QImage mono = grey.convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::ThresholdDither);
    QRandomGenerator random(7);
    for (int y = size.height() - 200; y < size.height() - 60; ++y)
        for (int x = 60; x < 400; ++x)
            if (random.bounded(3) == 0) mono.setPixel(x, y, 0);  // index 0 is black here
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    if (!zeroIsBlack) {
        mono.invertPixels();
        mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    }
    return mono;
}

// The same shrink through 8-bit grey and Qt's smooth scaling, as the converter did before.
QImage throughGrey(const QImage& mono, QSize target) {
    const QImage grey = mono.convertToFormat(QImage::Format_Grayscale8)
                            .scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_Grayscale8);
    QImage out(target, QImage::Format_Mono);
    out.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x)
            out.setPixel(x, y, grey.constScanLine(y)[x] >= 192 ? 1 : 0);
    return out;
}

bool black(const QImage& image, int x, int y) {
    return qGray(image.pixel(x, y)) < 128;
}

// Shrinks by the ratios of real drawings (300 and 240 to 200 dpi, 400 to 150, one side only)
// come out as the grey route made them, whichever value the file uses for black.
TEST(MonoShrink, AgreesWithTheGreyRouteOnDrawings) {
    const QSize source(1201, 901);
    const QList<QSize> targets = {{801, 601}, {1001, 751}, {451, 338}, {1201, 450}, {1200, 900}};
    for (const bool zeroIsBlack : {true, false}) {
        const QImage page = drawing(source, zeroIsBlack);
        for (const QSize target : targets) {
            const QImage fast = shrinkMono(page, target);
            ASSERT_EQ(fast.size(), target);
            const QImage reference = throughGrey(page, target);
            int differ = 0, blackPixels = 0;
            for (int y = 0; y < target.height(); ++y)
                for (int x = 0; x < target.width(); ++x) {
                    differ += black(fast, x, y) != black(reference, x, y);
                    blackPixels += black(reference, x, y);
                }
            EXPECT_GT(blackPixels, target.width() * target.height() / 100);
            // Edges may fall a pixel apart; a wrong bit order, colour or scale would not.
            EXPECT_LT(differ, blackPixels / 20)
                << "target " << target.width() << "x" << target.height() << " zero is black "
                << zeroIsBlack;
        }
    }
}

// Exact cases: a target pixel turns black from a quarter of its area up (1 of a 2 x 2 block,
// 3 of a 3 x 3 block, but not 2), and the source's last column counts.
TEST(MonoShrink, BlackFromAQuarterUpAndNothingLostAtTheEdges) {
    const auto blank = [](int w, int h) {
        QImage page(w, h, QImage::Format_Mono);
        page.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        page.fill(1);
        return page;
    };
    QImage page = blank(4, 2);
    page.setPixel(3, 1, 0);
    QImage out = shrinkMono(page, QSize(2, 1));
    EXPECT_FALSE(black(out, 0, 0));
    EXPECT_TRUE(black(out, 1, 0));

    page = blank(6, 3);
    page.setPixel(0, 0, 0), page.setPixel(2, 2, 0);                          // 2 of 9
    page.setPixel(3, 0, 0), page.setPixel(4, 1, 0), page.setPixel(5, 2, 0);  // 3 of 9
    out = shrinkMono(page, QSize(2, 1));
    EXPECT_FALSE(black(out, 0, 0));
    EXPECT_TRUE(black(out, 1, 0));

    // 10 -> 3 columns: the last target pixel covers columns 6 2/3 to 10 (an area of 10).
    page = blank(10, 3);
    page.setPixel(9, 0, 0), page.setPixel(9, 1, 0);
    EXPECT_FALSE(black(shrinkMono(page, QSize(3, 1)), 2, 0));
    page.setPixel(9, 2, 0);
    EXPECT_TRUE(black(shrinkMono(page, QSize(3, 1)), 2, 0));
}

}  // namespace
}  // namespace vpub::converter
