#pragma once

#include <QString>

#include "converter/raster.h"

typedef struct tiff TIFF;

namespace vpub::converter {

// Writes pages into a (multi-page) TIFF: 1-bit pages CCITT G4 compressed, grey and colour pages
// LZW compressed, each tagged with its resolution in dots per inch.
class TiffWriter {
public:
    explicit TiffWriter(const QString& path);
    ~TiffWriter();
    TiffWriter(const TiffWriter&) = delete;
    TiffWriter& operator=(const TiffWriter&) = delete;

    void addPage(const SourcePage& page, int pageNumber, int pageCount);
    void close();

private:
    QString path_;
    TIFF* tif_ = nullptr;
};

// The last message libtiff reported, for error texts.
QString lastTiffMessage();

}  // namespace vpub::converter
