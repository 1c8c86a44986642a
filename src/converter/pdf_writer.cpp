/*
 * Builds a PDF by appending numbered objects to the file, keeping their byte offsets in memory
 * until the closing table can be written. Both addPage overloads turn a page into an image
 * dictionary with its data and pass it to writePage, which adds the picture, the drawing
 * instructions and the page object. Shared objects, a colour profile or the text font, are written
 * in between, when a page first needs them. finish() must come last: it writes the page list,
 * catalog, information and cross-reference table, without which the file is incomplete. Failed
 * writes and failed encoding throw ConversionError.
 */
#include "converter/pdf_writer.h"

#include <libdeflate.h>

#include <QBuffer>
#include <QImageWriter>
#include <cstring>
#include <memory>

#include "converter/conversion_error.h"
#include "converter/icc.h"
#include "converter/invisible_font.h"
#include "converter/text_layer_content.h"

namespace vpub::converter {

namespace {

// Numbers 1 to 3 are set aside so that pages can name their parent before it is written. finish()
// spells the same numbers out in its text, so the two must change together.
constexpr int kCatalog = 1, kPages = 2, kInfo = 3, kFirstFree = 4;

// Fixed notation, because PDF numbers have no exponent form. Trailing zeros go only while a point
// is left: 595.440 becomes 595.44, and 600.000 becomes 600, not 6.
QByteArray num(double v) {
    QByteArray s = QByteArray::number(v, 'f', 3);
    while (s.contains('.') && (s.endsWith('0') || s.endsWith('.'))) s.chop(1);
    return s;
}

QByteArray ref(int object) {
    return QByteArray::number(object) + " 0 R";
}

// Deflates in one call: libdeflate is several times faster than zlib's streaming interface.
QByteArray deflate(const uchar* data, size_t total) {
    const std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
        libdeflate_alloc_compressor(6), libdeflate_free_compressor);
    if (!compressor) throw ConversionError(QStringLiteral("Not enough memory to compress a page"));
    // Room for the worst case, so the result fits whatever the data.
    QByteArray out(qsizetype(libdeflate_zlib_compress_bound(compressor.get(), total)),
                   Qt::Uninitialized);
    const size_t size =
        libdeflate_zlib_compress(compressor.get(), data, total, out.data(), size_t(out.size()));
    if (size == 0) throw ConversionError(QStringLiteral("Cannot compress a page"));
    out.resize(qsizetype(size));
    // The worst-case buffer can be about as large as the raw page; its spare room is given back
    // before the page is written.
    out.squeeze();
    return out;
}

// The image rows without their padding (the packed copy costs one more image in memory only
// when the rows are padded).
QByteArray deflateRows(const QImage& image) {
    // Rounds up to whole bytes: a 1-bit row of 10 pixels needs (10 + 7) / 8 = 2 bytes, while
    // QImage aligns rows to 4, so it takes the copying path. A row of 32 pixels fills its 4 bytes
    // and is compressed in place.
    const size_t rowBytes = (size_t(image.width()) * size_t(image.depth()) + 7) / 8;
    const size_t total = rowBytes * size_t(image.height());
    if (size_t(image.bytesPerLine()) == rowBytes) return deflate(image.constBits(), total);
    QByteArray packed(qsizetype(total), Qt::Uninitialized);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(packed.data() + size_t(y) * rowBytes, image.constScanLine(y), rowBytes);
    return deflate(reinterpret_cast<const uchar*>(packed.constData()), total);
}

// CRC-32 of the image rows without their padding, as deflateRows stores them.
quint32 rowsChecksum(const QImage& image) {
    const size_t rowBytes = (size_t(image.width()) * size_t(image.depth()) + 7) / 8;
    if (size_t(image.bytesPerLine()) == rowBytes)
        return checksum(reinterpret_cast<const char*>(image.constBits()),
                        rowBytes * size_t(image.height()));
    // The rows run through one continued checksum, so padded images need no packed copy here.
    quint32 crc = 0;
    for (int y = 0; y < image.height(); ++y)
        crc = checksum(crc, reinterpret_cast<const char*>(image.constScanLine(y)), rowBytes);
    return crc;
}

QByteArray jpegBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(92);
    if (!writer.write(image))
        throw ConversionError(
            QStringLiteral("Cannot encode a page as JPEG: %1").arg(writer.errorString()));
    return bytes;
}

