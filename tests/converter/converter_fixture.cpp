/*
 * Runs the converter as a separate process out of a folder private to the test suite, and reads
 * back the files it writes. The suite's set-up fills that folder and has to come first, because
 * the runs and the report lookups use the shared folder pointer unchecked. A conversion is packed
 * into one bracketed argument, run with a time limit, and judged by exit status, captured output
 * and the report beside the program. The free functions further down need no set-up; those that
 * read a file answer an unreadable one with an empty value.
 */
#include "converter_fixture.h"

#include <poppler-qt6.h>
#include <tiffio.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <memory>

namespace vpub::test {

namespace {

// Null except between set-up and tear-down. The tests of a suite share the folder, so a report one
// test leaves behind is still there for the next.
std::unique_ptr<TempDir> programDir;

// The map yields its keys sorted, so DPI 100 and PID T1 become "[DPI=100][PID=T1]" whatever the
// order of insertion. Values go in unescaped.
QString joinValues(const QMap<QString, QString>& values) {
    QString text;
    for (auto it = values.begin(); it != values.end(); ++it)
        text += QLatin1Char('[') + it.key() + QLatin1Char('=') + it.value() + QLatin1Char(']');
    return text;
}

// Under the leak checker: fontconfig keeps its cache when poppler looks a font up, and
// Tesseract the word lists of a language it loaded, on purpose and outside our code. Other leaks
// still fail the run.
QProcessEnvironment converterEnvironment() {
    const QString suppressions = programDir->file(QStringLiteral("lsan.supp"));
    // Written by the first run of a suite and found by the later ones.
    if (!QFile::exists(suppressions)) {
        QFile f(suppressions);
        if (f.open(QIODevice::WriteOnly)) f.write("leak:libfontconfig.so\nleak:libtesseract.so\n");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString lsan = env.value(QStringLiteral("LSAN_OPTIONS"));
    // Options already set stay in front, parted by a colon: "verbosity=1" becomes
    // "verbosity=1:suppressions=" and the path.
    env.insert(QStringLiteral("LSAN_OPTIONS"),
               (lsan.isEmpty() ? QString() : lsan + QLatin1Char(':')) +
                   QStringLiteral("suppressions=") + suppressions);
    return env;
}

}  // namespace

void ConverterTest::SetUpTestSuite() {
    programDir = std::make_unique<TempDir>();
    const QString target = programDir->file(QStringLiteral("zuzavizar"));
    ASSERT_TRUE(QFile::copy(QDir(binDir()).filePath(QStringLiteral("zuzavizar")), target))
        << "zuzavizar is not built in " << binDir().toStdString();
    // Adds the owner's execute bit to the permissions the copy has instead of replacing them.
    QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner);
    for (const char* module : {"zuzavizar-pdf.so", "zuzavizar-ocr.so"})
        ASSERT_TRUE(QFile::copy(QDir(binDir()).filePath(QLatin1String(module)),
                                programDir->file(QLatin1String(module))));
}

void ConverterTest::TearDownTestSuite() {
    programDir.reset();
}

QString ConverterTest::programFolder() {
    return programDir->path();
}

RunResult ConverterTest::runServing(const QByteArray& input) {
    QProcess process;
    process.setProcessEnvironment(converterEnvironment());
    process.start(programDir->file(QStringLiteral("zuzavizar")), {QStringLiteral("--serve")});
    process.write(input);
    // The channel closes once the buffered input is written, which gives the child its end of
    // file.
    process.closeWriteChannel();
    RunResult result;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        result.stdErr = QStringLiteral("did not finish");
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.stdErr = QString::fromLocal8Bit(process.readAllStandardError());
    result.stdOut = QString::fromUtf8(process.readAllStandardOutput());
    return result;
}

RunResult ConverterTest::runArguments(const QStringList& arguments) {
    QProcess process;
    process.setProcessEnvironment(converterEnvironment());
    process.start(programDir->file(QStringLiteral("zuzavizar")), arguments);
    RunResult result;
    // Two minutes at most. A program that cannot be started lands here too, and exitCode keeps its
    // default of -1. The second wait lets the killed child end before the QProcess is destroyed.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        result.stdErr = QStringLiteral("did not finish");
        return result;
    }
    // A crash counts as -1, so a test that only expects a status other than 0 accepts it as well;
    // the report's reason tells the two apart.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.stdErr = QString::fromLocal8Bit(process.readAllStandardError());
    result.stdOut = QString::fromLocal8Bit(process.readAllStandardOutput());
    return result;
}

RunResult ConverterTest::convert(const QString& in, const QString& out,
                                 QMap<QString, QString> values) {
    // These two replace entries of the same name, while a PID given by the caller is kept. The map
    // is a copy, so the caller's stays as it was.
    values.insert(QStringLiteral("FILEIN"), in);
    values.insert(QStringLiteral("FILEOUT"), out);
    if (!values.contains(QStringLiteral("PID")))
        values.insert(QStringLiteral("PID"), QStringLiteral("T1"));
    return runArguments({joinValues(values)});
}

// Takes the id as it appears in the file name: a job run as "../up/12" is looked up as ".._up_12".
QString ConverterTest::reportPath(const QString& pid) {
    return programDir->file(QStringLiteral("PxCvrtErr") + pid + QStringLiteral(".txt"));
}

