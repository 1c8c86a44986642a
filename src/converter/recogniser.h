#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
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

// The entry points of the recogniser module ("zuzavizar-ocr" beside the program), loaded on the
// first job that asks for a text layer.
struct RecogniserModule {
    // A recogniser for languages written as "eng+deu"; null, with `problem` saying why (a
    // language pack that is not installed), when it cannot be made.
    using OpenFn = Recogniser* (*)(const QString& languages, QString& problem);
    // The installed language packs, and the folder that holds them.
    using LanguagesFn = QStringList (*)(QString& folder);
    OpenFn open = nullptr;
    LanguagesFn languages = nullptr;
    QString problem;  // why the module could not be loaded
};

}  // namespace vpub::converter
