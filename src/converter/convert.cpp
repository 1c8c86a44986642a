#include "converter/convert.h"

#include <sys/stat.h>

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <cmath>
#include <filesystem>
#include <functional>

#include "converter/conversion_error.h"
#include "converter/formats.h"
#include "converter/ghostscript.h"
#include "converter/icc.h"
#include "converter/output_check.h"
#include "converter/pdf_writer.h"
#include "converter/readers.h"
#include "converter/text_layer.h"
#include "converter/tiff_io.h"
#include "platform/files.h"

namespace vpub::converter {

namespace {

// encodeName gives the bytes Qt itself uses for a file name, so std::filesystem and QFile reach
// the same file.
std::filesystem::path fsPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// A temporary file beside the output that becomes the output on commit.
class StagedOutput {
public:
    explicit StagedOutput(const QString& finalPath) : final_(finalPath) {
        const QFileInfo info(finalPath);
        if (info.isDir())
            throw ConversionError(
                QStringLiteral("Cannot write output file %1: it is a folder").arg(finalPath));
        if (!QDir().mkpath(info.absolutePath()))
            throw ConversionError(
                QStringLiteral("Cannot create output folder %1").arg(info.absolutePath()));
        // What killed conversions left in this folder goes first.
        removeOrphanedPartialFiles(info.absolutePath(), QStringLiteral("zuzavizar"));
        // The file lies in the output's own folder so that commit() can rename it within one file
        // system instead of copying.
        QTemporaryFile file(QDir(info.absolutePath())
                                .filePath(partialFilePrefix(QStringLiteral("zuzavizar")) +
                                          QStringLiteral("XXXXXX.part")));
        // Otherwise `file` would delete the temporary file at the end of this constructor. From
        // here on the removal is the job of ~StagedOutput.
        file.setAutoRemove(false);
        if (!file.open())
            throw ConversionError(QStringLiteral("Cannot write output file %1: %2")
                                      .arg(finalPath, file.errorString()));
        temp_ = file.fileName();
    }
    // Runs on every way out, exceptions included; without a successful commit the partial file
    // goes.
    ~StagedOutput() {
        if (!committed_) QFile::remove(temp_);
    }
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;

    const QString& path() const { return temp_; }

