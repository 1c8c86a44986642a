#pragma once

#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "support/sample_files.h"
#include "support/temp_dir.h"

namespace vpub::test {

struct RunResult {
    int exitCode = -1;
    QString stdErr;
    QString stdOut;
};

// A private copy of zuzavizar in a temporary folder, so that its error reports land there.
class ConverterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    // Runs the converter with the arguments exactly as given.
    static RunResult runArguments(const QStringList& arguments);
    // Runs with "[KEY=value]..." as one argument; PID defaults to "T1".
    static RunResult convert(const QString& in, const QString& out,
                             QMap<QString, QString> values = {});
    static QString reportPath(const QString& pid);
    // The second line of the report, or "" when there is none.
    static QString reportReason(const QString& pid);
    static QString programFolder();

    TempDir dir;
};

// Output readers.
struct TiffInfo {
    int pages = 0;
    int width = 0, height = 0, bits = 0, samples = 0, compression = 0, photometric = 0;
    double dpiX = 0, dpiY = 0;
};
TiffInfo readTiffInfo(const QString& path, int page = 0);
QImage readTiffPage(const QString& path, int page = 0);

struct PdfInfo {
    int pages = 0;
    QSizeF pageSize;  // points, as shown (after the page's turn)
    QString text;     // text of the first page
};
PdfInfo readPdfInfo(const QString& path, int page = 0);
QImage renderPdfPage(const QString& path, int page, double dpi);

// Runs a tool of the test machine (ImageMagick's convert, libtiff's tiffset and tiffcp, gs) and
// fails the test when it is missing or fails: scripts/install-deps installs them.
void runTool(const QString& program, const QStringList& arguments);
// The share of pixels whose grey levels differ by more than a quarter of the range, compared at
// a quarter of the size (1 when the sizes differ by more than a pixel).
double differingPixels(const QImage& a, const QImage& b);

// Where the dark pixels lie: their centre as a fraction of width and height.
QPointF darkCentre(const QImage& image);
QByteArray fileHead(const QString& path, int bytes = 8);
// Files in a folder whose names start with ".zuzavizar" (temporary outputs left over).
QStringList leftovers(const QString& folder);

}  // namespace vpub::test
