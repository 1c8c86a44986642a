#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include "converter/job.h"
#include "converter/recogniser.h"

namespace vpub::converter {

// The text layer of one document: the words of its raster pages, read by the recogniser that
// the process keeps loaded from one job to the next (one per process, for one set of
// languages at a time). Nothing here ever fails the document: a page that cannot be read is
// published without text, and notes() says why.
class TextLayer {
public:
    explicit TextLayer(const Job& job);

    bool wanted() const { return wanted_; }
    // The words of page `index` (from 0); none when the page gets no text layer.
    QList<RecognisedWord> words(const QImage& image, double dpiX, double dpiY, int index);
    // Lays the words of the pages of the PDF `path` that hold only pictures (a scan kept as a
    // PDF) over them; pages that hold text, and PDFs without such pages, stay as they are.
    // True when the file was rewritten with a text layer.
    bool addToPdf(const QString& path);
    // Why pages were published without text, one line each.
    const QStringList& notes() const { return notes_; }

private:
    Recogniser* recogniser();

    const Job& job_;
    bool wanted_ = false;
    bool unavailable_ = false;  // the recogniser cannot be had for this job
    QStringList notes_;
};

// The words placed in a picture `sx` times as wide and `sy` times as high.
QList<RecognisedWord> scaledWords(QList<RecognisedWord> words, double sx, double sy);

// The installed language packs and the folder that holds them; `problem` says why they cannot
// be listed (the recogniser module is missing).
struct InstalledLanguages {
    QString folder;
    QStringList languages;
    QString problem;
};
InstalledLanguages installedLanguages();

}  // namespace vpub::converter
