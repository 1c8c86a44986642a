#pragma once

#include <QByteArray>

namespace vpub::converter {

// What JPEG and PNG files say about their pixels outside them: resolution and colour profile.

// The stored resolution in dots per inch; 0 when the file names none.
struct Density {
    double dpiX = 0;
    double dpiY = 0;
};

// The JFIF density when it names a unit (inch or centimetre), else the EXIF resolution (IFD0's
// XResolution, YResolution and ResolutionUnit), as cameras and many programs store it only
// there. `bytes` needs to hold the segments before the image data only.
Density jpegDensity(const QByteArray& bytes);
// A PNG's pHYs chunk when it names metres; a BMP's pixels per metre. `bytes` holds the file's
// start.
Density pngDensity(const QByteArray& bytes);
Density bmpDensity(const QByteArray& bytes);

// The EXIF orientation (1 to 8, as TIFF's Orientation tag) of a PNG's eXIf chunk; 1 when there
// is none. `bytes` holds the file's start.
int pngOrientation(const QByteArray& bytes);

// The ICC profile a JPEG file holds in its APP2 "ICC_PROFILE" segments (joined in their
// order), or a PNG file in its iCCP chunk (inflated); empty when there is none or it is
// damaged. `bytes` needs to hold the start of the file up to the image data.
QByteArray jpegIccProfile(const QByteArray& bytes);
QByteArray pngIccProfile(const QByteArray& bytes);

}  // namespace vpub::converter
