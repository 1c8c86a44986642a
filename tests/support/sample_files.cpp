/*
 * Makes the sample images and documents of the tests, either written to a path or returned as
 * bytes that the caller has to save. The TIFF writers share writeTiffDirectory, which appends one
 * page to an open file; other images go through QImageWriter, except GIF, which is put together
 * byte by byte. The flat OpenDocument samples are fixed XML texts, while the password-protected
 * one is a ZIP package assembled by storedZip. convertWithOffice turns a saved document into
 * another format by running the office suite, with one profile shared by the calls of a process.
 */
#include "support/sample_files.h"

#include <tiffio.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <cstring>
#include <stdexcept>

#include "support/programs.h"

namespace vpub::test {

namespace {

// Being noreturn, it lets callers carry on after the check without a return of their own.
[[noreturn]] void fail(const QString& path) {
    throw std::runtime_error("cannot write the sample file " + path.toStdString());
}

// One page holding `image`: Format_Mono as 1-bit min-is-white, Format_Grayscale8 as 8-bit grey,
// anything else as 8-bit RGB. rowsPerStrip 0: one strip for the page.
void writeTiffDirectory(TIFF* tif, const QImage& source, int compression, int rowsPerStrip,
                        int orientation, double dpi) {
    // The copy shares its pixels until it is changed, so inverting or converting it leaves the
    // caller's image alone.
    QImage image = source;
    if (image.format() == QImage::Format_Mono) {
        // Only the bits reach the file, not the colour table. An image whose index 0 is black
        // therefore has its bits flipped, or the page would come out as a negative.
        if (image.color(0) == qRgb(0, 0, 0)) image.invertPixels();  // min-is-white: 1 is black
    } else if (image.format() != QImage::Format_Grayscale8) {
        // RGB888 holds red, green and blue as three bytes in that order, which is what the
        // contiguous layout set below expects.
        image = image.convertToFormat(QImage::Format_RGB888);
    }
    const bool mono = image.format() == QImage::Format_Mono;
    const bool grey = image.format() == QImage::Format_Grayscale8;
    // The tags have to be set before the first scanline, because libtiff fixes the layout of the
    // page once data is written.
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(image.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(image.height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(mono ? 1 : 8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(mono || grey ? 1 : 3));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                 mono   ? PHOTOMETRIC_MINISWHITE
                 : grey ? PHOTOMETRIC_MINISBLACK
                        : PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(compression));
    // One strip for the page means as many rows per strip as the image has.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP,
                 uint32_t(rowsPerStrip > 0 ? rowsPerStrip : image.height()));
    TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(orientation));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(dpi));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(dpi));
    // Bits per row rounded up to whole bytes: 401 mono pixels give (401 + 7) / 8 = 51 bytes.
    // QImage pads its rows to four bytes, here 52, and the padding must not count as image data.
    const qsizetype rowBytes = (qsizetype(image.width()) * image.depth() + 7) / 8;
    QByteArray row(rowBytes, '\0');
    for (int y = 0; y < image.height(); ++y) {
        // libtiff takes a writable buffer and may change it while encoding, so each row is copied
        // out of the const image first.
        std::memcpy(row.data(), image.constScanLine(y), size_t(rowBytes));
        TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
    }
    // Ends this page and leaves the handle ready for the tags of the next one, which is how
    // writeTiff gets several pages into one file.
    TIFFWriteDirectory(tif);
}

