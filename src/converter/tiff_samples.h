#pragma once

#include <QImage>

typedef struct tiff TIFF;

namespace vpub::converter {

// A reader for the TIFF pages that libtiff's own pixel reader gets wrong or refuses: grey and
// RGB samples of any width from 1 to 32 bits (12-bit scans, signed samples) and floating-point
// samples of 16, 32 or 64 bits, CIELab samples of 8 or 16 bits, in strips or tiles,
// interleaved or in planes, with or without an alpha sample. Alpha stays as stored: colours
// premultiplied by it (associated alpha) or not. CIELab becomes sRGB.

// True when this reader takes the current page of `tif`.
bool readsSamples(TIFF* tif);

// The format readSamples fills for the current page: Grayscale8, RGB888, RGBA8888 or
// RGBA8888_Premultiplied.
QImage::Format sampleImageFormat(TIFF* tif);

// Fills `image` (of the page's size and sampleImageFormat) with the current page in stored row
// order. False when libtiff could not decode the data.
bool readSamples(TIFF* tif, QImage& image);

}  // namespace vpub::converter
