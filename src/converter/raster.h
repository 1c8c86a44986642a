#pragma once

#include <QImage>

#include "converter/formats.h"
#include "converter/job.h"

namespace vpub::converter {

// One page as a reader delivers it.
struct SourcePage {
    QImage image;
    double dpiX = 0;  // 0: the file stores no resolution
    double dpiY = 0;
    bool lossy = false;     // decoded from JPEG data: PDF output keeps it JPEG-compressed
    int turn = 0;           // clockwise turn that shows the stored pixels upright (0, 90, 180, 270)
    QByteArray iccProfile;  // the colours' ICC profile as the file holds it; empty: none
};

// Page data that a PDF can hold as it is stored, without decoding it.
struct EncodedImage {
    enum class Codec { CcittG4, Jpeg };
    Codec codec = Codec::CcittG4;
    QByteArray data;
    int width = 0;
    int height = 0;
    int components = 1;
    bool invert = false;  // the decoded values show white as 0
    double dpiX = 0;      // 0: the file stores no resolution
    double dpiY = 0;
    int turn = 0;  // clockwise turn that shows the stored pixels upright
    QByteArray iccProfile;
};

// What an orientation value (TIFF's Orientation tag, EXIF's) asks for: the stored pixels
// mirrored left to right first (or not), then turned clockwise. Values outside 1 to 8 count as 1.
struct Upright {
    bool mirror = false;
    int turn = 0;
};
Upright uprightFor(int orientation);

// Used when neither the file nor the command line gives a resolution.
constexpr int kDefaultDpi = 200;
// The lowest resolution a job can ask for; a stored one below it counts as none.
constexpr double kMinDpi = 10;

// Flattens transparency onto the background colour, resamples to [DPI=] when the page has
// another resolution (its stored one, else the default), and brings the pixels to the requested
// bits per pixel (JPEG output cannot hold 1 bit: it gets 8-bit grey instead). 1-bit pages stay
// 1-bit all the way.
SourcePage preparePage(SourcePage page, const Job& job, OutputFormat output);

// The image turned clockwise by 0, 90, 180 or 270 degrees; the resolution follows.
SourcePage rotatedPage(const SourcePage& page, int degrees);

// Converts to the form the writers take: Format_Mono (black and white), Format_Grayscale8 or
// Format_RGB888. bitsPerPixel 0 keeps the image's own kind.
QImage toWriterFormat(const QImage& image, int bitsPerPixel);

// For a 1-bit image: true when pixel value 0 shows black.
bool monoZeroIsBlack(const QImage& image);

}  // namespace vpub::converter
