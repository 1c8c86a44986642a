#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QSizeF>
#include <QString>

// Sample files for the tests, made by the tests themselves: drawings and other images, PDF and
// PostScript documents, Office documents. Each writer throws std::runtime_error when it cannot
// write its file.
namespace vpub::test {

// An image with a black square in its top left corner and a vertical line at three quarters
// of its width, so that turns and flips show. Format_Mono images are min-is-white (1 is black).
QImage markedImage(int width, int height, QImage::Format format);

// One page of a TIFF file; bits 1, 8 or 24.
struct TiffPage {
    int width = 400;
    int height = 600;
    int bits = 1;
    double dpi = 200;
};
// compression: a libtiff COMPRESSION_* value. rowsPerStrip 0: one strip for the page.
void writeTiff(const QString& path, const QList<TiffPage>& pages, int compression,
               int rowsPerStrip = 0);

// One page holding `image` as it stands: Format_Mono as 1-bit min-is-white, Format_Grayscale8
// as 8-bit grey, anything else as 8-bit RGB; `orientation` goes into the Orientation tag.
void writeTiffImage(const QString& path, const QImage& image, int compression, int orientation = 1,
                    double dpi = 100);

// A scanned drawing as a data set holds them: one black and white page at 200 dpi, CCITT G4.
void writeDrawing(const QString& path, QSize pixels = QSize(400, 300));

// Writes an image in the format its extension names (GIF by hand: Qt reads GIF but cannot
// write it). `quality` as QImageWriter takes it (-1: the format's default).
void writeImage(const QString& path, const QImage& image, int quality = -1);

// A PDF with `pages` pages of the given size in points, each with its number as text and a
// black square in its top left corner.
void writePdf(const QString& path, int pages, QSizeF points);

// PostScript that follows the structuring conventions, one line "Test page N" on each page.
QByteArray postScriptPages(int pages);

// RTF with one line "Test page N" on each page.
QByteArray rtfDocument(int pages);
// A flat OpenDocument spreadsheet with a small table.
QByteArray flatSpreadsheet();
// A flat OpenDocument workbook of several sheets, one line each ("Sheet one" ...), with the
// sheet "Hidden" hidden between them; the second sheet is the one selected.
QByteArray flatWorkbook();
// A flat OpenDocument text of two pages, each under a heading of its own ("Pump maintenance",
// "Valve inspection") and with a hyperlink (https://example.com/pumps, .../valves); its words
// "effort" and "different" are set with ligatures in fonts that have them.
QByteArray flatTextDocument();
// A flat OpenDocument text in Chinese, Japanese and Korean ("Hello, 世界", "工作表1"), with a
// heading and a hyperlink.
QByteArray flatCjkDocument();
// A flat OpenDocument workbook of two sheets: "Output" with a table and a bar chart of it (a
// title and axis titles), and "Stations".
QByteArray flatChartWorkbook();
// A flat OpenDocument presentation of two 16:9 slides (28 x 15.75 cm), a line of text on each.
QByteArray flatWidePresentation();
// An OpenDocument text as the office suite saves one protected by a password: its parts are
// stored encrypted ("content.xml" as bytes that are not XML) and its manifest says how.
QByteArray passwordProtectedOpenDocument();
// Converts a document with the office suite (`format` as its --convert-to takes it, e.g. "doc")
// and returns the new file's path, or "" when that failed.
QString convertWithOffice(const QString& source, const QString& format, const QString& outFolder);

}  // namespace vpub::test