// Gives the entries without brackets, filter or length: callers append /Filter and, where needed,
// /Decode, and writeStreamObject closes the dictionary.
QByteArray imageBase(int width, int height, const QByteArray& colourSpace, int bits) {
    return "/Type /XObject /Subtype /Image /Width " + QByteArray::number(width) + " /Height " +
           QByteArray::number(height) + " /ColorSpace " + colourSpace + " /BitsPerComponent " +
           QByteArray::number(bits);
}

}  // namespace

PdfImageWriter::PdfImageWriter(const QString& path, const QDateTime& created)
    : path_(path), created_(created), file_(path) {
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) fail();
    // Fills slots 0 to 3, so the first beginObject() hands out number 4.
    offsets_.resize(kFirstFree);
    // The bytes above 127 in the second line mark the file as binary for programs that would
    // otherwise treat it as text.
    write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
}

void PdfImageWriter::addPage(const SourcePage& page, int rotate,
                             const QList<RecognisedWord>& words) {
    // Leaves one of three formats, 1-bit, 8-bit grey or 24-bit RGB; the bit depth and component
    // count below rely on that.
    const QImage image = toWriterFormat(page.image, 0);
    const bool mono = image.format() == QImage::Format_Mono;
    const bool grey = image.format() == QImage::Format_Grayscale8;
    // This may write a profile object, so it has to run before the image's own object is begun:
    // objects cannot be nested.
    const QByteArray space =
        mono ? QByteArray("/DeviceGray") : colourSpace(page.iccProfile, grey ? 1 : 3);
    ImageObject object{imageBase(image.width(), image.height(), space, mono ? 1 : 8),
                       {},
                       image.width(),
                       image.height(),
                       page.dpiX,
                       page.dpiY};
    // In DeviceGray 0 is black. When the colour table shows 0 as white, the bits stay as they are
    // and the reader swaps the two values.
    if (mono && !monoZeroIsBlack(image)) object.dictionary += " /Decode [1 0]";
    WrittenPage meant{WrittenPage::Check::Decodes, image.width(), image.height(), 0};
    // JPEG has no 1-bit form, so a page that is now black and white is stored losslessly even if
    // it came from JPEG data.
    if (page.lossy && !mono) {
        object.dictionary += " /Filter /DCTDecode";
        object.data = jpegBytes(image);
        // Lossy coding changes the pixels, so the checksum covers the JPEG bytes; the lossless
        // branch can use the pixels themselves.
        meant.crc = checksum(object.data);
    } else {
        object.dictionary += " /Filter /FlateDecode";
        object.data = deflateRows(image);
        meant.check = WrittenPage::Check::Pixels;
        meant.crc = rowsChecksum(image);
    }
    writePage(object, rotate, words);
    written_.append(meant);
}

void PdfImageWriter::addPage(const EncodedImage& image, int rotate,
                             const QList<RecognisedWord>& words) {
    const bool fax = image.codec == EncodedImage::Codec::CcittG4;
    const QByteArray space =
        fax ? QByteArray("/DeviceGray") : colourSpace(image.iccProfile, image.components);
    ImageObject object{imageBase(image.width, image.height, space, fax ? 1 : 8),
                       image.data,
                       image.width,
                       image.height,
                       image.dpiX,
                       image.dpiY};
    // /Columns and /Rows repeat the image size because the G4 data does not carry it; with a wrong
    // row width every line would decode shifted.
    if (fax)
        object.dictionary += " /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns " +
                             QByteArray::number(image.width) + " /Rows " +
                             QByteArray::number(image.height) + " /BlackIs1 false >>";
    else
        object.dictionary += " /Filter /DCTDecode";
    // Acts on the decoded values, so the stored data stays untouched.
    if (image.invert) object.dictionary += " /Decode [1 0]";
    writePage(object, rotate, words);
    // G4 data was taken over only after its rows were checked: the file must hold it
    // unchanged. JPEG data taken over must be held unchanged too, and decode.
    written_.append({fax ? WrittenPage::Check::StoredBytes : WrittenPage::Check::Decodes,
                     image.width, image.height, checksum(image.data)});
}

