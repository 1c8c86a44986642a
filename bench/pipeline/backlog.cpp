/*
 * Builds the document files for a benchmark run from one generator with a fixed seed. makeBacklog
 * lays out the wanted kinds, shuffles them, then makes the files entry by entry: TIFFs are
 * painted, compressed by tiffcp and reused as models, EPS text is generated directly, and Office
 * files are copies of two templates the office suite converts beforehand. The generator drives the
 * shuffle first and the drawings after it, so changed counts alter both. The first failure ends
 * the work with an empty list and an error text.
 */
#include "backlog.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <random>

#include "tools.h"

namespace bench {

namespace {

constexpr double kMmPerInch = 25.4;

struct Sheet {
    double widthMm, heightMm;
    int dpi;
};

// Drawing sheets from A4 to A3, portrait and landscape, at 200 to 300 dpi.
const Sheet kSheets[] = {{210, 297, 200}, {297, 210, 200}, {297, 420, 200}, {420, 297, 240},
                         {210, 297, 300}, {297, 210, 240}, {420, 297, 300}, {297, 420, 300}};

// A 1-bit drawing: a border and title block, a grid of parts with circles and hatching.
QImage drawing(const Sheet& sheet, std::mt19937& random) {
    // Millimetres to pixels, rounded down: 210 mm at 200 dpi is 210 / 25.4 * 200 = 1653.5, so 1653
    // pixels.
    const int w = int(sheet.widthMm / kMmPerInch * sheet.dpi);
    const int h = int(sheet.heightMm / kMmPerInch * sheet.dpi);
    QImage image(w, h, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter p(&image);
    const int pen = std::max(2, sheet.dpi / 100);
    p.setPen(QPen(Qt::black, pen));
    const int margin = sheet.dpi / 3;
    p.drawRect(margin, margin, w - 2 * margin, h - 2 * margin);
    p.drawRect(w - margin - w / 3, h - margin - h / 8, w / 3, h / 8);
    std::uniform_int_distribution<int> x(margin, w - margin), y(margin, h - margin - h / 8);
    std::uniform_int_distribution<int> size(sheet.dpi / 4, sheet.dpi * 2);
    for (int i = 0; i < 60; ++i) {
        const int cx = x(random), cy = y(random), r = size(random);
        p.drawEllipse(QPoint(cx, cy), r / 2, r / 2);
        p.drawLine(cx - r, cy, cx + r, cy);
        p.drawLine(cx, cy - r, cx, cy + r);
    }
    for (int i = 0; i < 40; ++i) {
        const QRect box(x(random), y(random), size(random), size(random) / 2);
        p.drawRect(box);
        // Hatch lines fall to the right at about 45 degrees, and more steeply near the right edge,
        // where only x is limited. The step is 16 pixels at 200 dpi; below 12 dpi it would be 0
        // and the loop would not end.
        for (int hx = box.left(); hx < box.right(); hx += sheet.dpi / 12)
            p.drawLine(hx, box.top(), std::min(hx + box.height(), box.right()), box.bottom());
    }
    p.end();
    // A threshold gives each pixel its nearer colour without dot patterns, so lines stay solid.
    // The 1-bit result is also what G4 compression requires.
    QImage mono = image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    // Adding 0.5 rounds to the nearest whole number: 240 dpi is 9448.8 dots per metre and is
    // stored as 9449, where the bare cast would give 9448.
    const int dotsPerMeter = int(sheet.dpi / kMmPerInch * 1000 + 0.5);
    mono.setDotsPerMeterX(dotsPerMeter);
    mono.setDotsPerMeterY(dotsPerMeter);
    return mono;
}

// Writes a drawing as 1-bit TIFF (Qt writes it LZW) and recompresses it with tiffcp.
bool writeTiff(const QImage& image, const QString& path, const char* compression) {
    const QString plain = path + QStringLiteral(".qt.tif");
    QImageWriter writer(plain, "tiff");
    if (!writer.write(image)) return false;
    const Finished f =
        runTimed(QStringLiteral("tiffcp"),
                 {QStringLiteral("-c"), QString::fromLatin1(compression), plain, path});
    // Once tiffcp has run, the intermediate file goes whatever the exit status; success needs both
    // status 0 and the target on disk.
    QFile::remove(plain);
    return f.status == 0 && QFile::exists(path);
}

// A simple vector drawing with its bounding box: frame, title, circles and lines.
QByteArray eps(int n, std::mt19937& random) {
    const bool landscape = n % 2 == 1;
    const int w = landscape ? 1191 : 595, h = landscape ? 842 : 842;
    QByteArray ps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 " + QByteArray::number(w) + " " +
                    QByteArray::number(h) +
                    "\n%%Title: drawing\n%%EndComments\n1 setlinewidth\n"
                    "20 20 " +
                    QByteArray::number(w - 40) + " " + QByteArray::number(h - 40) +
                    " rectstroke\n/Helvetica findfont 14 scalefont setfont\n" +
                    QByteArray::number(w - 300) + " 40 moveto (Drawing EP-" +
                    QByteArray::number(n) + ", sheet 1) show\n";
    std::uniform_int_distribution<int> x(40, w - 40), y(80, h - 40), r(5, 60);
    for (int i = 0; i < 80; ++i)
        ps += QByteArray::number(x(random)) + " " + QByteArray::number(y(random)) + " " +
              QByteArray::number(r(random)) + " 0 360 arc stroke\n";
    for (int i = 0; i < 120; ++i)
        ps += QByteArray::number(x(random)) + " " + QByteArray::number(y(random)) + " moveto " +
              QByteArray::number(x(random)) + " " + QByteArray::number(y(random)) +
              " lineto stroke\n";
    return ps + "showpage\n%%EOF\n";
}

QByteArray rtf(int pages) {
    QByteArray text = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs22\n";
    for (int page = 1; page <= pages; ++page) {
        if (page > 1) text += "\\page ";
        text += "{\\b Data sheet, page " + QByteArray::number(page) + "}\\par\n";
        for (int line = 0; line < 30; ++line)
            text += "Rated flow 50 m3/h at 32 m head; casing grey iron; seal type M7.\\par\n";
    }
    return text + "}\n";
}

// The values follow from the row number alone, so the file is the same each time: row 200 is
// 200,P-11400,14,250, with quantities running from 1 to 17.
QByteArray csv(int rows) {
    QByteArray text = "Item,Part number,Quantity,Unit cost\n";
    for (int r = 1; r <= rows; ++r)
        text += QByteArray::number(r) + ",P-" + QByteArray::number(10000 + r * 7) + "," +
                QByteArray::number(r % 17 + 1) + "," + QByteArray::number(r * 1.25) + "\n";
    return text;
}

// One .DOC and one .XLS, made by the office suite from an RTF and a CSV file.
bool makeOfficeTemplates(const QString& folder, const QString& profileUrl) {
    writeFile(folder + QStringLiteral("/sheet.rtf"), rtf(3));
    writeFile(folder + QStringLiteral("/parts.csv"), csv(200));
    // What officeCall returns is not looked at; the output files checked below decide the result.
    // Both templates are made even when just one Office kind is wanted.
    officeCall(profileUrl,
               {QStringLiteral("--convert-to"), QStringLiteral("doc"), QStringLiteral("--outdir"),
                folder, folder + QStringLiteral("/sheet.rtf")});
    officeCall(profileUrl,
               {QStringLiteral("--convert-to"), QStringLiteral("xls"), QStringLiteral("--outdir"),
                folder, folder + QStringLiteral("/parts.csv")});
    return QFile::exists(folder + QStringLiteral("/sheet.doc")) &&
           QFile::exists(folder + QStringLiteral("/parts.xls"));
}

// Each kind counts from 1 on its own, so the distinct prefix is what keeps the document numbers
// apart.
const char* prefix(Kind kind) {
    switch (kind) {
        case Kind::G4:
            return "G4";
        case Kind::Lzw:
            return "LZ";
        case Kind::Eps:
            return "EP";
        case Kind::Doc:
            return "DS";
        case Kind::Xls:
            return "PL";
        case Kind::Missing:
            return "MI";
    }
    return "XX";
}

const char* extension(Kind kind) {
    switch (kind) {
        case Kind::Eps:
            return ".EPS";
        case Kind::Doc:
            return ".DOC";
        case Kind::Xls:
            return ".XLS";
        // Missing falls here too, so its request names an ordinary .TIF that is simply not there.
        default:
            return ".TIF";
    }
}

}  // namespace

QList<Document> makeBacklog(const QString& folder, const BacklogCounts& counts,
                            const QString& officeProfileUrl, QString& error) {
    QDir().mkpath(folder);
    std::vector<Kind> order;
    // The counts must not be negative: the cast to size_t would turn -1 into a huge length.
    order.insert(order.end(), size_t(counts.g4), Kind::G4);
    order.insert(order.end(), size_t(counts.lzw), Kind::Lzw);
    order.insert(order.end(), size_t(counts.eps), Kind::Eps);
    order.insert(order.end(), size_t(counts.doc), Kind::Doc);
    order.insert(order.end(), size_t(counts.xls), Kind::Xls);
    order.insert(order.end(), size_t(counts.missing), Kind::Missing);
    std::mt19937 random(14);
    std::shuffle(order.begin(), order.end(), random);

    const QString templates = folder + QStringLiteral("/templates");
    QDir().mkpath(templates);
    if ((counts.doc > 0 || counts.xls > 0) && !makeOfficeTemplates(templates, officeProfileUrl)) {
        error = QStringLiteral("the office suite did not make the .DOC and .XLS templates");
        return {};
    }
    // Each drawing is drawn anew for the first sixteen of its kind; the rest are copies of those
    // (same sizes and content mix), which keeps making the backlog quick.
    QList<Document> out;
    // One counter per Kind, indexed by its value, so a new kind needs a larger array.
    int seen[6] = {};
    for (Kind kind : order) {
        const int n = ++seen[int(kind)];
        Document d{kind,
                   QStringLiteral("%1-%2-A")
                       .arg(QLatin1String(prefix(kind)))
                       .arg(n, 4, 10, QLatin1Char('0')),
                   {},
                   QLatin1String(extension(kind))};
        d.base = folder + QLatin1Char('/') + d.number;
        bool ok = true;
        if (kind == Kind::G4 || kind == Kind::Lzw) {
            const char* compression = kind == Kind::G4 ? "g4" : "lzw";
            // n % 16 picks the model, so the 17th G4 drawing reuses g4-1, made for the first.
            // Sixteen is a multiple of the eight sheets, so all n that share a model also agree on
            // its sheet.
            const QString model = QStringLiteral("%1/%2-%3.tif")
                                      .arg(templates)
                                      .arg(QLatin1String(compression))
                                      .arg(n % 16);
            // The LZW drawings start one sheet further on: G4 number 1 takes entry 1, LZW number 1
            // takes entry 2.
            if (!QFile::exists(model))
                ok = writeTiff(drawing(kSheets[(n + (kind == Kind::Lzw)) % 8], random), model,
                               compression);
            // QFile::copy does not overwrite, so a file already there under that name counts as a
            // failure.
            ok = ok && QFile::copy(model, d.path());
        } else if (kind == Kind::Eps) {
            ok = writeFile(d.path(), eps(n, random));
        } else if (kind == Kind::Doc || kind == Kind::Xls) {
            ok = QFile::copy(templates + (kind == Kind::Doc ? QStringLiteral("/sheet.doc")
                                                            : QStringLiteral("/parts.xls")),
                             d.path());
        }
        // A missing document matches none of the branches: ok stays true, no file is written, and
        // the document is still listed.
        if (!ok) {
            error = QStringLiteral("could not make ") + d.path();
            return {};
        }
        out.append(d);
    }
    return out;
}

QList<Document> ofKinds(const QList<Document>& all, std::initializer_list<Kind> kinds) {
    QList<Document> out;
    for (const Document& d : all)
        if (std::find(kinds.begin(), kinds.end(), d.kind) != kinds.end()) out.append(d);
    return out;
}

}  // namespace bench
