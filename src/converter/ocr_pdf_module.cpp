// The part of the recogniser module that finds the pages of a PDF that hold only pictures (a
// scan kept as a PDF) and lays the words read on them over their pictures, through qpdf: the
// PDF is written anew with its objects as they were, the pictures' data byte for byte.
// qpdf's own smart pointers give way to std::shared_ptr.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QFile>
#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "converter/invisible_font.h"
#include "converter/recogniser.h"
#include "converter/text_layer_content.h"

namespace vpub::converter {

namespace {

// The resolution a picture-only page is read at: its largest picture's, within what reads well.
constexpr int kLeastDpi = 150;
constexpr int kMostDpi = 400;
// The text layer's font in a page's resources; a name no producer gives its own fonts.
const char* const kFontName = "/VpubTextLayer";

std::string local(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Whether a page's content shows text.
class ContentScan : public QPDFObjectHandle::ParserCallbacks {
public:
    bool text = false;
    void handleObject(QPDFObjectHandle object, size_t, size_t) override {
        if (!object.isOperator()) return;
        const std::string op = object.getOperatorValue();
        text = text || op == "Tj" || op == "TJ" || op == "'" || op == "\"";
    }
    void handleEOF() override {}
};

QRectF cropBox(QPDFPageObjectHelper& page) {
    const QPDFObjectHandle::Rectangle r = page.getCropBox(false, false).getArrayAsRectangle();
    return QRectF(QPointF(std::min(r.llx, r.urx), std::min(r.lly, r.ury)),
                  QPointF(std::max(r.llx, r.urx), std::max(r.lly, r.ury)));
}

int rotation(QPDFPageObjectHelper& page) {
    QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
    const long long degrees = rotate.isInteger() ? rotate.getIntValue() : 0;
    return int(((degrees % 360) + 360) % 360) / 90 * 90;
}

int resolution(std::map<std::string, QPDFObjectHandle> images, const QRectF& box) {
    long long most = 0;
    for (auto& [name, image] : images) {
        QPDFObjectHandle dict = image.getDict();
        QPDFObjectHandle w = dict.getKey("/Width"), h = dict.getKey("/Height");
        if (w.isInteger() && h.isInteger())
            most = std::max(most, std::max(w.getIntValue(), h.getIntValue()));
    }
    const double side = std::max(box.width(), box.height()) / 72.0;
    const int dpi = side > 0 ? int(std::lround(double(most) / side)) : 0;
    return std::clamp(dpi, kLeastDpi, kMostDpi);
}

QList<PictureOnlyPage> pictureOnlyPages(const QString& path, QString& problem) {
    QList<PictureOnlyPage> out;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(local(path).c_str());
        // Its streams would be written encrypted anew: the pictures' data would change.
        if (pdf.isEncrypted()) return out;
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
        for (size_t i = 0; i < pages.size(); ++i) {
            QPDFPageObjectHelper& page = pages[i];
            const std::map<std::string, QPDFObjectHandle> images = page.getImages();
            if (images.empty() || !page.getFormXObjects().empty()) continue;
            ContentScan scan;
            page.parseContents(&scan);
            if (scan.text) continue;
            const QRectF box = cropBox(page);
            out.append({int(i), box, rotation(page), resolution(images, box)});
        }
    } catch (const std::exception& e) {
        problem = QString::fromLocal8Bit(e.what());
        out.clear();
    }
    return out;
}

QPDFObjectHandle deflatedStream(QPDF& pdf, const QByteArray& data, const std::string& entries) {
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf);
    // qCompress gives the zlib stream after a four-byte length.
    const QByteArray zlib = qCompress(data, 6).mid(4);
    stream.replaceStreamData(std::string(zlib.constData(), size_t(zlib.size())),
                             QPDFObjectHandle::newName("/FlateDecode"),
                             QPDFObjectHandle::newNull());
    if (!entries.empty()) {
        QPDFObjectHandle extra = QPDFObjectHandle::parse("<< " + entries + " >>");
        for (const std::string& key : extra.getKeys())
            stream.getDict().replaceKey(key, extra.getKey(key));
    }
    return stream;
}

// The text layer's font, as the PDF writer of the converter writes it.
QPDFObjectHandle textFont(QPDF& pdf) {
    const QByteArray program = invisible_font::trueTypeProgram();
    QPDFObjectHandle file = pdf.makeIndirectObject(
        deflatedStream(pdf, program, "/Length1 " + std::to_string(program.size())));
    QPDFObjectHandle descriptor = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /FontDescriptor /FontName /VpubTextLayer /Flags 5 /FontBBox [0 -200 " +
        std::to_string(invisible_font::kAdvance) +
        " 800] /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>"));
    descriptor.replaceKey("/FontFile2", file);
    QPDFObjectHandle gids =
        pdf.makeIndirectObject(deflatedStream(pdf, invisible_font::cidToGidMap(), {}));
    QPDFObjectHandle cid = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /VpubTextLayer /CIDSystemInfo "
        "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW " +
        std::to_string(invisible_font::kAdvance) + " >>"));
    cid.replaceKey("/FontDescriptor", descriptor);
    cid.replaceKey("/CIDToGIDMap", gids);
    QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type0 /BaseFont /VpubTextLayer /Encoding /Identity-H >>"));
    font.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray({cid}));
    font.replaceKey("/ToUnicode", pdf.makeIndirectObject(
                                      deflatedStream(pdf, invisible_font::toUnicodeCMap(), {})));
    return font;
}