// Writes a single-frame GIF whose LZW data never refers to a table entry the decoder builds: each
// pixel goes out as its own 9-bit code. The file is larger than the raw pixels, but no compressor
// is needed.
void writeGif(const QString& path, const QImage& source) {
    // GIF holds at most 256 colours, so the image is reduced to a palette and its indexes become
    // the codes.
    const QImage image = source.convertToFormat(QImage::Format_Indexed8);
    // GIF numbers are two bytes, low byte first: 400 (0x190) becomes 90 01.
    auto le16 = [](int v) { return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF); };
    // The flag byte announces a global table of 256 colours, so exactly 256 entries must follow.
    // The length is passed explicitly because the bytes after it are zero and would end a C
    // string.
    QByteArray out =
        "GIF89a" + le16(image.width()) + le16(image.height()) + QByteArray("\xF7\x00\x00", 3);
    // A shorter palette is filled up with black to keep the announced size of 768 bytes.
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < image.colorCount() ? image.color(i) : 0;
        out += char(qRed(c));
        out += char(qGreen(c));
        out += char(qBlue(c));
    }
    // The frame covers the whole screen from (0, 0) without a colour table of its own. The last
    // byte is the LZW code size: 8 bits for pixels makes 256 the clear code, 257 the end code, and
    // 9 bits the first code width.
    out += ',' + le16(0) + le16(0) + le16(image.width()) + le16(image.height()) + '\0' + '\x08';
    // 9-bit codes, a clear code before the decoder's table would need 10 bits.
    QByteArray bits;
    // Bits not yet written wait here, lowest first; after each code at most 7 remain. A clear code
    // (256) writes 00 and leaves one set bit; pixel 5 then gives 5 * 2 + 1 = 11, so 0B is written
    // and two bits remain.
    quint32 buffer = 0;
    int filled = 0;
    auto code = [&](int c) {
        buffer |= quint32(c) << filled;
        for (filled += 9; filled >= 8; filled -= 8, buffer >>= 8) bits += char(buffer & 0xFF);
    };
    int sinceClear = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Clears before pixels 0, 250, 500 and so on. A decoder adds one entry for each code
            // after the first, so 250 codes fill entries 258 to 506. That stays below 512, where
            // codes would become 10 bits wide and this fixed width would be misread.
            if (sinceClear++ % 250 == 0) code(256);
            code(image.pixelIndex(x, y));
        }
    code(257);
    // The last code seldom ends on a byte boundary; the bits left over go out in a byte padded
    // with zeros.
    if (filled > 0) bits += char(buffer & 0xFF);
    // Image data is split into blocks that begin with their length in one byte, hence at most 255
    // bytes each.
    for (qsizetype i = 0; i < bits.size(); i += 255) {
        const QByteArray block = bits.mid(i, 255);
        out += char(block.size()) + block;
    }
    // An empty block ends the image data and the semicolon ends the file.
    out += QByteArray("\0;", 2);
    QFile f(path);
    // A short write counts as a failure too.
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size()) fail(path);
}

}  // namespace

// Draws in RGB first and converts at the end, so the marks sit at the same pixels in every format.
// At 400 x 600 the square is 80 pixels wide and the line stands at x = 300.
QImage markedImage(int width, int height, QImage::Format format) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    const int side = std::min(width, height) / 5;
    // The square lies in one corner only, so each quarter turn and each flip puts it or the line
    // somewhere else.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) image.setPixel(x, y, qRgb(0, 0, 0));
    for (int y = 0; y < height; ++y) image.setPixel(width * 3 / 4, y, qRgb(0, 0, 0));
    if (format != QImage::Format_Mono) return image.convertToFormat(format);
    // The image has only pure black and white, and a threshold keeps it so; a diffusing dither is
    // of no use here.
    QImage mono = image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    // TIFF min-is-white: 1 is black.
    if (mono.color(0) == qRgb(0, 0, 0)) {
        // Flipping the bits alone would show a negative. The colour table is swapped with it, so
        // the picture looks the same while 1 now means black, as writeTiffDirectory wants it.
        mono.invertPixels();
        mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    }
    return mono;
}

// Pages go into the file in list order, each with its own size, depth and resolution, while
// compression and strip size are common to them. The compression has to suit every page: the CCITT
// schemes take 1-bit pages only.
void writeTiff(const QString& path, const QList<TiffPage>& pages, int compression,
               int rowsPerStrip) {
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif) fail(path);
    for (const TiffPage& page : pages) {
        // Depths other than 1 and 8 become RGB.
        const QImage::Format format = page.bits == 1   ? QImage::Format_Mono
                                      : page.bits == 8 ? QImage::Format_Grayscale8
                                                       : QImage::Format_RGB888;
        // Orientation 1 is the upright one, first row at the top and first column at the left.
        writeTiffDirectory(tif, markedImage(page.width, page.height, format), compression,
                           rowsPerStrip, 1, page.dpi);
    }
    // Closing writes out what libtiff still holds, so the file can be read only after this.
    TIFFClose(tif);
}

