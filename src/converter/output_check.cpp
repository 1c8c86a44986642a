/*
 * Reads a finished PDF or JPEG back from disk and throws ConversionError when it does not hold
 * what the writer recorded. For a PDF it maps the file, finds objects through the cross-reference
 * table, and follows the catalog, the page tree and a page's /Im0 to the image, whose stored or
 * decoded bytes must give the CRC-32 of the WrittenPage at the same position. The parsing leans on
 * the exact spacing and line breaks of the converter's own PDF writer, so the two must change
 * together. Image problems travel up as text, empty for a good image, and become exceptions in the
 * two check functions.
 */
#include "converter/output_check.h"

#include <libdeflate.h>

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSize>
#include <memory>
#include <optional>

#include "converter/conversion_error.h"
#include "filecheck/ccitt.h"
#include "filecheck/jpeg_check.h"

namespace vpub::converter {

// Start with 0 and pass each result back in: the CRC of "ab" equals the CRC of "b" continued from
// that of "a".
quint32 checksum(quint32 crc, const char* data, size_t size) {
    return quint32(libdeflate_crc32(crc, data, size));
}

quint32 checksum(const char* data, size_t size) {
    return checksum(0, data, size);
}

QString unreadable(const QString& problem) {
    return QStringLiteral("Exported file is unreadable: ") + problem;
}

QString unreadablePage(int page, const QString& problem) {
    return unreadable(QStringLiteral("page %1: %2").arg(page).arg(problem));
}

namespace {

// Gives the first capture group of the first match, or nothing when there is no match or the
// digits overflow 64 bits. Patterns carry the space after a key on purpose: "/Length (\d+)" passes
// over "/Length1 99".
std::optional<qint64> number(QByteArrayView text, const char* pattern) {
    // Compiled expressions are kept per thread, so no lock is needed. A new entry has an empty
    // pattern, which marks it as not yet set.
    static thread_local QHash<QByteArray, QRegularExpression> cache;
    QRegularExpression& re = cache[QByteArray(pattern)];
    if (re.pattern().isEmpty()) re.setPattern(QString::fromLatin1(pattern));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(text));
    if (!m.hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 value = m.captured(1).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// The file as the converter's PDF writer lays it out: a cross-reference table at the end, one
// dictionary per object, image data as streams of the stated length. Anything else is damage.
class WrittenPdf {
public:
    // An empty file is not mapped and fails here as unreadable. The views that dictionary() and
    // stream() return point into the mapping, so they must not outlive this object.
    explicit WrittenPdf(const QString& path) : file_(path) {
        if (!file_.open(QIODevice::ReadOnly))
            throw ConversionError(unreadable(file_.errorString()));
        const qint64 size = file_.size();
        const uchar* map = size > 0 ? file_.map(0, size) : nullptr;
        if (!map) throw ConversionError(unreadable(QStringLiteral("it cannot be read")));
        bytes_ = QByteArrayView(reinterpret_cast<const char*>(map), size);
        readCrossReferences();
    }

    // The kids of the page tree, by object number.
    QList<int> pages() const {
        const QByteArrayView catalog = dictionary(root_);
        const QByteArrayView tree = dictionary(reference(catalog, "/Pages (\\d+) 0 R"));
        static const QRegularExpression kids(QStringLiteral("/Kids \\[([^\\]]*)\\]"));
        const QRegularExpressionMatch m = kids.match(QString::fromLatin1(tree));
        if (!m.hasMatch()) throw ConversionError(unreadable(QStringLiteral("it has no page list")));
        QList<int> out;
        static const QRegularExpression refs(QStringLiteral("(\\d+) 0 R"));
        for (auto it = refs.globalMatch(m.captured(1)); it.hasNext();)
            out.append(it.next().captured(1).toInt());
        // The kids are taken as the pages themselves, without descending further, so /Count must
        // equal their number. A missing /Count becomes -1, which no list size equals.
        if (number(tree, "/Count (\\d+)").value_or(-1) != out.size())
            throw ConversionError(unreadable(QStringLiteral("its page count is damaged")));
        return out;
    }

    // Returns the bytes from the object's "<<" to the matching ">>". Nested dictionaries raise the
    // depth: "<< /A << /B 1 >> >>" counts 1, 2, 1, 0 and ends at the last pair.
    QByteArrayView dictionary(int object) const {
        const qint64 start = objectStart(object);
        qint64 depth = 0;
        for (qint64 at = start; at + 1 < bytes_.size(); ++at) {
            if (bytes_[at] == '<' && bytes_[at + 1] == '<') {
                ++depth;
                ++at;
            } else if (bytes_[at] == '>' && bytes_[at + 1] == '>') {
                // Stepping over the second character keeps ">>>>" two closing pairs; otherwise its
                // middle would count as a third.
                ++at;
                if (--depth == 0) return bytes_.sliced(start, at + 1 - start);
            }
        }
        throw ConversionError(unreadable(QStringLiteral("object %1 is cut short").arg(object)));
    }

    // The stream data of an object, exactly /Length bytes between "stream" and "endstream".
    QByteArrayView stream(int object) const {
        const QByteArrayView dict = dictionary(object);
        const qint64 length = number(dict, "/Length (\\d+)").value_or(-1);
        // With a dictionary ending at offset 200 and a /Length of 50, the data runs from 208 to
        // 257 and "\nendstream" must start at 258. The size test comes before the slices because
        // sliced() needs a range inside the view.
        const qint64 start = (dict.data() - bytes_.data()) + dict.size() + 8;  // ">>\nstream\n"
        if (length < 0 || start + length + 10 > bytes_.size() ||
            bytes_.sliced(start - 8, 8) != QByteArrayView("\nstream\n") ||
            bytes_.sliced(start + length, 10) != QByteArrayView("\nendstream"))
            throw ConversionError(
                unreadable(QStringLiteral("the data of object %1 is damaged").arg(object)));
        return bytes_.sliced(start, length);
    }

    // Throws when the pattern finds nothing, so callers need no test of their own; whether the
    // object exists is settled later by objectStart().
    int reference(QByteArrayView dict, const char* pattern) const {
        const std::optional<qint64> object = number(dict, pattern);
        if (!object) throw ConversionError(unreadable(QStringLiteral("a reference is missing")));
        return int(*object);
    }

private:
    void readCrossReferences() {
        // Searched from the end, as image data could hold the same word by chance.
        const qint64 tail = bytes_.lastIndexOf(QByteArrayView("startxref"));
        const std::optional<qint64> xref =
            tail < 0 ? std::nullopt : number(bytes_.sliced(tail), "startxref\\s+(\\d+)");
        if (!xref || *xref >= bytes_.size() || !bytes_.sliced(*xref).startsWith("xref\n0 "))
            throw ConversionError(
                unreadable(QStringLiteral("its cross-reference table is missing")));
        const QByteArrayView table = bytes_.sliced(*xref);
        const qint64 count = number(table, "^xref\\n0 (\\d+)").value_or(0);
        // The search starts behind "xref\n". For "xref\n0 12\n" the line break is at 9 and the
        // entries begin at 10; each takes 20 bytes, so object 3 is read at 70 and the trailer
        // begins at 250.
        const qint64 first = table.indexOf('\n', 5) + 1;
        if (count < 1 || first + count * 20 > table.size())
            throw ConversionError(
                unreadable(QStringLiteral("its cross-reference table is damaged")));
        offsets_.resize(count);
        // Entry 0 heads the list of free objects and is skipped. An offset that does not parse
        // becomes 0, which objectStart() rejects.
        for (qint64 i = 1; i < count; ++i)
            offsets_[i] = table.sliced(first + i * 20, 10).toByteArray().toLongLong();
        const QByteArrayView trailer = table.sliced(first + count * 20);
        // A missing /Root leaves 0, which is no valid object, so pages() then throws.
        root_ = int(number(trailer, "^trailer\\n<<[^>]*/Root (\\d+) 0 R").value_or(0));
    }

    // Returns the offset of the object's "<<". Matching the whole head proves that the table
    // points at this very object: for object 7 at 1000 the head "7 0 obj\n<<" is 10 bytes long and
    // the result is 1008.
    qint64 objectStart(int object) const {
        if (object <= 0 || object >= offsets_.size())
            throw ConversionError(unreadable(QStringLiteral("object %1 is missing").arg(object)));
        const qint64 at = offsets_[object];
        const QByteArray head = QByteArray::number(object) + " 0 obj\n<<";
        if (at <= 0 || at + head.size() > bytes_.size() || !bytes_.sliced(at).startsWith(head))
            throw ConversionError(
                unreadable(QStringLiteral("object %1 is not where the table says").arg(object)));
        return at + head.size() - 2;
    }

    QFile file_;
    QByteArrayView bytes_;
    // Indexed by object number.
    QList<qint64> offsets_;
    int root_ = 0;
};

// The number of colour components of an image's colour space.
int components(const WrittenPdf& pdf, QByteArrayView image) {
    // Any colour space other than the two device ones must be an ICC profile, whose /N gives the
    // count; without an /ICCBased reference the check throws.
    if (image.contains("/ColorSpace /DeviceRGB")) return 3;
    if (image.contains("/ColorSpace /DeviceGray")) return 1;
    return int(number(pdf.dictionary(pdf.reference(image, "/ICCBased (\\d+) 0 R")), "/N (\\d+)")
                   .value_or(0));
}

// Inflates exactly `size` bytes; libdeflate checks the zlib checksum.
std::optional<QByteArray> inflateExactly(QByteArrayView data, qsizetype size) {
    const std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> d(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    QByteArray out(size, Qt::Uninitialized);
    if (!d || out.size() != size)
        throw ConversionError(unreadable(QStringLiteral("not enough memory")));
    // With no pointer for the actual size, libdeflate reports success only when the output fills
    // the buffer exactly, so both too few and too many bytes count as damage. Lack of memory
    // throws instead, as it says nothing about the data.
    if (libdeflate_zlib_decompress(d.get(), data.data(), size_t(data.size()), out.data(),
                                   size_t(size), nullptr) != LIBDEFLATE_SUCCESS)
        return std::nullopt;
    return out;
}

// Why the JPEG data is not what was written or does not decode to the page's size, or "".
QString jpegProblem(QByteArrayView data, const WrittenPage& meant) {
    // The bytes are compared first, so a decoding problem found afterwards was already in the data
    // when it was written.
    if (checksum(data.data(), size_t(data.size())) != meant.crc)
        return QStringLiteral("the JPEG data is not the data that was written");
    return fnJpegProblem(data, QSize(meant.width, meant.height));
}

// Why the page's image does not hold what was written, or "".
QString imageProblem(const WrittenPdf& pdf, int object, const WrittenPage& meant) {
    const QByteArrayView dict = pdf.dictionary(object);
    const QByteArrayView data = pdf.stream(object);
    const int width = int(number(dict, "/Width (\\d+)").value_or(0));
    const int height = int(number(dict, "/Height (\\d+)").value_or(0));
    // Settled before any decoding, because the buffer sizes below are computed from these two
    // numbers.
    if (width != meant.width || height != meant.height)
        return QStringLiteral("the image is %1 x %2 pixels instead of %3 x %4")
            .arg(width)
            .arg(height)
            .arg(meant.width)
            .arg(meant.height);
    // Returns before the filter is looked at: this data is compared as stored and not decoded.
    if (meant.check == WrittenPage::Check::StoredBytes)
        return checksum(data.data(), size_t(data.size())) == meant.crc
                   ? QString()
                   : QStringLiteral("the image data is not the data that was written");
    if (dict.contains("/Filter /FlateDecode")) {
        const qint64 bits = number(dict, "/BitsPerComponent (\\d+)").value_or(0);
        // Each row is rounded up to whole bytes: 10 pixels of 1-bit gray take (10 + 7) / 8 = 2
        // bytes, 10 pixels of 8-bit RGB take (240 + 7) / 8 = 30.
        const qsizetype rowBytes = qsizetype((width * components(pdf, dict) * bits + 7) / 8);
        const std::optional<QByteArray> rows = inflateExactly(data, rowBytes * height);
        if (!rows) return QStringLiteral("the image data is damaged (Flate)");
        return checksum(*rows) == meant.crc
                   ? QString()
                   : QStringLiteral("the image decodes to other pixels than were written");
    }
    if (dict.contains("/Filter /CCITTFaxDecode")) {
        const G4Rows rows = decodeG4(data.toByteArray(), width, height);
        if (!rows.ok()) return QStringLiteral("CCITT data, ") + rows.problem;
        return checksum(rows.rows) == meant.crc
                   ? QString()
                   : QStringLiteral("the image decodes to other pixels than were written");
    }
    // Whatever check was asked for other than StoredBytes, `crc` is taken here as that of the
    // stored JPEG bytes, not of decoded rows.
    if (dict.contains("/Filter /DCTDecode")) {
        const QString problem = jpegProblem(data, meant);
        return problem.isEmpty() ? QString() : QStringLiteral("the JPEG data: ") + problem;
    }
    return QStringLiteral("the image has no known filter");
}

}  // namespace

// The counts are compared first, which keeps pages[i] in range below. The first bad page ends the
// check, and its number in the message counts from 1.
void checkImagePdf(const QString& path, const QList<WrittenPage>& pages) {
    const WrittenPdf pdf(path);
    const QList<int> kids = pdf.pages();
    if (kids.size() != pages.size())
        throw ConversionError(unreadable(
            QStringLiteral("it has %1 pages instead of %2").arg(kids.size()).arg(pages.size())));
    for (qsizetype i = 0; i < kids.size(); ++i) {
        const int image = pdf.reference(pdf.dictionary(kids[i]), "/Im0 (\\d+) 0 R");
        const QString problem = imageProblem(pdf, image, pages[i]);
        if (!problem.isEmpty()) throw ConversionError(unreadablePage(int(i) + 1, problem));
    }
}

// Does not look at `page.check`: the bytes are compared and the image decoded in every case. A
// JPEG holds one image, so the message names page 1.
void checkJpeg(const QString& path, const WrittenPage& page) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw ConversionError(unreadable(file.errorString()));
    const qint64 size = file.size();
    const uchar* map = size > 0 ? file.map(0, size) : nullptr;
    if (!map) throw ConversionError(unreadable(QStringLiteral("it cannot be read")));
    const QString problem =
        jpegProblem(QByteArrayView(reinterpret_cast<const char*>(map), size), page);
    if (!problem.isEmpty()) throw ConversionError(unreadablePage(1, problem));
}

}  // namespace vpub::converter