QByteArray PdfImageWriter::colourSpace(const QByteArray& iccProfile, int components) {
    const QByteArray device = components == 3 ? "/DeviceRGB" : "/DeviceGray";
    // A grey page with an RGB profile has 1 component against 3 and falls back to /DeviceGray.
    if (iccComponents(iccProfile) != components) return device;
    // Only the latest profile is remembered: pages with profiles A, A, B, A write three profile
    // objects.
    if (iccProfile != lastProfile_) {
        const QByteArray data = deflate(reinterpret_cast<const uchar*>(iccProfile.constData()),
                                        size_t(iccProfile.size()));
        lastProfileObject_ = beginObject();
        writeStreamObject("/N " + QByteArray::number(components) + " /Alternate " + device +
                              " /Filter /FlateDecode",
                          data);
        lastProfile_ = iccProfile;
    }
    return "[/ICCBased " + ref(lastProfileObject_) + "]";
}

void PdfImageWriter::writePage(const ImageObject& image, int rotate,
                               const QList<RecognisedWord>& words) {
    // Pixels to points, 72 to the inch: 1654 pixels at 200 dpi give 595.44. The resolution must be
    // above zero here, so a page with none stored needs a default first.
    const double width = image.width * 72.0 / image.dpiX;
    const double height = image.height * 72.0 / image.dpiY;
    const int imageObject = beginObject();
    writeStreamObject(image.dictionary, image.data);
    QByteArray resources = "/XObject << /Im0 " + ref(imageObject) + " >>";
    // An image is drawn into a square of side 1, which cm stretches to the page. q and Q confine
    // that scaling to the picture; the text after it is placed in plain points.
    QByteArray content = "q " + num(width) + " 0 0 " + num(height) + " 0 0 cm /Im0 Do Q\n";
    if (!words.isEmpty()) {
        resources += " /Font << /F0 " + ref(textFont()) + " >>";
        const double kx = 72.0 / image.dpiX, ky = 72.0 / image.dpiY;
        // Pixels count down from the top, PDF points up from the bottom. At 200 dpi on a page
        // 842.04 points high, pixel (100, 200) lands at (36, 770.04).
        content += textLayerContent(words, QByteArrayLiteral("/F0"), [&](QPointF p) {
            return QPointF(p.x() * kx, height - p.y() * ky);
        });
    }
    const int contentObject = beginObject();
    writeStreamObject({}, content);
    pages_.append(beginObject());
    // The size is that of the stored pixels, before the turn; /Rotate turns picture and words
    // together.
    write("<< /Type /Page /Parent " + ref(kPages) + " /MediaBox [0 0 " + num(width) + ' ' +
          num(height) + "] /Rotate " + QByteArray::number(rotate) + " /Resources << " + resources +
          " >> /Contents " + ref(contentObject) + " >>\nendobj\n");
}

