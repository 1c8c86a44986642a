/*
 * Finds the words of a document's pages through a recogniser that is loaded on demand and kept
 * between jobs. Raster pages come in through words(); a finished PDF goes through addToPdf(),
 * which has its picture-only pages rendered, reads them with the same words() and has the module
 * write a layered copy that takes the PDF's place. Both ask recogniser(), which reuses the kept
 * one when the languages match. Reasons for leaving text out are gathered as notes for the caller.
 */
#include "converter/text_layer.h"

#include <QFile>
#include <QLibrary>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "converter/own_modules.h"
#include "converter/readers.h"

namespace vpub::converter {

namespace {

// The recogniser lives in a module of its own, loaded on the first job that asks for a text
// layer: a converter that never makes one never loads it.
const RecogniserModule& module() {
    // Runs once per process, so a failed load is remembered and not tried again. The function
    // pointers outlive the local QLibrary, whose destructor does not unload the module.
    static const RecogniserModule loaded = [] {
        RecogniserModule m;
        QLibrary library;
        if (!loadOwnModule(library, QStringLiteral("zuzavizar-ocr"), m.problem)) return m;
        m.open = reinterpret_cast<RecogniserModule::OpenFn>(library.resolve("vpubOpenRecogniser"));
        m.languages = reinterpret_cast<RecogniserModule::LanguagesFn>(
            library.resolve("vpubRecogniserLanguages"));
        m.pictureOnlyPages = reinterpret_cast<RecogniserModule::PictureOnlyPagesFn>(
            library.resolve("vpubPictureOnlyPages"));
        m.addTextLayers = reinterpret_cast<RecogniserModule::AddTextLayersFn>(
            library.resolve("vpubAddTextLayers"));
        // One missing entry point sets the problem, but those that were found stay set: callers
        // test the problem or the pointer they need.
        if (!m.open || !m.languages || !m.pictureOnlyPages || !m.addTextLayers)
            m.problem = library.errorString();
        return m;
    }();
    return loaded;
}

// Why the languages ("eng+deu") cannot name language packs, or "": each name is a data file's
// name, so none may lead out of the recogniser's folder.
QString badLanguages(const QString& languages) {
    // "eng+deu" matches; "../eng" does not, as dots and slashes are not allowed, nor does "eng+",
    // where a name must follow the plus.
    static const QRegularExpression names(
        QStringLiteral(R"(^[A-Za-z0-9_\-]+(\+[A-Za-z0-9_\-]+)*$)"));
    if (names.match(languages).hasMatch()) return {};
    return QStringLiteral("\"%1\" does not name language packs (write them as eng+deu)")
        .arg(languages);
}

// The recogniser the process keeps, with the languages it was made for.
struct Kept {
    QString languages;
    std::unique_ptr<Recogniser> recogniser;
};
Kept& kept() {
    static Kept k;
    return k;
}

}  // namespace

// The job is held by reference and must outlive this object.
TextLayer::TextLayer(const Job& job) : job_(job), wanted_(job.textLayer) {}

Recogniser* TextLayer::recogniser() {
    if (unavailable_) return nullptr;
    Kept& k = kept();
    if (k.recogniser && k.languages == job_.textLanguages) return k.recogniser.get();
    QString problem = badLanguages(job_.textLanguages);
    const RecogniserModule& m = module();
    if (problem.isEmpty() && !m.problem.isEmpty())
        problem = QStringLiteral("the recogniser cannot be loaded: ") + m.problem;
    if (problem.isEmpty()) {
        // The old recogniser goes before the new one is made, so two sets of language data are
        // never loaded together. If opening fails, none is kept and the next job opens one again.
        k.recogniser.reset();
        k.recogniser.reset(m.open(job_.textLanguages, problem));
        k.languages = job_.textLanguages;
    }
    if (k.recogniser) return k.recogniser.get();
    // Later pages of this document return at once, which leaves one note for the document instead
    // of one per page.
    unavailable_ = true;
    notes_ << QStringLiteral("%1 is published without a text layer: %2").arg(job_.fileIn, problem);
    return nullptr;
}

QList<RecognisedWord> TextLayer::words(const QImage& image, double dpiX, double dpiY, int index) {
    if (!wanted_) return {};
    Recogniser* r = recogniser();
    if (!r) return {};
    const PageText text = r->recognise(image, dpiX, dpiY, job_.textTimeLimitMs);
    if (text.outcome == PageText::Outcome::Recognised) return text.words;
    // The file name and the problem go in with a single arg() call, so a "%3" inside the file name
    // is not taken for a place marker.
    notes_ << QStringLiteral("Page %1 of %2 is published without text: %3")
                  .arg(index + 1)
                  .arg(job_.fileIn, text.problem);
    return {};
}

bool TextLayer::addToPdf(const QString& path) {
    if (!wanted_) return false;
    const RecogniserModule& m = module();
    if (!m.pictureOnlyPages) {
        recogniser();  // notes why
        return false;
    }
    QString problem;
    const QList<PictureOnlyPage> pages = m.pictureOnlyPages(path, problem);
    if (!problem.isEmpty())
        notes_
            << QStringLiteral("%1 is published without a text layer: %2").arg(job_.fileIn, problem);
    // The empty list is tested first: a PDF without picture-only pages never causes language data
    // to be loaded.
    if (pages.isEmpty() || !recogniser()) return false;
    // Read in grey at the resolution of the pages' pictures, as the reader shows the pages.
    Job reading = job_;
    // The words are placed on the page as a reader shows it, so the job's own rotation must not
    // turn the rendering.
    reading.rotation = 0;
    reading.bitsPerPixel = 8;
    reading.background = qRgb(255, 255, 255);
    reading.dpi = 0;
    // One resolution serves all the pages, the highest among them: with pictures at 200 and 300
    // dpi, both pages are rendered at 300.
    for (const PictureOnlyPage& page : pages) reading.dpi = std::max(reading.dpi, page.dpi);
    const std::unique_ptr<PageSource> source = openPdfSource(path, job_.fileIn, reading);
    QList<PageWords> read;
    for (const PictureOnlyPage& page : pages) {
        const SourcePage rendered = source->page(page.index);
        QList<RecognisedWord> found = words(rendered.image, reading.dpi, reading.dpi, page.index);
        if (!found.isEmpty())
            read.append({page.index, QSizeF(rendered.image.size()), std::move(found)});
    }
    if (read.isEmpty()) return false;
    // Beside the original, so that the rename stays within one folder.
    const QString layered = path + QStringLiteral(".text");
    // The layered file replaces the plain one in one step: one of the two is always there.
    if (m.addTextLayers(path, layered, read, problem) &&
        std::rename(QFile::encodeName(layered).constData(), QFile::encodeName(path).constData()) ==
            0)
        return true;
    QFile::remove(layered);
    notes_ << QStringLiteral("%1 is published without a text layer: %2").arg(job_.fileIn, problem);
    return false;
}

QList<RecognisedWord> scaledWords(QList<RecognisedWord> words, double sx, double sy) {
    for (RecognisedWord& word : words) {
        // Length follows the baseline and size crosses it, so a turned word swaps the factors.
        // With sx 2 and sy 3, a word of direction 90, length 100 and size 20 becomes 300 long and
        // 40 in size.
        const bool across = word.direction == 0 || word.direction == 180;
        word.origin = QPointF(word.origin.x() * sx, word.origin.y() * sy);
        word.length *= across ? sx : sy;
        word.size *= across ? sy : sx;
        word.bounds = QRectF(QPointF(word.bounds.left() * sx, word.bounds.top() * sy),
                             QPointF(word.bounds.right() * sx, word.bounds.bottom() * sy));
    }
    return words;
}

InstalledLanguages installedLanguages() {
    InstalledLanguages out;
    const RecogniserModule& m = module();
    out.problem = m.problem;
    // Without this entry point the list and the folder stay empty, and the problem tells why.
    if (m.languages) out.languages = m.languages(out.folder);
    return out;
}

}  // namespace vpub::converter
