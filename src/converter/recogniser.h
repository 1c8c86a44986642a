#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace vpub::converter {

// One word the recogniser read, placed in the pixels of the page image as it is stored (x to
// the right, y down).
struct RecognisedWord {
    QString text;
    QPointF origin;     // where its baseline starts
    int direction = 0;  // the way it reads, clockwise from left to right: 0, 90, 180 or 270
    double length = 0;  // along its baseline, in pixels
    double size = 0;    // across it (the height of its letters with descenders), in pixels
    QRectF bounds;      // the pixels it covers
    float confidence = 0;
};

// What recognising one page came to: its words, or why it has none.
struct PageText {
    enum class Outcome { Recognised, TooLarge, TimedOut, Failed };
    Outcome outcome = Outcome::Recognised;
    QList<RecognisedWord> words;
    QString problem;  // why not recognised, in words for the publisher's progress line
};

// A recogniser with its language data loaded, kept for the life of the process.
class Recogniser {
public:
    virtual ~Recogniser() = default;
    // Recognises a black and white, grey or colour page of the given resolution within
    // `timeLimitMs` (0: no limit).
    virtual PageText recognise(const QImage& image, double dpiX, double dpiY, int timeLimitMs) = 0;
};

// A page of a PDF that holds pictures and no text, as a reader shows it: its crop box in user
// space, its turn (/Rotate) and the resolution of its largest picture.
struct PictureOnlyPage {
    int index = 0;  // from 0
    QRectF box;
    int rotate = 0;
    int dpi = 0;
};

// The words read on a picture-only page rendered at `pixels` (its crop box, turned as shown).
struct PageWords {
    int index = 0;
    QSizeF pixels;
    QList<RecognisedWord> words;
};

// The entry points of the recogniser module ("zuzavizar-ocr" beside the program), loaded on the
// first job that asks for a text layer.
struct RecogniserModule {
    // A recogniser for languages written as "eng+deu"; null, with `problem` saying why (a
    // language pack that is not installed), when it cannot be made.
    using OpenFn = Recogniser* (*)(const QString& languages, QString& problem);
    // The installed language packs, and the folder that holds them.
    using LanguagesFn = QStringList (*)(QString& folder);
    // The pages of a PDF that hold only pictures; none for an encrypted PDF or one whose pages
    // draw forms (their text cannot be told). `problem` says why a PDF cannot be read.
    using PictureOnlyPagesFn = QList<PictureOnlyPage> (*)(const QString& path, QString& problem);
    // Writes the PDF anew as `out`, each page of `pages` with its words as an invisible text
    // layer over what it shows; everything else stays as it is, the pictures' data too.
    using AddTextLayersFn = bool (*)(const QString& path, const QString& out,
                                     const QList<PageWords>& pages, QString& problem);
    OpenFn open = nullptr;
    LanguagesFn languages = nullptr;
    PictureOnlyPagesFn pictureOnlyPages = nullptr;
    AddTextLayersFn addTextLayers = nullptr;
    QString problem;  // why the module could not be loaded
};

}  // namespace vpub::converter