// The orientation is only noted in the tag and the pixels are stored unturned. A reader that
// honours the tag shows the image turned, one that ignores it shows it as passed in.
void writeTiffImage(const QString& path, const QImage& image, int compression, int orientation,
                    double dpi) {
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif) fail(path);
    writeTiffDirectory(tif, image, compression, 0, orientation, dpi);
    TIFFClose(tif);
}

void writeDrawing(const QString& path, QSize pixels) {
    // CCITT G4 codes black and white only, hence the depth of 1. The default 400 x 300 pixels make
    // a sheet of 2 x 1.5 inches at 200 dpi.
    writeTiff(path, {TiffPage{pixels.width(), pixels.height(), 1, 200}}, COMPRESSION_CCITTFAX4);
}

void writeImage(const QString& path, const QImage& image, int quality) {
    // The quality has no meaning for GIF and is dropped.
    if (path.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive)) return writeGif(path, image);
    // No format is set, so QImageWriter takes it from the extension; an unknown extension makes
    // the write fail.
    QImageWriter writer(path);
    writer.setQuality(quality);
    if (!writer.write(image)) fail(path);
}

// Page size, margins and resolution are set before the painter starts, since the painter opens the
// first page with them.
void writePdf(const QString& path, int pages, QSizeF points) {
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(points, QPageSize::Point));
    // Without margins the painter's origin is the corner of the page itself, and the square
    // touches both edges.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // At 72 dpi one painter unit is one point, so the page size can be used for drawing without
    // conversion.
    writer.setResolution(72);
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        // The first page is already open, so three pages take two calls; one call more would leave
        // a blank page.
        if (i > 0) writer.newPage();
        // A fifth of the shorter side, the same proportion as in markedImage: 119 points on a page
        // of 595 x 842.
        const double side = std::min(points.width(), points.height()) / 5;
        painter.fillRect(QRectF(0, 0, side, side), Qt::black);
        painter.drawText(QPointF(points.width() / 2, points.height() / 2),
                         QStringLiteral("Page %1").arg(i + 1));
    }
}

// The page count stands in the header and each page has its own %%Page comment with label and
// number, so a reader can count or pick pages without running the program. The font is set once,
// before the first page.
QByteArray postScriptPages(int pages) {
    QByteArray ps = "%!PS-Adobe-3.0\n%%Pages: " + QByteArray::number(pages) +
                    "\n%%EndComments\n/Helvetica findfont 24 scalefont setfont\n";
    // The text starts 72 points from the left and 700 from the bottom, as PostScript measures
    // upwards. showpage is what puts out the page.
    for (int p = 1; p <= pages; ++p)
        ps += "%%Page: " + QByteArray::number(p) + " " + QByteArray::number(p) +
              "\n72 700 moveto (Test page " + QByteArray::number(p) + ") show showpage\n";
    return ps + "%%EOF\n";
}

// The break comes before each page but the first, so no empty page follows the last. \fs counts
// half points, which makes 24 a 12 point text.
QByteArray rtfDocument(int pages) {
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24\n";
    for (int p = 1; p <= pages; ++p)
        rtf +=
            (p > 1 ? "\\page " : "") + QByteArray("Test page ") + QByteArray::number(p) + "\\par\n";
    return rtf + "}\n";
}

// Two columns and two rows under the sheet name "Parts". The cells carry their text alone and no
// value type, not even the cost.
QByteArray flatSpreadsheet() {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet><table:table table:name="Parts">
<table:table-row><table:table-cell><text:p>Item</text:p></table:table-cell>
<table:table-cell><text:p>Cost</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell><text:p>Valve</text:p></table:table-cell>
<table:table-cell><text:p>12</text:p></table:table-cell></table:table-row>
</table:table></office:spreadsheet></office:body></office:document>
)";
}