int PdfImageWriter::textFont() {
    // 0 can stand for "not written yet" because no object gets that number.
    if (textFont_ != 0) return textFont_;
    const QByteArray program = invisible_font::trueTypeProgram();
    const int file = beginObject();
    // The font program is stored uncompressed, so /Length1 equals the stream's own length.
    writeStreamObject("/Length1 " + QByteArray::number(program.size()), program);
    const int descriptor = beginObject();
    write("<< /Type /FontDescriptor /FontName /VpubTextLayer /Flags 5 /FontBBox [0 -200 " +
          QByteArray::number(invisible_font::kAdvance) +
          " 800] /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 "
          "/FontFile2 " +
          ref(file) + " >>\nendobj\n");
    const QByteArray map = invisible_font::cidToGidMap();
    const int gids = beginObject();
    writeStreamObject("/Filter /FlateDecode",
                      deflate(reinterpret_cast<const uchar*>(map.constData()), size_t(map.size())));
    const int cid = beginObject();
    write(
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /VpubTextLayer /CIDSystemInfo "
        "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
        ref(descriptor) + " /DW " + QByteArray::number(invisible_font::kAdvance) +
        " /CIDToGIDMap " + ref(gids) + " >>\nendobj\n");
    // Maps the character codes back to Unicode, so that the invisible words can be searched and
    // copied.
    const QByteArray cmap = invisible_font::toUnicodeCMap();
    const int unicode = beginObject();
    writeStreamObject(
        "/Filter /FlateDecode",
        deflate(reinterpret_cast<const uchar*>(cmap.constData()), size_t(cmap.size())));
    textFont_ = beginObject();
    write(
        "<< /Type /Font /Subtype /Type0 /BaseFont /VpubTextLayer /Encoding /Identity-H "
        "/DescendantFonts [" +
        ref(cid) + "] /ToUnicode " + ref(unicode) + " >>\nendobj\n");
    return textFont_;
}

int PdfImageWriter::beginObject() {
    // The position is taken before the header is written, as the table must point at the object's
    // number. The caller has to finish the object with endobj before beginning another.
    offsets_.append(file_.pos());
    const int number = int(offsets_.size() - 1);
    write(QByteArray::number(number) + " 0 obj\n");
    return number;
}

void PdfImageWriter::writeStreamObject(const QByteArray& dictionary, const QByteArray& data) {
    // /Length counts the data alone, not the line break before endstream.
    write("<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n");
    write(data);
    write("\nendstream\nendobj\n");
}

void PdfImageWriter::finish() {
    QByteArray kids;
    for (int page : pages_) kids += ref(page) + ' ';
    // The reserved slots get their real offsets only now, since the page list is complete only
    // after the last page.
    offsets_[kPages] = file_.pos();
    write("2 0 obj\n<< /Type /Pages /Kids [" + kids + "] /Count " +
          QByteArray::number(pages_.size()) + " >>\nendobj\n");
    offsets_[kCatalog] = file_.pos();
    write("1 0 obj\n<< /Type /Catalog /Pages " + ref(kPages) + " >>\nendobj\n");
    offsets_[kInfo] = file_.pos();
    const QByteArray created = created_.toString(QStringLiteral("yyyyMMddhhmmss")).toLatin1();
    write("3 0 obj\n<< /Producer (zuzavizar) /CreationDate (D:" + created + ") >>\nendobj\n");
    // Taken before the table goes out, because startxref must give the position of the word xref.
    const qint64 xref = file_.pos();
    QByteArray table = "xref\n0 " + QByteArray::number(offsets_.size()) + "\n0000000000 65535 f \n";
    // Readers find an entry by its number times 20 bytes, so the zero padding and the space before
    // the line break must stay. Slot 0 is the fixed free entry above.
    for (qsizetype i = 1; i < offsets_.size(); ++i)
        table += QByteArray::number(offsets_[i]).rightJustified(10, '0') + " 00000 n \n";
    write(table + "trailer\n<< /Size " + QByteArray::number(offsets_.size()) + " /Root " +
          ref(kCatalog) + " /Info " + ref(kInfo) + " >>\nstartxref\n" + QByteArray::number(xref) +
          "\n%%EOF\n");
    // QFile buffers its writes, so a full disk may show only here; close() returns no result to
    // test.
    if (!file_.flush()) fail();
    file_.close();
}

void PdfImageWriter::write(const QByteArray& bytes) {
    // A short write counts as a failure too, since later offsets would no longer match the file.
    if (file_.write(bytes) != bytes.size()) fail();
}

void PdfImageWriter::fail() const {
    throw ConversionError(
        QStringLiteral("Cannot write output file %1: %2").arg(path_, file_.errorString()));
}

}  // namespace vpub::converter
