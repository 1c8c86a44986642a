/*
 * Decides which formats a conversion reads and writes. For the input, the start of the file is
 * read first, even when the job names an extension, so a missing or empty file is reported ahead
 * of any format problem. The job's extension then wins over the file's signature, and the
 * extension in the file name only selects the error message when no signature matches. The output
 * format is chosen by extension alone, without opening a file.
 */
#include "converter/formats.h"

#include <QFile>
#include <QFileInfo>
#include <optional>

#include "converter/conversion_error.h"

namespace vpub::converter {

namespace {

// Brings an extension to the form the comparisons use: "tif" and " .Tif" both become ".TIF". Empty
// text would become ".", so callers test for it first.
QString withDot(const QString& ext) {
    const QString e = ext.trimmed().toUpper();
    return e.startsWith(QLatin1Char('.')) ? e : QLatin1Char('.') + e;
}

// Looks up only upper-case names with their dot, as withDot and upperExtension return them.
std::optional<InputFormat> inputFromExtension(const QString& ext) {
    static const QMap<QString, InputFormat> table = {
        {QStringLiteral(".TIF"), InputFormat::Tiff},
        {QStringLiteral(".TIFF"), InputFormat::Tiff},
        {QStringLiteral(".PNG"), InputFormat::Png},
        {QStringLiteral(".JPG"), InputFormat::Jpeg},
        {QStringLiteral(".JPEG"), InputFormat::Jpeg},
        {QStringLiteral(".JPE"), InputFormat::Jpeg},
        {QStringLiteral(".BMP"), InputFormat::Bmp},
        {QStringLiteral(".DIB"), InputFormat::Bmp},
        {QStringLiteral(".GIF"), InputFormat::Gif},
        {QStringLiteral(".PDF"), InputFormat::Pdf},
        {QStringLiteral(".PS"), InputFormat::PostScript},
        {QStringLiteral(".EPS"), InputFormat::PostScript},
        {QStringLiteral(".EPSF"), InputFormat::PostScript},
        {QStringLiteral(".AI"), InputFormat::PostScript}};
    const auto it = table.constFind(ext);
    if (it == table.constEnd()) return std::nullopt;
    return *it;
}

std::optional<InputFormat> inputFromContent(const QByteArray& head) {
    // Classic TIFF and BigTIFF (42 and 43 in either byte order).
    if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4)) ||
        head.startsWith(QByteArray("II+\0", 4)) || head.startsWith(QByteArray("MM\0+", 4)))
        return InputFormat::Tiff;
    if (head.startsWith("\x89PNG\r\n\x1a\n")) return InputFormat::Png;
    if (head.startsWith("\xFF\xD8\xFF")) return InputFormat::Jpeg;
    if (head.startsWith("BM")) return InputFormat::Bmp;
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a")) return InputFormat::Gif;
    // The second signature opens an EPS file with a binary header, where "%!" comes later. Both
    // tests stand before the PDF search, so PostScript that mentions "%PDF-" near its start is
    // still taken as PostScript.
    if (head.startsWith("%!") || head.startsWith("\xC5\xD0\xD3\xC6"))
        return InputFormat::PostScript;
    if (head.contains("%PDF-")) return InputFormat::Pdf;  // may follow a few bytes of junk
    return std::nullopt;
}

QByteArray readHead(const QString& path) {
    QFileInfo info(path);
    if (!info.exists())
        throw ConversionError(QStringLiteral("Cannot read input file %1: no such file").arg(path));
    if (!info.isFile())
        throw ConversionError(QStringLiteral("Cannot read input file %1: not a file").arg(path));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ConversionError(
            QStringLiteral("Cannot read input file %1: %2").arg(path, f.errorString()));
    // This is also how far into the file "%PDF-" may stand and still be found.
    const QByteArray head = f.read(1024);
    if (head.isEmpty())
        throw ConversionError(
            QStringLiteral("Cannot read input file %1: the file is empty").arg(path));
    return head;
}

QString unsupportedInput(const QString& ext) {
    return ext.isEmpty() ? QStringLiteral("Unsupported input format (no extension)")
                         : QStringLiteral("Unsupported input format ") + ext;
}

}  // namespace

QString upperExtension(const QString& path) {
    // suffix() is the text after the last dot, so "a.tar.gz" gives ".GZ".
    const QString suffix = QFileInfo(path).suffix();
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix.toUpper();
}

InputFormat detectInputFormat(const Job& job) {
    const QByteArray head = readHead(job.fileIn);
    if (!job.extIn.isEmpty()) {
        // A named extension is final: "pdf" for a file that holds a TIFF returns Pdf, and an
        // unsupported one throws without a look at the content.
        const auto forced = inputFromExtension(withDot(job.extIn));
        if (!forced) throw ConversionError(unsupportedInput(withDot(job.extIn)));
        return *forced;
    }
    if (const auto byContent = inputFromContent(head)) return *byContent;
    const QString ext = upperExtension(job.fileIn);
    // A text file called a.tif ends here as "not a valid TIF file"; a.xyz falls through to the
    // unsupported format message.
    if (inputFromExtension(ext))
        throw ConversionError(QStringLiteral("Cannot read input file %1: not a valid %2 file")
                                  .arg(job.fileIn, ext.mid(1)));
    throw ConversionError(unsupportedInput(ext));
}

OutputFormat detectOutputFormat(const Job& job) {
    // The job's extension overrides the file name: "jpg" with out.pdf writes a JPEG.
    const QString ext = job.extOut.isEmpty() ? upperExtension(job.fileOut) : withDot(job.extOut);
    if (ext == QLatin1String(".PDF")) return OutputFormat::Pdf;
    if (ext == QLatin1String(".TIF") || ext == QLatin1String(".TIFF")) return OutputFormat::Tiff;
    if (ext == QLatin1String(".JPG") || ext == QLatin1String(".JPEG") ||
        ext == QLatin1String(".JPE"))
        return OutputFormat::Jpeg;
    throw ConversionError(ext.isEmpty() ? QStringLiteral("Unsupported output format (no extension)")
                                        : QStringLiteral("Unsupported output format ") + ext);
}

}  // namespace vpub::converter
