#pragma once

#include <QString>

#include "converter/output_check.h"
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

    // What each page holds, for the check of the finished file.
    const QList<WrittenPage>& written() const { return written_; }

private:
    QString path_;
    QList<WrittenPage> written_;
    TIFF* tif_ = nullptr;
};

// The last message libtiff reported, for error texts.
QString lastTiffMessage();

}  // namespace vpub::converter