// A point of the page rendered at `pixels` (its crop box, turned by `rotate` as shown) in the
// page's user space.
QPointF userSpace(QPointF p, const QRectF& box, int rotate, QSizeF pixels) {
    const bool across = rotate == 90 || rotate == 270;
    const double w = across ? pixels.height() : pixels.width();  // before the turn
    const double h = across ? pixels.width() : pixels.height();
    QPointF u = p;
    switch (rotate) {
        case 90:
            u = {p.y(), h - p.x()};
            break;
        case 180:
            u = {w - p.x(), h - p.y()};
            break;
        case 270:
            u = {w - p.y(), p.x()};
            break;
        default:
            break;
    }
    return {box.left() + u.x() * box.width() / w, box.bottom() - u.y() * box.height() / h};
}

bool addTextLayers(const QString& path, const QString& outPath, const QList<PageWords>& words,
                   QString& problem) {
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(local(path).c_str());
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
        QPDFObjectHandle font;
        for (const PageWords& page : words) {
            if (page.words.isEmpty() || page.index < 0 || size_t(page.index) >= pages.size())
                continue;
            QPDFPageObjectHelper& target = pages[size_t(page.index)];
            if (!font.isInitialized()) font = textFont(pdf);
            const QRectF box = cropBox(target);
            const int rotate = rotation(target);
            QPDFObjectHandle resources = target.getAttribute("/Resources", true);
            if (!resources.isDictionary()) {
                resources = QPDFObjectHandle::newDictionary();
                target.getObjectHandle().replaceKey("/Resources", resources);
            }
            QPDFObjectHandle fonts = resources.getKey("/Font");
            if (!fonts.isDictionary()) {
                fonts = QPDFObjectHandle::newDictionary();
                resources.replaceKey("/Font", fonts);
            }
            fonts.replaceKey(kFontName, font);
            const QByteArray text =
                textLayerContent(page.words, QByteArray(kFontName),
                                 [&](QPointF p) { return userSpace(p, box, rotate, page.pixels); });
            // The page's own drawing keeps its graphics state to itself.
            target.addPageContents(QPDFObjectHandle::newStream(&pdf, "q\n"), true);
            target.addPageContents(QPDFObjectHandle::newStream(&pdf, "\nQ\n" + text.toStdString()),
                                   false);
        }
        // The writer keeps the name's pointer until it has written: the text must outlive it.
        const std::string outName = local(outPath);
        QPDFWriter writer(pdf, outName.c_str());
        // Every stream goes out as it came: the pictures' data byte for byte.
        writer.setStreamDataMode(qpdf_s_preserve);
        writer.write();
        return true;
    } catch (const std::exception& e) {
        problem = QString::fromLocal8Bit(e.what());
        return false;
    }
}

}  // namespace

}  // namespace vpub::converter

extern "C" {

Q_DECL_EXPORT QList<vpub::converter::PictureOnlyPage> vpubPictureOnlyPages(const QString& path,
                                                                           QString& problem) {
    return vpub::converter::pictureOnlyPages(path, problem);
}

Q_DECL_EXPORT bool vpubAddTextLayers(const QString& path, const QString& out,
                                     const QList<vpub::converter::PageWords>& pages,
                                     QString& problem) {
    return vpub::converter::addTextLayers(path, out, pages, problem);
}
}