    void commit() {
        // The temporary file was created private; the output gets the usual permissions.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(QFile::encodeName(temp_).constData(), 0666 & ~mask);
        // The data reaches the disk before the name does: an output that replaces an older one
        // must never become an empty file after a power cut.
        if (const QString why = fnSyncFileData(temp_); !why.isEmpty())
            throw ConversionError(
                QStringLiteral("Cannot write output file %1: %2").arg(final_, why));
        std::error_code error;
        std::filesystem::rename(fsPath(temp_), fsPath(final_), error);
        if (error)
            throw ConversionError(QStringLiteral("Cannot write output file %1: %2")
                                      .arg(final_, QString::fromStdString(error.message())));
        committed_ = true;
    }

private:
    QString final_;
    QString temp_;
    bool committed_ = false;
};

// The tolerance is half a percent of `b`, which absorbs rounding in stored resolutions: against
// 300 dpi, 299 counts as equal and 298 does not.
bool differs(double a, double b) {
    return std::abs(a - b) > b * 0.005;
}

// True when the requested bits per pixel give the stored data's own kind (1-bit, grey, colour).
bool keepsDepth(const EncodedImage& image, int bitsPerPixel) {
    // 0 means that the job asks for no particular depth.
    if (bitsPerPixel == 0) return true;
    if (image.codec == EncodedImage::Codec::CcittG4) return bitsPerPixel == 1;
    // Three components stay as they are at 24 bits, for example; at 8 bits the page has to be
    // decoded and reduced instead.
    if (image.components == 3) return bitsPerPixel > 8;
    return bitsPerPixel > 1 && bitsPerPixel <= 8;
}

// Stored G4 or JPEG data goes into a PDF unchanged unless the pixels must change.
std::optional<EncodedImage> passThrough(PageSource& source, int index, const Job& job) {
    // std::nullopt from here sends the page through readyPage, which decodes it.
    std::optional<EncodedImage> image = source.encodedPage(index);
    if (!image || !keepsDepth(*image, job.bitsPerPixel)) return std::nullopt;
    // The negated test also catches NaN. One unusable axis resets both, and the comparison with
    // the job's resolution below then works on the default.
    if (!(image->dpiX >= kMinDpi && image->dpiY >= kMinDpi))
        image->dpiX = image->dpiY = kDefaultDpi;
    if (job.dpi > 0 && (differs(image->dpiX, job.dpi) || differs(image->dpiY, job.dpi)))
        return std::nullopt;  // resampled to [DPI=]
    return image;
}

// The page's own turn (a TIFF's orientation) and the job's rotation together.
int totalTurn(int turn, int rotation) {
    // Turns are in degrees: 270 from the page and 180 from the job make 450, which is 90.
    return (turn + rotation) % 360;
}

// Raster outputs get the turn in their pixels; a PDF page is shown turned.
SourcePage readyPage(SourcePage read, bool appliesRotation, int index, const Job& job,
                     OutputFormat output) {
    SourcePage page = preparePage(std::move(read), job, output);
    if (output != OutputFormat::Pdf) {
        page = rotatedPage(page, totalTurn(page.turn, appliesRotation ? 0 : job.rotation));
        page.turn = 0;
    }
    if (page.image.isNull())
        throw ConversionError(
            QStringLiteral("Not enough memory for page %1 of %2").arg(index + 1).arg(job.fileIn));
    return page;
}

SourcePage readyPage(PageSource& source, int index, const Job& job, OutputFormat output) {
    return readyPage(source.page(index), source.appliesRotation(), index, job, output);
}

// The words of a page as it was read (at its own resolution and depth, which read best),
// placed in the pixels of the page as it is written.
QList<RecognisedWord> pageWords(TextLayer& text, const SourcePage& read, QSize written, int index) {
    if (!text.wanted() || read.image.isNull()) return {};
    const double dpiX = read.dpiX >= kMinDpi ? read.dpiX : kDefaultDpi;
    const double dpiY = read.dpiY >= kMinDpi ? read.dpiY : kDefaultDpi;
    return scaledWords(text.words(read.image, dpiX, dpiY, index),
                       double(written.width()) / read.image.width(),
                       double(written.height()) / read.image.height());
}

// The check of a finished output: what it runs on the file, once the file is complete.
using OutputCheck = std::function<void()>;

OutputCheck writePdf(PageSource& source, const Job& job, const QString& path, TextLayer& text) {
    PdfImageWriter writer(path, job.created);
    const int rotate = source.appliesRotation() ? 0 : job.rotation;
    for (int i = 0; i < source.pageCount(); ++i) {
        if (const auto encoded = passThrough(source, i, job)) {
            // The stored data goes in as it is; the recogniser reads its decoded pixels.
            const QList<RecognisedWord> words =
                text.wanted()
                    ? pageWords(text, source.page(i), QSize(encoded->width, encoded->height), i)
                    : QList<RecognisedWord>();
            writer.addPage(*encoded, totalTurn(encoded->turn, rotate), words);
        } else {
            // The recogniser reads the page as it came: resampled or brought to another depth
            // it reads worse.
            SourcePage read = source.page(i);
            const SourcePage page = readyPage(text.wanted() ? read : std::move(read),
                                              source.appliesRotation(), i, job, OutputFormat::Pdf);
            writer.addPage(page, totalTurn(page.turn, rotate),
                           pageWords(text, read, page.image.size(), i));
        }
    }
    writer.finish();
    return [path, pages = writer.written()] { checkImagePdf(path, pages); };
}

OutputCheck writeTiff(PageSource& source, const Job& job, const QString& path) {
    TiffWriter writer(path);
    const int pages = source.pageCount();
    for (int i = 0; i < pages; ++i)
        writer.addPage(readyPage(source, i, job, OutputFormat::Tiff), i, pages);
    writer.close();
    return [path, written = writer.written()] { checkTiff(path, written); };
}

// A JPEG holds one picture: the first page.
OutputCheck writeJpeg(PageSource& source, const Job& job, const QString& path) {
    SourcePage page = readyPage(source, 0, job, OutputFormat::Jpeg);
    page.image.setDotsPerMeterX(int(std::lround(page.dpiX / 0.0254)));
    page.image.setDotsPerMeterY(int(std::lround(page.dpiY / 0.0254)));
    page.image.setColorSpace(QColorSpace());  // the file's own profile goes in below
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    if (!writer.write(page.image))
        throw ConversionError(
            QStringLiteral("Cannot write output file %1: %2").arg(path, writer.errorString()));
    if (iccComponents(page.iccProfile) == (page.image.isGrayscale() ? 1 : 3))
        bytes = withJpegIccProfile(bytes, page.iccProfile);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        throw ConversionError(
            QStringLiteral("Cannot write output file %1: %2").arg(path, file.errorString()));
    const WrittenPage written{WrittenPage::Check::Decodes, page.image.width(), page.image.height(),
                              checksum(bytes)};
    return [path, written] { checkJpeg(path, written); };
}

OutputCheck writeRaster(PageSource& source, const Job& job, OutputFormat output,
                        const QString& path, TextLayer& text) {
    if (source.pageCount() < 1)
        throw ConversionError(
            QStringLiteral("Cannot read input file %1: it has no pages").arg(job.fileIn));
    switch (output) {
        case OutputFormat::Pdf:
            return writePdf(source, job, path, text);
        case OutputFormat::Tiff:
            return writeTiff(source, job, path);
        case OutputFormat::Jpeg:
            return writeJpeg(source, job, path);
    }
    throw ConversionError(QStringLiteral("Unknown output format"));
}

// A PDF stays vector: copied as it is, or rewritten by Ghostscript with its pages turned.
// `source.pages` is what the input has: the PDF's own, or what a PostScript document says.
OutputCheck writeVectorPdf(const QString& pdf, const Job& job, const QString& path,
                           VectorSource source, TextLayer& text) {
    source.pdf = pdf;
    source.copied = job.rotation == 0;
    if (!source.copied) {
        rotatePdf(pdf, path, job.rotation);
    } else {
        std::error_code error;
        std::filesystem::copy_file(fsPath(pdf), fsPath(path),
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (error)
            throw ConversionError(QStringLiteral("Cannot write output file %1: %2")
                                      .arg(path, QString::fromStdString(error.message())));
    }
    // Pages that hold only a scan get their text layer; the others stay as they are. A copy
    // that got one no longer holds the input's bytes, and is read as a turned one is.
    if (text.addToPdf(path)) source.copied = false;
    return [path, source] { checkVectorPdf(path, source); };
}

// The extension decides first. Otherwise the first line, up to 256 bytes of it, is searched, as in
// "%!PS-Adobe-3.0 EPSF-3.0". A file that cannot be opened counts as not EPS.
bool isEps(const QString& path) {
    const QString ext = upperExtension(path);
    if (ext == QLatin1String(".EPS") || ext == QLatin1String(".EPSF")) return true;
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.readLine(256).contains("EPSF");
}

// Runs the check and adds its time to `spent`.
void runCheck(const OutputCheck& check, qint64& spent) {
    QElapsedTimer clock;
    clock.start();
    check();
    spent += clock.nsecsElapsed();
}

void convertDocument(const Job& job, InputFormat input, OutputFormat output, const QString& target,
                     qint64& checkNs, TextLayer& text) {
    const QString inputPath = QFileInfo(job.fileIn).absoluteFilePath();
    QString pdf = inputPath;
    QTemporaryDir work;
    std::optional<int> statedPages;
    if (input == InputFormat::PostScript) {
        if (!work.isValid())
            throw ConversionError(
                QStringLiteral("Cannot create a temporary folder: %1").arg(work.errorString()));
        pdf = work.filePath(QStringLiteral("input.pdf"));
        // A rotation from the view settings is the turn the document gets; without one, pages
        // drawn turned and not saying so are turned by their text.
        statedPages = postScriptToPdf(inputPath, pdf, isEps(inputPath), job.rotation == 0);
    }
    // The pages the output must have: a PostScript document's own when its comments can be
    // trusted (Ghostscript may lose pages of a program that fails part-way), else those
    // Ghostscript drew. The check runs while the intermediate PDF still exists.
    OutputCheck check;
    if (output == OutputFormat::Pdf) {
        const int pages = statedPages ? *statedPages : pdfPageCount(pdf, job.fileIn);
        check = writeVectorPdf(pdf, job, target,
                               VectorSource{{}, false, pages, input == InputFormat::Pdf}, text);
    } else {
        const std::unique_ptr<PageSource> source = openPdfSource(pdf, job.fileIn, job);
        const int drawn = source->pageCount();
        check = writeRaster(*source, job, output, target, text);
        // A TIFF holds every page that was drawn; a JPEG only the first.
        if (output == OutputFormat::Tiff && statedPages && drawn != *statedPages)
            check = [drawn, pages = *statedPages] {
                throw ConversionError(unreadable(
                    QStringLiteral("it has %1 pages instead of %2").arg(drawn).arg(pages)));
            };
    }
    runCheck(check, checkNs);
}

}  // namespace

ConversionReport convert(const Job& job) {
    QElapsedTimer clock;
    clock.start();
    ConversionReport times;
    TextLayer text(job);
    const InputFormat input = detectInputFormat(job);
    const OutputFormat output = detectOutputFormat(job);
    StagedOutput staged(job.fileOut);
    try {
        // The finished file is read back and checked before it takes the output's name.
        if (input == InputFormat::Pdf || input == InputFormat::PostScript)
            convertDocument(job, input, output, staged.path(), times.checkNs, text);
        else
            runCheck(writeRaster(*openRasterSource(QFileInfo(job.fileIn).absoluteFilePath(), input),
                                 job, output, staged.path(), text),
                     times.checkNs);
    } catch (const ConversionError& e) {
        // Name the output file, not its temporary stand-in.
        QString reason = e.reason();
        throw ConversionError(reason.replace(staged.path(), job.fileOut));
    }
    staged.commit();
    times.notes = text.notes();
    times.totalNs = clock.nsecsElapsed();
    return times;
}

}  // namespace vpub::converter