QString ConverterTest::reportReason(const QString& pid) {
    QFile f(reportPath(pid));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QTextStream in(&f);
    // Skips the headline, which comes before the reason.
    in.readLine();
    return in.readLine();
}

TiffInfo readTiffInfo(const QString& path, int page) {
    TiffInfo info;
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif) return info;
    info.pages = TIFFNumberOfDirectories(tif);
    // A page past the end leaves the other fields at 0 while pages still holds the count; pages of
    // 0 means the file did not open.
    if (TIFFSetDirectory(tif, tdir_t(page))) {
        uint32_t w = 0, h = 0;
        // A plain TIFFGetField leaves its variable alone when the tag is missing, so these
        // starting values are what the caller then sees: a dpiX of 0 stands for no stored
        // resolution.
        uint16_t bits = 1, samples = 1, compression = 1, photometric = 0;
        float xres = 0, yres = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
        TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
        TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres);
        TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres);
        info.width = int(w);
        info.height = int(h);
        info.bits = bits;
        info.samples = samples;
        info.compression = compression;
        info.photometric = photometric;
        info.dpiX = xres;
        info.dpiY = yres;
    }
    TIFFClose(tif);
    return info;
}

QImage readTiffPage(const QString& path, int page) {
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif) return {};
    QImage image;
    uint32_t w = 0, h = 0;
    if (TIFFSetDirectory(tif, tdir_t(page)) && TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) &&
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h)) {
        // Four bytes a pixel leave no padding between rows, so libtiff can fill the image as one
        // block of w x h values. Asking for the top-left origin matters, as its default puts the
        // bottom row first.
        image = QImage(int(w), int(h), QImage::Format_RGBA8888);
        if (!TIFFReadRGBAImageOriented(tif, w, h, reinterpret_cast<uint32_t*>(image.bits()),
                                       ORIENTATION_TOPLEFT, 0))
            image = QImage();
    }
    TIFFClose(tif);
    return image;
}

PdfInfo readPdfInfo(const QString& path, int page) {
    PdfInfo info;
    const auto doc = Poppler::Document::load(path);
    if (!doc) return info;
    info.pages = doc->numPages();
    if (const auto p = doc->page(page)) {
        info.pageSize = p->pageSizeF();
        // An empty rectangle asks for the whole page. Line breaks and runs of spaces become single
        // spaces, so tests can compare plain text.
        info.text = p->text(QRectF()).simplified();
    }
    return info;
}

QImage renderPdfPage(const QString& path, int page, double dpi) {
    const auto doc = Poppler::Document::load(path);
    if (!doc) return {};
    const auto p = doc->page(page);
    // A page of 144 x 216 points at 36 dpi gives 72 x 108 pixels.
    return p ? p->renderToImage(dpi, dpi) : QImage();
}

// A failed ASSERT leaves only this function; the calling test carries on unless it checks for the
// failure.
void runTool(const QString& program, const QStringList& arguments) {
    const QString path = QStandardPaths::findExecutable(program);
    ASSERT_FALSE(path.isEmpty()) << program.toStdString() << " is not installed";
    QProcess process;
    process.start(path, arguments);
    ASSERT_TRUE(process.waitForFinished(60000)) << program.toStdString() << " did not finish";
    ASSERT_EQ(process.exitCode(), 0)
        << program.toStdString() << " " << arguments.join(QLatin1Char(' ')).toStdString() << ": "
        << process.readAllStandardError().toStdString();
}

double differingPixels(const QImage& a, const QImage& b) {
    // Both images are scaled to one size taken from the first, so a difference of a single pixel
    // is tolerated here and gone after scaling.
    if (std::abs(a.width() - b.width()) > 1 || std::abs(a.height() - b.height()) > 1) return 1;
    // Compared at a quarter of the size: renderers place image edges a pixel apart.
    const QSize size(std::max(1, a.width() / 4), std::max(1, a.height() / 4));
    auto shrink = [&](const QImage& image) {
        return image.convertToFormat(QImage::Format_Grayscale8)
            .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    const QImage ga = shrink(a), gb = shrink(b);
    qint64 differing = 0;
    for (int y = 0; y < size.height(); ++y) {
        const uchar* la = ga.constScanLine(y);
        const uchar* lb = gb.constScanLine(y);
        // Grey 200 against 136 differs by 64 and passes; against 135 it counts.
        for (int x = 0; x < size.width(); ++x)
            if (std::abs(int(la[x]) - int(lb[x])) > 64) ++differing;
    }
    return double(differing) / (qint64(size.width()) * size.height());
}

QPointF darkCentre(const QImage& image) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    double sx = 0, sy = 0, n = 0;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            if (line[x] < 128) {
                sx += x;
                sy += y;
                ++n;
            }
    }
    // No dark pixel at all: a real centre is never negative.
    if (n == 0) return {-1, -1};
    // Averages pixel indexes, so a block filling columns 0 to 99 of 200 gives 49.5 / 200 = 0.2475.
    return {sx / n / grey.width(), sy / n / grey.height()};
}

QByteArray fileHead(const QString& path, int bytes) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(bytes) : QByteArray();
}

QStringList leftovers(const QString& folder) {
    // The leading dot makes these files hidden on Unix, so they are listed only with the Hidden
    // flag. A folder that does not exist gives an empty list.
    return QDir(folder).entryList({QStringLiteral(".zuzavizar*")},
                                  QDir::Files | QDir::Hidden | QDir::System);
}

}  // namespace vpub::test
