// The recogniser of the converter: Tesseract, built as a module that the converter loads on the
// first job that asks for a text layer (a converter that never makes one never loads it).
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <QDir>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "converter/raster.h"
#include "converter/recogniser.h"

namespace vpub::converter {

namespace {

struct PixDeleter {
    void operator()(Pix* pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

// Pages are recognised whole at up to this many pixels; larger ones at half their resolution
// (black and white ones scaled to grey, which keeps small letters legible). That bounds the
// recogniser's memory: it holds a grey copy of what it reads.
constexpr qint64 kPixelBudget = 150'000'000;
// A page with more specks than this to the square inch is dirty, not merely punctuated.
constexpr double kDirtySpecks = 10;
// The recogniser counts positions in 16 bits.
constexpr int kLongestSide = 32767;

// Words read at least this surely are taken as read the right way up: the pass that looks for
// upside-down text no longer sees their pixels.
constexpr float kSureConfidence = 80;
// Below this, a word is noise the recogniser made of lines and hatching.
constexpr float kLeastConfidence = 40;
// A pass whose longer words read on average at least this surely ran the right way up for
// them.
constexpr float kGoodPass = 75;

// Clears a box after use (leptonica's boxes are reference counted).
struct BoxPtr {
    explicit BoxPtr(BOX* b) : box(b) {}
    ~BoxPtr() { boxDestroy(&box); }
    BoxPtr(const BoxPtr&) = delete;
    BoxPtr& operator=(const BoxPtr&) = delete;
    BOX* box;
};

// A grey or colour page in grey at half its resolution, each pixel the mean of four, made row
// by row from the image: a large page is never held twice at its full size.
PixPtr halfGrey(const QImage& image) {
    const int w = image.width() / 2, h = image.height() / 2;
    PixPtr pix(pixCreate(std::max(1, w), std::max(1, h), 8));
    if (!pix) return nullptr;
    l_uint32* data = pixGetData(pix.get());
    const int wpl = pixGetWpl(pix.get());
    const bool grey = image.format() == QImage::Format_Grayscale8;
    QImage rows;
    for (int y = 0; y < h; ++y) {
        if (!grey)
            rows =
                image.copy(0, 2 * y, image.width(), 2).convertToFormat(QImage::Format_Grayscale8);
        const uchar* a = grey ? image.constScanLine(2 * y) : rows.constScanLine(0);
        const uchar* b = grey ? image.constScanLine(2 * y + 1) : rows.constScanLine(1);
        l_uint32* line = data + size_t(y) * size_t(wpl);
        for (int x = 0; x < w; ++x)
            SET_DATA_BYTE(line, x, (a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 2) / 4);
    }
    return pix;
}

// The stored pixels of a black and white, grey or colour page as the recogniser takes them: 1
// bit (1 black) or 8-bit grey, at 1/`factor` of their resolution (1 or 2; black and white is
// then scaled to grey, which keeps small letters legible).
PixPtr toPix(const QImage& image, int factor) {
    const bool mono = image.format() == QImage::Format_Mono;
    if (!mono && factor == 2) return halfGrey(image);
    const QImage source = mono || image.format() == QImage::Format_Grayscale8
                              ? image
                              : image.convertToFormat(QImage::Format_Grayscale8);
    if (source.isNull()) return nullptr;
    PixPtr pix(pixCreate(source.width(), source.height(), mono ? 1 : 8));
    if (!pix) return nullptr;
    const size_t rowBytes = size_t(source.width() * (mono ? 1 : 8) + 7) / 8;
    l_uint32* data = pixGetData(pix.get());
    const int wpl = pixGetWpl(pix.get());
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(data + size_t(y) * size_t(wpl), source.constScanLine(y), rowBytes);
    // Leptonica keeps the first pixel in the high byte of each 32-bit word.
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) pixEndianByteSwap(pix.get());
    // 1 is black for the recogniser; the image may say otherwise.
    if (mono && monoZeroIsBlack(source)) pixInvert(pix.get(), pix.get());
    // The bits beyond the last pixel of a row are whatever the image held.
    if (mono) pixSetPadBits(pix.get(), 0);
    if (mono && factor == 2) pix.reset(pixScaleToGray2(pix.get()));
    return pix;
}

// Dirt on a scan (specks up to a third of a millimetre across) goes before the page is read:
// the recogniser takes it for letters and punctuation, and lets it break and join words. A
// clean page keeps its specks, the full stops and the dots over letters among them.
void despeckle(Pix* pix, int dpi) {
    const bool mono = pixGetDepth(pix) == 1;
    const PixPtr binary(mono ? pixClone(pix) : pixThresholdToBinary(pix, 128));
    if (!binary) return;
    const int speck = std::max(1, int(std::lround(dpi / 100.0)));
    const PixPtr specks(
        pixSelectBySize(binary.get(), speck, speck, 8, L_SELECT_IF_BOTH, L_SELECT_IF_LTE, nullptr));
    l_int32 count = 0;
    if (!specks || pixCountConnComp(specks.get(), 8, &count) != 0) return;
    const double squareInches = double(pixGetWidth(pix)) * pixGetHeight(pix) / (double(dpi) * dpi);
    if (count / std::max(1.0, squareInches) <= kDirtySpecks) return;
    if (mono)
        pixSubtract(pix, pix, specks.get());
    else
        pixSetMasked(pix, specks.get(), 255);
}

void blank(Pix* pix, const QRect& area) {
    BoxPtr box(boxCreate(area.x(), area.y(), area.width(), area.height()));
    if (pixGetDepth(pix) == 1)
        pixClearInRect(pix, box.box);
    else
        pixSetInRectArbitrary(pix, box.box, 255);
}

// A point of a picture turned clockwise by `turn` back in the picture before the turn (w x h).
QPointF unturned(QPointF p, int turn, double w, double h) {
    switch (turn) {
        case 90:
            return {p.y(), h - p.x()};
        case 180:
            return {w - p.x(), h - p.y()};
        case 270:
            return {w - p.y(), p.x()};
        default:
            return p;
    }
}

bool readable(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

struct Pass {
    QList<RecognisedWord> words;  // in the pixels of the picture before the turn
    float quality = 0;            // mean confidence of its longer words
    bool timedOut = false;
};

class TesseractRecogniser : public Recogniser {
public:
    explicit TesseractRecogniser(std::unique_ptr<tesseract::TessBaseAPI> api)
        : api_(std::move(api)) {}
    ~TesseractRecogniser() override { api_->End(); }

    PageText recognise(const QImage& image, double dpiX, double dpiY, int timeLimitMs) override {
        PageText out;
        const qint64 pixels = qint64(image.width()) * image.height();
        const int factor = pixels > kPixelBudget ? 2 : 1;
        if (pixels > kPixelBudget * factor * factor ||
            std::max(image.width(), image.height()) / factor > kLongestSide) {
            out.outcome = PageText::Outcome::TooLarge;
            out.problem = QStringLiteral("the page (%1 x %2 pixels) is too large to recognise")
                              .arg(image.width())
                              .arg(image.height());
            return out;
        }
        PixPtr work = toPix(image, factor);
        if (!work) return failed(QStringLiteral("not enough memory to recognise the page"));
        const int dpi = int(std::lround(std::max(dpiX, dpiY) / factor));
        despeckle(work.get(), dpi);
        tesseract::ETEXT_DESC monitor;
        if (timeLimitMs > 0) monitor.set_deadline_msecs(timeLimitMs);
        QList<RecognisedWord> found;
        QList<QRect> sure;  // what passes that ran the right way up read surely
        // The page as stored, then text that reads up the sheet (the usual labels of a
        // drawing), down it, and upside down. The last pass, which on most pages meets
        // nothing but the others' text upside down, does not see what they read surely. (The
        // other passes see everything: without the text around it, the recogniser takes a
        // lone label for lines.)
        for (const int turn : {0, 90, 270, 180}) {
            if (turn == 180)
                for (const QRect& area : sure) blank(work.get(), area);
            Pass pass = read(work.get(), turn, dpi, monitor);
            if (pass.timedOut || (timeLimitMs > 0 && monitor.deadline_exceeded())) {
                out.outcome = PageText::Outcome::TimedOut;
                out.problem = QStringLiteral("recognising the page took longer than %1 s")
                                  .arg(timeLimitMs / 1000.0);
                return out;
            }
            for (RecognisedWord& word : pass.words) {
                if (pass.quality >= kGoodPass && word.confidence >= kSureConfidence)
                    sure << word.bounds.toAlignedRect();
                scale(word, factor);
                found.append(word);
            }
        }
        out.words = choose(found);
        return out;
    }

private:
    static PageText failed(const QString& why) {
        PageText out;
        out.outcome = PageText::Outcome::Failed;
        out.problem = why;
        return out;
    }

    static void scale(RecognisedWord& word, int factor) {
        word.origin *= factor;
        word.length *= factor;
        word.size *= factor;
        word.bounds = QRectF(word.bounds.topLeft() * factor, word.bounds.size() * factor);
    }

    // The size of the letters of the words read surely (the page's usual text); 0 when none.
    static double usualSize(const QList<RecognisedWord>& words) {
        std::vector<double> sizes;
        for (const RecognisedWord& word : words)
            if (word.confidence >= kSureConfidence) sizes.push_back(word.size);
        if (sizes.empty()) return 0;
        std::nth_element(sizes.begin(), sizes.begin() + sizes.size() / 2, sizes.end());
        return sizes[sizes.size() / 2];
    }

    // Of words that cover the same place (read in two directions), the surer one. Words read
    // unsurely in letters far larger or smaller than the page's usual text are circles, arcs
    // and dashed lines of the drawing, taken for letters.
    static QList<RecognisedWord> choose(QList<RecognisedWord> words) {
        const double usual = usualSize(words);
        std::stable_sort(words.begin(), words.end(),
                         [](const RecognisedWord& a, const RecognisedWord& b) {
                             return a.confidence > b.confidence;
                         });
        QList<RecognisedWord> kept;
        for (const RecognisedWord& word : words) {
            if (word.confidence < kLeastConfidence || !readable(word.text)) continue;
            if (word.confidence < kSureConfidence && usual > 0 &&
                (word.size > 2.5 * usual || word.size < 0.35 * usual))
                continue;
            const double area = word.bounds.width() * word.bounds.height();
            const bool covered =
                std::any_of(kept.begin(), kept.end(), [&](const RecognisedWord& other) {
                    const QRectF both = word.bounds.intersected(other.bounds);
                    const double smaller =
                        std::min(area, other.bounds.width() * other.bounds.height());
                    return both.width() * both.height() > 0.3 * smaller;
                });
            if (!covered) kept.append(word);
        }
        // In reading order: top to bottom, then left to right.
        std::stable_sort(kept.begin(), kept.end(),
                         [](const RecognisedWord& a, const RecognisedWord& b) {
                             return a.direction != b.direction ? a.direction < b.direction
                                    : std::abs(a.bounds.top() - b.bounds.top()) >
                                            std::min(a.bounds.height(), b.bounds.height()) / 2
                                        ? a.bounds.top() < b.bounds.top()
                                        : a.bounds.left() < b.bounds.left();
                         });
        return kept;
    }

    Pass read(Pix* work, int turn, int dpi, tesseract::ETEXT_DESC& monitor) {
        Pass pass;
        PixPtr turned(turn == 0 ? pixClone(work) : pixRotateOrth(work, turn / 90));
        if (!turned) return pass;
        const double w = pixGetWidth(work), h = pixGetHeight(work);
        api_->SetImage(turned.get());
        api_->SetSourceResolution(dpi);
        const int status = api_->Recognize(&monitor);
        pass.timedOut = monitor.deadline_exceeded();
        if (status != 0 || pass.timedOut) {
            api_->Clear();
            return pass;
        }
        const std::unique_ptr<tesseract::ResultIterator> it(api_->GetIterator());
        double longer = 0;
        int counted = 0;
        if (it) {
            do {
                if (it->Empty(tesseract::RIL_WORD)) continue;
                const std::unique_ptr<char[]> utf8(it->GetUTF8Text(tesseract::RIL_WORD));
                const QString text = QString::fromUtf8(utf8.get()).trimmed();
                int l = 0, t = 0, r = 0, b = 0;
                if (text.isEmpty() || !it->BoundingBox(tesseract::RIL_WORD, &l, &t, &r, &b))
                    continue;
                RecognisedWord word;
                word.text = text;
                word.confidence = it->Confidence(tesseract::RIL_WORD);
                if (text.size() >= 3) {
                    longer += word.confidence;
                    ++counted;
                }
                double base = b;
                int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
                if (it->Baseline(tesseract::RIL_WORD, &x1, &y1, &x2, &y2) && x2 != x1)
                    base = y1 + double(l - x1) * (y2 - y1) / (x2 - x1);
                base = std::clamp(base, double(t) + 1, double(b));
                // The letters rise above the baseline by four fifths of the font's size.
                word.size = (base - t) / 0.8;
                word.length = r - l;
                word.direction = (360 - turn) % 360;
                word.origin = unturned(QPointF(l, base), turn, w, h);
                word.bounds =
                    QRectF(unturned(QPointF(l, t), turn, w, h), unturned(QPointF(r, b), turn, w, h))
                        .normalized();
                pass.words.append(word);
            } while (it->Next(tesseract::RIL_WORD));
        }
        pass.quality = counted > 0 ? float(longer / counted) : 0;
        api_->Clear();
        return pass;
    }

    std::unique_ptr<tesseract::TessBaseAPI> api_;
};

std::unique_ptr<tesseract::TessBaseAPI> newApi() {
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    // The library reports on standard error; the converter's own notes say what matters.
    api->SetVariable("debug_file", "/dev/null");
    return api;
}

QStringList installedLanguages(tesseract::TessBaseAPI& api) {
    std::vector<std::string> found;
    api.GetAvailableLanguagesAsVector(&found);
    QStringList out;
    for (const std::string& name : found) out << QString::fromStdString(name);
    out.sort();
    return out;
}

Recogniser* openRecogniser(const QString& languages, QString& problem) {
    QStringList wanted = languages.split(QLatin1Char('+'), Qt::SkipEmptyParts);
    for (QString& name : wanted) name = name.trimmed();
    if (wanted.isEmpty()) wanted << QStringLiteral("eng");
    std::unique_ptr<tesseract::TessBaseAPI> api = newApi();
    const int status = api->Init(nullptr, wanted.join(QLatin1Char('+')).toUtf8().constData(),
                                 tesseract::OEM_LSTM_ONLY);
    const QStringList installed = installedLanguages(*api);
    QStringList missing;
    for (const QString& name : wanted)
        if (!installed.contains(name)) missing << name;
    if (status != 0 || !missing.isEmpty()) {
        const QString folder = QDir::toNativeSeparators(QString::fromUtf8(api->GetDatapath()));
        problem =
            missing.isEmpty()
                ? QStringLiteral("the language data %1 cannot be loaded from %2")
                      .arg(wanted.join(QLatin1Char('+')), folder)
                : QStringLiteral("the language pack %1 is not installed (installed in %2: %3)")
                      .arg(missing.join(QStringLiteral(", ")), folder,
                           installed.isEmpty() ? QStringLiteral("none")
                                               : installed.join(QStringLiteral(", ")));
        api->End();
        return nullptr;
    }
    // Drawings hold labels and title blocks rather than running text.
    api->SetPageSegMode(tesseract::PSM_SPARSE_TEXT);
    return new TesseractRecogniser(std::move(api));
}

QStringList listLanguages(QString& folder) {
    std::unique_ptr<tesseract::TessBaseAPI> api = newApi();
    // Listing needs an initialised library, which it is even when the language fails to load.
    api->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY);
    folder = QString::fromUtf8(api->GetDatapath());
    const QStringList out = installedLanguages(*api);
    api->End();
    return out;
}

}  // namespace

}  // namespace vpub::converter

extern "C" {

Q_DECL_EXPORT vpub::converter::Recogniser* vpubOpenRecogniser(const QString& languages,
                                                              QString& problem) {
    return vpub::converter::openRecogniser(languages, problem);
}

Q_DECL_EXPORT QStringList vpubRecogniserLanguages(QString& folder) {
    return vpub::converter::listLanguages(folder);
}
}
