#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace vpub::converter {

// A finished output file is read back before it takes the output's name: every page decoded
// through decoders that report damage (zlib's checksum, every CCITT row, libtiff's complaints),
// the pages counted, and what each page decodes to (or holds) compared with what was meant to go
// in.
// A failing check throws ConversionError "Exported file is unreadable: page N: ...".

// What a writer put into one page.
struct WrittenPage {
    enum class Check {
        Pixels,       // the decoded rows (packed, without padding) must give `crc`
        StoredBytes,  // the stored data must be these bytes (data whose decoding was checked
                      // before it was taken over)
        Decodes,      // the stored data must be these bytes and decode, without damage, to an
                      // image of this size (JPEG)
    };
    Check check = Check::Pixels;
    int width = 0;
    int height = 0;
    quint32 crc = 0;
};

// CRC-32 of the bytes, as the checks compute it.
quint32 checksum(const char* data, size_t size);
inline quint32 checksum(const QByteArray& bytes) {
    return checksum(bytes.constData(), size_t(bytes.size()));
}
// Continues a CRC-32 over more bytes.
quint32 checksum(quint32 crc, const char* data, size_t size);

// A PDF of image pages as the converter writes them.
void checkImagePdf(const QString& path, const QList<WrittenPage>& pages);
// A (multi-page) TIFF: every row read back through libtiff.
void checkTiff(const QString& path, const QList<WrittenPage>& pages);
// A JPEG: its bytes compared with those written, decoded with every warning of libjpeg counted
// as damage, its size compared.
void checkJpeg(const QString& path, const WrittenPage& page);

// The reason text of a failed check.
QString unreadable(const QString& problem);
QString unreadablePage(int page, const QString& problem);

}  // namespace vpub::converter
