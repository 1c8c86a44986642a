// JPEG, PNG and BMP files with what they say about their pixels, ICC profiles with CIELab
// colours, and PostScript with orientation comments.
#include <QColorSpace>
#include <QDir>
#include <QImage>
#include <cstring>

#include "export/font_text.h"
#include "seeds.h"
#include "support/sample_files.h"

namespace vpub::test {

namespace {

// Writes the low 16 bits, high byte first, as JPEG lengths and PNG fields need. Higher bits are
// masked away, so a larger value wraps.
QByteArray big16(int v) {
    return QByteArray(1, char((v >> 8) & 0xFF)) + char(v & 0xFF);
}

// Both halves go through big16, high half first, which gives the byte order of PNG lengths and
// checksums.
QByteArray big32(quint32 v) {
    return big16(int(v >> 16)) + big16(int(v & 0xFFFF));
}

// A TIFF structure as EXIF holds it: IFD0 with the entries given (tag, type, value), RATIONAL
// values stored after the directory.
struct ExifEntry {
    // exifTiff handles type 5 as a RATIONAL and writes the value of any other type as a SHORT.
    quint16 tag, type;
    quint32 value;  // a SHORT's value, a RATIONAL's numerator (the denominator is 1)
};

// Offsets count from the first byte of this structure, so the "Exif" prefix of a JPEG segment has
// to be added outside it by the caller.
QByteArray exifTiff(bool bigEndian, const QList<ExifEntry>& entries) {
    auto n = [bigEndian](quint32 v, int bytes) {
        QByteArray out;
        for (int i = 0; i < bytes; ++i) {
            // The shift picks which byte goes out next: 400 (0x0190) in two bytes gives 01 90
            // big-endian and 90 01 little-endian.
            const int shift = 8 * (bigEndian ? bytes - 1 - i : i);
            out += char((v >> shift) & 0xFF);
        }
        return out;
    };
    // The header is the byte order mark, the number 42 and the offset of IFD0, which follows at
    // once at byte 8.
    QByteArray out = QByteArray(bigEndian ? "MM" : "II") + n(42, 2) + n(8, 4);
    out += n(quint32(entries.size()), 2);
    QByteArray values;
    // Header, entry count, 12 bytes an entry and the next-directory offset come before the values.
    // With three entries that is 8 + 2 + 36 + 4 = 50, so the first RATIONAL sits at 50 and the
    // second at 58.
    const quint32 valuesAt = 8 + 2 + 12 * quint32(entries.size()) + 4;
    for (const ExifEntry& e : entries) {
        out += n(e.tag, 2) + n(e.type, 2) + n(1, 4);
        if (e.type == 5) {
            // The offset is taken before the value is appended, while the size of values still
            // marks where this one starts.
            out += n(valuesAt + quint32(values.size()), 4);
            values += n(e.value, 4) + n(1, 4);
        } else {
            out += n(e.value, 2) + n(0, 2);  // a SHORT sits in the first half of the field
        }
    }
    // A next-directory offset of zero ends the chain of directories.
    return out + n(0, 4) + values;
}

// The length counts its own two bytes but not the marker. It must fit 16 bits, so a body can hold
// at most 65533 bytes.
QByteArray segment(uchar marker, const QByteArray& body) {
    return QByteArray(1, char(0xFF)) + char(marker) + big16(int(body.size()) + 2) + body;
}

// The JPEG with segments put after its JFIF segment.
QByteArray afterJfif(const QByteArray& jpeg, const QByteArray& segments) {
    // Bytes 0 to 3 are the start marker and the JFIF marker; the length at 4 counts from itself. A
    // length of 16 puts the insertion at 20, right behind the segment. The uchar casts keep bytes
    // above 127 from turning negative.
    const qsizetype at = 4 + ((uchar(jpeg[4]) << 8) | uchar(jpeg[5]));
    return QByteArray(jpeg).insert(at, segments);
}

// The checksum covers the type and the data but not the length, so both are joined first.
QByteArray pngChunk(const char* type, const QByteArray& data) {
    const QByteArray typed = QByteArray(type) + data;
    return big32(quint32(data.size())) + typed + big32(fnCrc32(typed));
}

// The PNG with a chunk put before its first image data, or after its last.
QByteArray withPngChunk(const QByteArray& png, const QByteArray& chunk, bool afterData) {
    // A chunk starts with its four length bytes ahead of the type, hence the step back by 4. The
    // place after the last image data is found as the start of IEND, searched from the end.
    const qsizetype at = afterData ? png.lastIndexOf("IEND") - 4 : png.indexOf("IDAT") - 4;
    return QByteArray(png).insert(at, chunk);
}

QImage smallImage(double dpi) {
    QImage image = markedImage(8, 8, QImage::Format_RGB888);
    // Qt keeps the resolution in whole dots per metre: 300 dpi is 11811.02 and is stored as 11811.
    image.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    image.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    return image;
}

// The two floats are copied in the machine's own byte order.
QByteArray floats(float x, float y) {
    QByteArray out(8, '\0');
    std::memcpy(out.data(), &x, 4);
    std::memcpy(out.data() + 4, &y, 4);
    return out;
}

}  // namespace

QList<Seed> imageSeeds(const QString& work) {
    const QDir dir(work);
    QList<Seed> seeds;
    const auto written = [&](const char* name, const QImage& image) {
        const QString path = dir.filePath(QLatin1String(name));
        writeImage(path, image);
        return readWhole(path);
    };
    const auto meta = [&](const char* name, const QByteArray& bytes) {
        seeds.append({"image_meta", QLatin1String(name), bytes});
    };
    const QByteArray adobe = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
    const QByteArray srgb = QColorSpace(QColorSpace::SRgb).iccProfile();

    const QByteArray jpeg = written("plain.jpg", smallImage(300));
    meta("jpeg-jfif-density", jpeg);
    // JFIF without a unit: the resolution is EXIF's, in either byte order and unit.
    QByteArray unitless = jpeg;
    // Byte 13 is the JFIF unit, after the markers, the length, the name and the version. Zero
    // leaves the densities as a mere aspect ratio.
    unitless[13] = 0;
    meta("jpeg-exif-resolution-big-endian",
         afterJfif(unitless,
                   segment(0xE1, QByteArray("Exif\0\0", 6) + exifTiff(true, {{0x011A, 5, 400},
                                                                             {0x011B, 5, 400},
                                                                             {0x0128, 3, 2}}))));
    // Unit 3 is the centimetre, so 120 and 80 mean 304.8 and 203.2 dpi; the unequal values show
    // whether the axes are kept apart.
    meta("jpeg-exif-resolution-centimetres",
         afterJfif(unitless,
                   segment(0xE1, QByteArray("Exif\0\0", 6) + exifTiff(false, {{0x0128, 3, 3},
                                                                              {0x011A, 5, 120},
                                                                              {0x011B, 5, 80}}))));
    // The explicit length keeps the closing NUL, which is part of the identifier.
    const QByteArray marker("ICC_PROFILE\0", 12);
    const qsizetype half = adobe.size() / 2;
    // After the identifier come the segment's number, counted from 1, and the total. If the
    // profile has an odd size, the second part takes the extra byte.
    meta("jpeg-icc-profile-in-two-segments",
         afterJfif(jpeg, segment(0xE2, marker + '\1' + '\2' + adobe.left(half)) +
                             segment(0xE2, marker + '\2' + '\2' + adobe.mid(half))));

    const QByteArray png = written("plain.png", smallImage(200));
    meta("png-phys", png);
    QImage coloured = smallImage(96);
    // This only labels the pixels with the colour space; their values stay as they were.
    coloured.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    meta("png-iccp", written("coloured.png", coloured));
    meta("png-exif-orientation-6",
         withPngChunk(png, pngChunk("eXIf", exifTiff(false, {{0x0112, 3, 6}})), false));
    // Unlike the seed before, the chunk also carries the JPEG-style "Exif" prefix, is big-endian
    // and follows the image data.
    meta("png-exif-header-orientation-8-after-data",
         withPngChunk(
             png, pngChunk("eXIf", QByteArray("Exif\0\0", 6) + exifTiff(true, {{0x0112, 3, 8}})),
             true));
    meta("bmp-density", written("plain.bmp", smallImage(150)));

    // White points (D50, D65, none) with profiles and with L*a*b* colours.
    const auto lab = [&](const char* name, const QByteArray& bytes) {
        seeds.append({"icc_lab", QLatin1String(name), bytes});
    };
    // Each of these inputs starts with eight bytes, the x and y of the white point, and the
    // profile or the colours follow.
    lab("d50-srgb-profile", floats(0.3457f, 0.3585f) + srgb);
    lab("d65-adobe-rgb-profile", floats(0.3127f, 0.3290f) + adobe);
    QByteArray colours;
    // Three bytes a colour: L*, then a* and b*, which are zero for the greys.
    for (const int L : {0, 64, 128, 200, 255}) colours += QByteArray(1, char(L)) + '\0' + '\0';
    // The pairs are opposite in sign, as 40 and -40. For -128 the negation is 128, which does not
    // fit a signed byte, so both bytes become 0x80.
    for (const int v : {40, -60, 127, -128})
        colours += QByteArray(1, char(180)) + char(v) + char(-v);
    lab("d50-greys-and-colours", floats(0.3457f, 0.3585f) + colours);
    lab("no-white-point-colours", floats(0, 0) + colours);

    // Orientation comments in the header, the trailer, the defaults, the pages and documents
    // embedded in a page.
    const auto dsc = [&](const char* name, const QByteArray& bytes) {
        seeds.append({"dsc_comments", QLatin1String(name), bytes});
    };
    const QByteArray pages = postScriptPages(2);
    // Puts whole lines right after the first line of a copy, so pages stays unchanged for the
    // seeds that follow.
    const auto afterHeader = [&](const QByteArray& lines) {
        return QByteArray(pages).insert(pages.indexOf('\n') + 1, lines);
    };
    dsc("pages-upright", pages);
    dsc("landscape-header", afterHeader("%%Orientation: Landscape\n"));
    dsc("orientation-at-end",
        afterHeader("%%Orientation: (atend)\n")
            .replace("%%EOF\n", "%%Trailer\n%%Orientation: Landscape\n%%EOF\n"));
    // The default makes pages landscape, and page 2 overrides it while page 1 has nothing of its
    // own.
    dsc("page-orientations",
        QByteArray(pages)
            .replace("%%EndComments\n",
                     "%%EndComments\n%%BeginDefaults\n%%PageOrientation: "
                     "Landscape\n%%EndDefaults\n")
            .replace("%%Page: 2 2\n", "%%Page: 2 2\n%%PageOrientation: Portrait\n"));
    // The comment lies between the begin and end of the embedded document, so it speaks for that
    // document and not for page 1.
    dsc("embedded-document",
        QByteArray(pages).replace("%%Page: 1 1\n",
                                  "%%Page: 1 1\n%%BeginDocument: inner.eps\n"
                                  "%%Orientation: Landscape\n%%EndDocument\n"));
    // Every line feed is replaced, so a reader that splits at line feeds alone sees one single
    // line.
    dsc("cr-line-ends", afterHeader("%%Orientation: Landscape\n").replace('\n', '\r'));
    return seeds;
}

}  // namespace vpub::test