// The view settings name "Pumps" as the active sheet, and "Hidden" refers to a table style with
// display set to false. "Gaskets" is the fourth sheet but says "Sheet three", as it is the third
// visible one.
QByteArray flatWorkbook() {
    // The style text is put into the tag as it is, so it must start with a space and hold a
    // complete attribute.
    auto sheet = [](const char* name, const char* text, const char* style = "") {
        return QByteArray("<table:table table:name=\"") + name + "\"" + style +
               "><table:table-row><table:table-cell><text:p>" + text +
               "</text:p></table:table-cell></table:table-row></table:table>\n";
    };
    // The names in this header must match the sheets added below: "Pumps" for the active one and
    // "hidden" for the style.
    return QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:config="urn:oasis:names:tc:opendocument:xmlns:config:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:settings><config:config-item-set config:name="ooo:view-settings">
<config:config-item-map-indexed config:name="Views"><config:config-item-map-entry>
<config:config-item config:name="ActiveTable" config:type="string">Pumps</config:config-item>
</config:config-item-map-entry></config:config-item-map-indexed>
</config:config-item-set></office:settings>
<office:automatic-styles><style:style style:name="hidden" style:family="table">
<style:table-properties table:display="false"/></style:style></office:automatic-styles>
<office:body><office:spreadsheet>
)") + sheet("Valves", "Sheet one valve") +
           sheet("Pumps", "Sheet two pump") +
           sheet("Hidden", "Secret figures", " table:style-name=\"hidden\"") +
           sheet("Gaskets", "Sheet three gasket") +
           "</office:spreadsheet></office:body></office:document>\n";
}

// The second page comes from the paragraph style "next", which breaks before the second heading.
// The page count therefore doesn't depend on how much text fits on a page.
QByteArray flatTextDocument() {
    return QByteArray(R"xml(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls><style:font-face style:name="Body" svg:font-family="'Liberation Serif'" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"/></office:font-face-decls>
<office:automatic-styles><style:style style:name="next" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/></style:style></office:automatic-styles>
<office:body><office:text>
<text:h text:outline-level="1">Pump maintenance</text:h>
<text:p>The effort to keep different pumps running is described in the <text:a xlink:type="simple" xlink:href="https://example.com/pumps">pump manual</text:a> and nowhere else.</text:p>
<text:h text:outline-level="1" text:style-name="next">Valve inspection</text:h>
<text:p>Valves are inspected every spring; see <text:a xlink:type="simple" xlink:href="https://example.com/valves">the valve register</text:a>.</text:p>
</office:text></office:body></office:document>
)xml");
}

// The characters stand in the literal as UTF-8, as the XML declaration says, so this source has to
// stay in UTF-8. One paragraph mixes three scripts, which makes the renderer find glyphs for each
// of them within a line.
QByteArray flatCjkDocument() {
    return QByteArray(R"xml(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls><style:font-face style:name="Body" svg:font-family="'Liberation Serif'" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"/></office:font-face-decls>
<office:automatic-styles><style:style style:name="next" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/></style:style></office:automatic-styles>
<office:body><office:text>
<text:h text:outline-level="1">Hello, 世界</text:h><text:p>こんにちは 안녕하세요 工作表1</text:p>
<text:p>The effort to keep different pumps running is described in the <text:a xlink:type="simple" xlink:href="https://example.com/pumps">pump manual</text:a> and nowhere else.</text:p>
</office:text></office:body></office:document>
)xml");
}

// The chart is a document of its own inside a drawing frame and takes its data from the sheet by
// address: categories from A2:A4, values from B2:B4 and the series name from B1. Adding or moving
// a row means changing these ranges too. The volumes carry a float value beside their text, so
// that they are numbers to the chart.
QByteArray flatChartWorkbook() {
    return QByteArray(R"xml(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:chart="urn:oasis:names:tc:opendocument:xmlns:chart:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet>
<table:table table:name="Output">
<table:shapes><draw:frame svg:x="0.5cm" svg:y="3cm" svg:width="14cm" svg:height="8cm"><draw:object><office:document office:mimetype="application/vnd.oasis.opendocument.chart" office:version="1.2"><office:body><office:chart>
<chart:chart chart:class="chart:bar" svg:width="14cm" svg:height="8cm">
<chart:title><text:p>Pumped volume by quarter</text:p></chart:title>
<chart:plot-area table:cell-range-address="Output.A1:Output.B4" chart:data-source-has-labels="both">
<chart:axis chart:dimension="x" chart:name="primary-x"><chart:title><text:p>Quarter</text:p></chart:title><chart:categories table:cell-range-address="Output.A2:Output.A4"/></chart:axis>
<chart:axis chart:dimension="y" chart:name="primary-y"><chart:title><text:p>Cubic metres</text:p></chart:title></chart:axis>
<chart:series chart:values-cell-range-address="Output.B2:Output.B4" chart:label-cell-address="Output.B1"/>
</chart:plot-area></chart:chart></office:chart></office:body></office:document></draw:object></draw:frame></table:shapes>
<table:table-row><table:table-cell office:value-type="string"><text:p>Quarter</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>Volume</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell office:value-type="string"><text:p>Winter</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="120"><text:p>120</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell office:value-type="string"><text:p>Spring</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="340"><text:p>340</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell office:value-type="string"><text:p>Summer</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="260"><text:p>260</text:p></table:table-cell></table:table-row>
</table:table>
<table:table table:name="Stations"><table:table-row><table:table-cell office:value-type="string"><text:p>North station</text:p></table:table-cell></table:table-row></table:table>
</office:spreadsheet></office:body></office:document>
)xml");
}

