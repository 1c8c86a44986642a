// What the converter reads from image and PostScript files besides their pixels: resolutions,
// orientations and colour profiles of JPEG, PNG and BMP files, ICC profiles and CIELab colours,
// and the structuring comments of PostScript.
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <cstdlib>
#include <cstring>

#include "converter/cielab.h"
#include "converter/dsc.h"
#include "converter/icc.h"
#include "converter/image_meta.h"
#include "fuzz_entries.h"
#include "scratch.h"

namespace vpub::fuzz {

namespace {

// A small JPEG as the converter writes one (Qt's writer), without a profile.
const QByteArray& plainJpeg() {
    static const QByteArray bytes = [] {
        QImage image(8, 8, QImage::Format_RGB888);
        image.fill(Qt::gray);
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, "jpeg").write(image);
        return out;
    }();
    return bytes;
}

}  // namespace

// The input as the start of a JPEG, PNG and BMP file.
int imageMeta(const std::uint8_t* data, std::size_t size) {
    using namespace vpub::converter;
    const QByteArray bytes = bytesOf(data, size);
    jpegDensity(bytes);
    pngDensity(bytes);
    bmpDensity(bytes);
    pngOrientation(bytes);
    iccComponents(jpegIccProfile(bytes));
    iccComponents(pngIccProfile(bytes));
    return 0;
}

// Eight bytes give a white point (two floats, as a TIFF's WhitePoint tag holds them); the rest is
// an ICC profile and, three bytes each, L*a*b* colours. A profile put into a JPEG must come out
// of it as it went in, and a colour without a or b must come out grey, whatever the white.
int iccLab(const std::uint8_t* data, std::size_t size) {
    using namespace vpub::converter;
    if (size < 8) return 0;
    float white[2];
    std::memcpy(white, data, sizeof white);
    const QByteArray profile = bytesOf(data + 8, size - 8);
    iccComponents(profile);
    const QByteArray jpeg = withJpegIccProfile(plainJpeg(), profile);
    if (!profile.isEmpty() && jpegIccProfile(jpeg) != profile) std::abort();
    withJpegIccProfile(profile, QByteArrayLiteral("a stand-in for a profile"));

    const LabToSrgb lab(white[0], white[1]);
    for (qsizetype i = 0; i + 2 < profile.size(); i += 3) {
        const double L = uchar(profile[i]) * 100.0 / 255.0;
        const auto a = qint8(profile[i + 1]), b = qint8(profile[i + 2]);
        const std::array<unsigned char, 3> rgb = lab.convert(L, a, b);
        if (a == 0 && b == 0 && (std::abs(rgb[0] - rgb[1]) > 1 || std::abs(rgb[1] - rgb[2]) > 1))
            std::abort();
    }
    return 0;
}

// The input as a PostScript file whose structuring comments ask for turned pages.
int dscComments(const std::uint8_t* data, std::size_t size) {
    const converter::PageTurns turns =
        converter::readPageTurns(scratchFile(QStringLiteral("input.ps"), bytesOf(data, size)));
    turns.any();
    return 0;
}

}  // namespace vpub::fuzz
