#pragma once

#include <QByteArray>

namespace vpub::converter {

// What a JPEG file says about itself outside its pixels, read from its marker segments.

// The stored resolution in dots per inch; 0 when the file names none.
struct Density {
    double dpiX = 0;
    double dpiY = 0;
};

// The JFIF density when it names a unit (inch or centimetre), else the EXIF resolution (IFD0's
// XResolution, YResolution and ResolutionUnit), as cameras and many programs store it only
// there. `bytes` needs to hold the segments before the image data only.
Density jpegDensity(const QByteArray& bytes);

}  // namespace vpub::converter