// Slides get their size through two names: each refers to the master page "Default", and that to
// the page layout "wide". 28 / 15.75 is 1.778, the ratio 16:9.
QByteArray flatWidePresentation() {
    return QByteArray(R"xml(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.presentation">
<office:styles/>
<office:automatic-styles>
<style:page-layout style:name="wide"><style:page-layout-properties fo:margin-top="0cm" fo:margin-bottom="0cm" fo:margin-left="0cm" fo:margin-right="0cm" fo:page-width="28cm" fo:page-height="15.75cm" style:print-orientation="landscape"/></style:page-layout>
</office:automatic-styles>
<office:master-styles><style:master-page style:name="Default" style:page-layout-name="wide"/></office:master-styles>
<office:body><office:presentation>
<draw:page draw:name="one" draw:master-page-name="Default"><draw:frame svg:x="2cm" svg:y="2cm" svg:width="20cm" svg:height="3cm"><draw:text-box><text:p>Quarterly review of the pump station</text:p></draw:text-box></draw:frame></draw:page>
<draw:page draw:name="two" draw:master-page-name="Default"><draw:frame svg:x="2cm" svg:y="2cm" svg:width="20cm" svg:height="3cm"><draw:text-box><text:p>Valve replacements planned for spring</text:p></draw:text-box></draw:frame></draw:page>
</office:presentation></office:body></office:document>
)xml");
}

