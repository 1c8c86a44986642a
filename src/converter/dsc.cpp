/*
 * Scans a PostScript file's structuring comments for the turn each page asks for and the page
 * count the comments agree on. readPageTurns pulls lines from a LineReader and feeds them in file
 * order to a Reading, which keeps what the header, the pages and the trailer say apart. The order
 * matters, since the same comment counts differently before the first page, inside a page and in
 * the trailer. Once the file ends, the defaults are settled and given to pages without a turn of
 * their own.
 */
#include "converter/dsc.h"

#include <QFile>
#include <algorithm>
#include <optional>

namespace vpub::converter {

namespace {

int turnOf(const QByteArray& value) {
    return value.trimmed() == "Landscape" ? 90 : 0;
}

// The value of "%%Key:" when `line` is that comment.
std::optional<QByteArray> comment(const QByteArray& line, const char* key) {
    const QByteArray prefix = QByteArray("%%") + key + ':';
    if (!line.startsWith(prefix)) return std::nullopt;
    return line.mid(prefix.size()).trimmed();
}

// Walks the lines of a file that may end them with CR, LF or both, a block at a time, so that a
// large file is never held whole. Comment lines are short; a longer line is cut.
class LineReader {
public:
    explicit LineReader(const QString& path) : file_(path) {
        open_ = file_.open(QIODevice::ReadOnly);
    }

    bool next(QByteArray& line) {
        line.clear();
        while (open_) {
            if (at_ == block_.size()) {
                block_ = file_.read(64 * 1024);
                at_ = 0;
                if (block_.isEmpty()) return !line.isEmpty();
            }
            const char c = block_[at_++];
            if (c == '\n' || c == '\r') {
                // CR LF gives an empty line between its two bytes; passing over empty lines makes
                // all three line ends work, even when the pair falls across two blocks.
                if (!line.isEmpty()) return true;
            } else if (line.size() < kLongest) {
                line += c;
            }
        }
        return false;
    }

private:
    // Bytes past this length are still consumed up to the line end, so the tail of a long line
    // never shows up as a line of its own.
    static constexpr qsizetype kLongest = 255;
    QFile file_;
    bool open_ = false;
    QByteArray block_;
    qsizetype at_ = 0;
};

// The first number of a "%%Pages:" value ("3", "3 1"); std::nullopt for "(atend)" and others.
std::optional<int> pagesOf(const QByteArray& value) {
    bool ok = false;
    const int pages = value.split(' ').value(0).toInt(&ok);
    return ok ? std::optional<int>(pages) : std::nullopt;
}

// An empty optional means that the comment was absent, which a plain 0 (upright) could not tell
// apart.
struct Reading {
    std::optional<int> document, trailer, pageDefault;
    std::optional<int> headerPages, trailerPages;
    bool pagesAtEnd = false;
    bool inTrailer = false;
    int embedded = 0;  // depth of %%BeginDocument sections
    QList<std::optional<int>> pages;

    void take(const QByteArray& line) {
        if (line.startsWith("%%BeginDocument")) ++embedded;
        // Stopping at 0 keeps a stray end comment from making the next embedded document count as
        // the file's own.
        if (line.startsWith("%%EndDocument")) embedded = std::max(0, embedded - 1);
        if (embedded > 0 || !line.startsWith("%%")) return;
        if (line.startsWith("%%Page:")) pages.append(std::nullopt);
        if (line.startsWith("%%Trailer")) inTrailer = true;
        if (const auto value = comment(line, "Pages")) {
            if (inTrailer)
                trailerPages = pagesOf(*value);
            else if (pages.isEmpty() && !headerPages && !pagesAtEnd && *value == "(atend)")
                pagesAtEnd = true;
            else if (pages.isEmpty() && !headerPages && !pagesAtEnd)
                headerPages = pagesOf(*value);
        }
        // In the header the first value wins, in the trailer the last. "(atend)" leaves `document`
        // empty, so the trailer decides.
        if (const auto value = comment(line, "Orientation")) {
            if (inTrailer)
                trailer = turnOf(*value);
            else if (*value != "(atend)" && pages.isEmpty() && !document)
                document = turnOf(*value);
        }
        if (const auto value = comment(line, "PageOrientation")) {
            if (!pages.isEmpty() && !inTrailer)
                pages.last() = turnOf(*value);
            else if (pages.isEmpty())
                pageDefault = turnOf(*value);
        }
    }
};

}  // namespace

bool PageTurns::any() const {
    return rest != 0 || std::any_of(pages.begin(), pages.end(), [](int t) { return t != 0; });
}

PageTurns readPageTurns(const QString& path) {
    Reading reading;
    LineReader lines(path);
    QByteArray line;
    while (lines.next(line)) reading.take(line);
    const int whole = reading.document.value_or(reading.trailer.value_or(0));
    PageTurns turns;
    // With a Landscape header and three pages, the second marked Portrait, `rest` is 90 and the
    // pages become 90, 0, 90.
    turns.rest = reading.pageDefault.value_or(whole);
    turns.named = reading.document || reading.trailer || reading.pageDefault ||
                  std::any_of(reading.pages.begin(), reading.pages.end(),
                              [](const std::optional<int>& t) { return t.has_value(); });
    for (const std::optional<int>& page : reading.pages)
        turns.pages.append(page.value_or(turns.rest));
    const std::optional<int> stated =
        reading.pagesAtEnd ? reading.trailerPages : reading.headerPages;
    // "%%Pages: 3" with only two page comments gives no count, so the caller has to count pages
    // another way.
    if (stated && *stated > 0 && *stated == reading.pages.size()) turns.pageCount = stated;
    return turns;
}

}  // namespace vpub::converter
