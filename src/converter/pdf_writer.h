#pragma once

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>

#include "converter/output_check.h"
#include "converter/raster.h"
#include "converter/recogniser.h"

namespace vpub::converter {

// Writes a PDF of image pages, one image filling each page at its resolution. Pages are written
// as they come, so only one page is in memory. 1-bit pages stay 1-bit; CCITT G4 data from a
// TIFF goes in unchanged; pages that came from JPEG data are stored as JPEG, all others
// losslessly (Flate). A colour profile of the input goes in with its pages (ICCBased). A page
// may get a text layer: its words, invisible, laid over the picture where they stand; the
// picture is written exactly as without them.
class PdfImageWriter {
public:
    // `created` becomes the document's creation date.
    PdfImageWriter(const QString& path, const QDateTime& created);

    // `rotate` is the clockwise turn the page gets when shown (0, 90, 180, 270); `words` (in
    // the image's pixels) become the page's text layer.
    void addPage(const SourcePage& page, int rotate, const QList<RecognisedWord>& words = {});
    void addPage(const EncodedImage& image, int rotate, const QList<RecognisedWord>& words = {});
    void finish();

    // What each page holds, for the check of the finished file.
    const QList<WrittenPage>& written() const { return written_; }

private:
    struct ImageObject {
        QByteArray dictionary;  // entries besides /Length
        QByteArray data;
        int width = 0;
        int height = 0;
        double dpiX = 0;
        double dpiY = 0;
    };
    void writePage(const ImageObject& image, int rotate, const QList<RecognisedWord>& words);
    // The text layer's font, written with the first page that has words.
    int textFont();
    // "/DeviceRGB" or "/DeviceGray", or the profile as an ICCBased colour space when it
    // describes pixels of that many components.
    QByteArray colourSpace(const QByteArray& iccProfile, int components);
    int beginObject();
    void writeStreamObject(const QByteArray& dictionary, const QByteArray& data);
    void write(const QByteArray& bytes);
    [[noreturn]] void fail() const;

    QString path_;
    QDateTime created_;
    QFile file_;
    QList<qint64> offsets_;  // by object number; 0 is unused
    QList<int> pages_;
    QList<WrittenPage> written_;
    QByteArray lastProfile_;  // pages of one file share their profile's object
    int lastProfileObject_ = 0;
    int textFont_ = 0;
};

}  // namespace vpub::converter