namespace {

// The CRC-32 that ZIP uses, worked out bit by bit without a table. It starts with all bits set and
// ends inverted, so empty input gives 0.
quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        // The cast keeps bytes above 0x7F from being sign-extended over the upper bits.
        crc ^= quint8(byte);
        // 0 - (crc & 1) is all ones when the lowest bit is set and 0 otherwise, so the polynomial
        // is applied only in the first case, without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// ZIP numbers are stored low byte first; bits above the 16th are dropped.
void put16(QByteArray& out, quint32 value) {
    out += char(value & 0xFF);
    out += char((value >> 8) & 0xFF);
}
// The low half goes first: 0x12345678 becomes 78 56 34 12.
void put32(QByteArray& out, quint32 value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// A ZIP package whose entries are stored as they are.
QByteArray storedZip(const QList<std::pair<QByteArray, QByteArray>>& entries) {
    // The entries and the directory that lists them grow side by side; the directory has to follow
    // the last entry in the file.
    QByteArray local, central;
    for (const auto& [name, data] : entries) {
        // Taken before the entry is added, so it is where the entry's header begins. It holds as a
        // file offset because nothing precedes the entries in the package.
        const quint32 offset = quint32(local.size());
        // The 24 bytes that the local header and the directory record have in common, in the same
        // order. Building them once keeps the two from disagreeing.
        QByteArray common;
        put16(common, 0);  // flags
        put16(common, 0);  // stored
        put32(common, 0);  // time and date
        put32(common, crc32(data));
        // Written twice, as compressed and as original size, which are equal for stored data.
        put32(common, quint32(data.size()));
        put32(common, quint32(data.size()));
        put16(common, quint32(name.size()));
        put16(common, 0);  // extra
        local += QByteArray("PK\x03\x04", 4);
        // The ZIP version needed to read the entry; the directory record has two such fields, the
        // first for the version that made it.
        put16(local, 20);
        local += common + name + data;
        central += QByteArray("PK\x01\x02", 4);
        put16(central, 20);
        put16(central, 20);
        central += common;
        put16(central, 0);  // comment
        put16(central, 0);  // disk
        put16(central, 0);  // internal attributes
        put32(central, 0);  // external attributes
        put32(central, offset);
        // The name follows the fixed part of the record, whose last field is the offset.
        central += name;
    }
    QByteArray end("PK\x05\x06", 4);
    // Both disk numbers at once, two fields of 16 bits that are 0 in a package of one part.
    put32(end, 0);
    // The count on this disk and the count in all, the same here.
    put16(end, quint32(entries.size()));
    put16(end, quint32(entries.size()));
    put32(end, quint32(central.size()));
    // The directory begins where the entries end, so their total size is its offset.
    put32(end, quint32(local.size()));
    put16(end, 0);
    return local + central + end;
}

}  // namespace

// Only the outer form is that of a protected document: the manifest marks content.xml as
// encrypted, but its bytes are a fixed pattern that no password turns back into text. It serves to
// test that such a file is recognised.
QByteArray passwordProtectedOpenDocument() {
    QByteArray encrypted;
    // Gives the same bytes on each run, starting with 91, 7 and 174, which no XML parser accepts
    // as the start of a document.
    for (int i = 0; i < 1760; ++i) encrypted += char((i * 167 + 91) % 251);
    // OpenDocument wants mimetype first and uncompressed. Its text then starts at byte 38, after a
    // header of 30 bytes and a name of 8, where the type can be read without unpacking.
    return storedZip(
        {{"mimetype", "application/vnd.oasis.opendocument.text"},
         {"content.xml", encrypted},
         {"META-INF/manifest.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest:manifest "
          "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
          "<manifest:file-entry manifest:full-path=\"content.xml\" "
          "manifest:media-type=\"text/xml\"><manifest:encryption-data "
          "manifest:checksum-type=\"SHA1/1K\"/></manifest:file-entry></manifest:manifest>\n"}});
}

namespace {

// A profile that records the installed version, so that the conversion skips the graphics
// self-test of a first start.
QString seededProfile(const QString& folder) {
    const QString version =
        QRegularExpression(QStringLiteral("(\\d+\\.\\d+)"))
            .match(programOutput(QStringLiteral("soffice"), {QStringLiteral("--version")}))
            .captured(1);
    // QFile does not create folders, so this one must exist before the file is opened.
    QDir().mkpath(folder + QStringLiteral("/user"));
    QFile xcu(folder + QStringLiteral("/user/registrymodifications.xcu"));
    // Nothing is reported when the file cannot be opened; the profile then just has no version
    // noted in it.
    if (xcu.open(QIODevice::WriteOnly))
        xcu.write(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<oor:items "
            "xmlns:oor=\"http://openoffice.org/2001/registry\" "
            "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n<item "
            "oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
            "oor:op=\"fuse\"><value>" +
            version.toUtf8() + "</value></prop></item>\n</oor:items>\n");
    // The UserInstallation setting takes a file URL, not a plain path.
    return QUrl::fromLocalFile(folder).toString();
}

}  // namespace

QString convertWithOffice(const QString& source, const QString& format, const QString& outFolder) {
    // One profile for every conversion of the test: after the first it starts warm.
    static QTemporaryDir profileFolder;
    // Set up on the first call and kept to the end of the process. It must come after
    // profileFolder, whose path it uses and whose destructor removes the folder.
    static const QString profile = seededProfile(profileFolder.path());
    QProcess p;
    p.start(
        QStringLiteral("soffice"),
        {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
         QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), outFolder, source});
    // The result is not looked at, since the file looked for below decides. A process still
    // running after two minutes is killed when p is destroyed.
    p.waitForFinished(120000);
    // The office suite names the new file after the source and the target extension. "a.b.rtf"
    // with "pdf:filter" gives "a.b.pdf": only the last extension goes, and whatever follows the
    // colon is left out.
    const QString made = outFolder + QLatin1Char('/') + QFileInfo(source).completeBaseName() +
                         QLatin1Char('.') + format.section(QLatin1Char(':'), 0, 0);
    return QFileInfo::exists(made) ? made : QString();
}

}  // namespace vpub::test
