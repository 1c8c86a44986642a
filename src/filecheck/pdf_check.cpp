#include "filecheck/pdf_check.h"

#include <zlib.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <optional>

#include "filecheck/ccitt.h"
#include "filecheck/jpeg_check.h"

namespace vpub {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A part of the bytes, cut to what there is.
QByteArrayView part(QByteArrayView b, qint64 at, qint64 length) {
    if (at < 0 || at >= b.size()) return {};
    return b.sliced(at, std::min(length, b.size() - at));
}

QString latin1(QByteArrayView b) {
    return QString::fromLatin1(b.data(), b.size());
}

// True when "endstream" follows `at`, after white space.
bool endstreamAt(QByteArrayView b, qint64 at) {
    while (at < b.size() && isSpace(b[at])) ++at;
    return part(b, at, 9) == QByteArrayView("endstream");
}

// The file as it is on the disk, mapped rather than read: a large drawing is never copied.
class MappedFile {
public:
    explicit MappedFile(const QString& path) : file_(path) {
        if (!file_.open(QIODevice::ReadOnly) || file_.size() <= 0) return;
        const uchar* map = file_.map(0, file_.size());
        if (map) bytes_ = QByteArrayView(reinterpret_cast<const char*>(map), file_.size());
    }
    QByteArrayView bytes() const { return bytes_; }

private:
    QFile file_;
    QByteArrayView bytes_;
};

// The objects of a PDF as its own cross-reference tables place them.
class PdfObjects {
public:
    explicit PdfObjects(QByteArrayView bytes) : b_(bytes) {}

    // Reads the tables from "startxref" along their /Prev chain; "" or what is wrong.
    QString readTables() {
        const qsizetype tail = b_.lastIndexOf(QByteArrayView("startxref"));
        static const QRegularExpression startRe(QStringLiteral("^startxref\\s+(\\d+)"));
        const auto start =
            tail < 0 ? QRegularExpressionMatch() : startRe.match(latin1(part(b_, tail, 64)));
        if (!start.hasMatch()) return QStringLiteral("it has no cross-reference table");
        qint64 at = start.captured(1).toLongLong();
        for (int sections = 0; at >= 0 && sections < 1000; ++sections) {
            if (at >= b_.size()) return QStringLiteral("its cross-reference table is missing");
            if (!part(b_, at, 4).startsWith("xref")) {
                // A cross-reference stream: its objects are found by walking the file.
                static const QRegularExpression stream(
                    QStringLiteral("^\\d+\\s+\\d+\\s+obj\\s*<<[^>]*/Type\\s*/XRef\\b"));
                if (!stream.match(latin1(part(b_, at, 512))).hasMatch())
                    return QStringLiteral("its cross-reference table is missing");
                streamTable_ = true;
                return {};
            }
            const QString problem = readSection(at, at);
            if (!problem.isEmpty()) return problem;
        }
        return {};
    }

    bool walkedOnly() const { return streamTable_; }
    bool encrypted() const { return encrypted_; }
    int root() const { return root_; }
    const QMap<int, qint64>& offsets() const { return offsets_; }

    // True when "N G obj" starts at `at` for that object.
    bool objectAt(qint64 at, int object) const {
        static const QRegularExpression head(QStringLiteral("^(\\d+)\\s+\\d+\\s+obj\\b"));
        const auto m = head.match(latin1(part(b_, at, 32)));
        return m.hasMatch() && m.captured(1).toInt() == object;
    }

private:
    // One table and its trailer; `next` gets the /Prev offset, or -1.
    QString readSection(qint64 at, qint64& next) {
        qint64 line = at + 4;
        static const QRegularExpression subsection(QStringLiteral("^\\s*(\\d+)\\s+(\\d+)\\s*\\n"));
        for (;;) {
            const auto m = subsection.match(latin1(part(b_, line, 40)));
            if (!m.hasMatch()) break;
            const int first = m.captured(1).toInt();
            const int count = m.captured(2).toInt();
            line += m.capturedLength(0);
            if (count < 0 || line + qint64(count) * 20 > b_.size())
                return QStringLiteral("its cross-reference table is damaged");
            for (int i = 0; i < count; ++i) {
                const QByteArrayView entry = part(b_, line + qint64(i) * 20, 20);
                if (entry.size() < 18 || (entry[17] != 'n' && entry[17] != 'f'))
                    return QStringLiteral("its cross-reference table is damaged");
                if (entry[17] == 'n' && !offsets_.contains(first + i))
                    offsets_.insert(first + i, entry.first(10).toByteArray().toLongLong());
            }
            line += qint64(count) * 20;
        }
        const qsizetype trailer = b_.indexOf(QByteArrayView("trailer"), line);
        if (trailer < 0 || trailer > line + 64)
            return QStringLiteral("its cross-reference table is damaged");
        const qsizetype end = b_.indexOf(QByteArrayView("startxref"), trailer);
        const QString text = latin1(part(b_, trailer, end < 0 ? 4096 : end - trailer));
        static const QRegularExpression prev(QStringLiteral("/Prev\\s+(\\d+)"));
        const auto m = prev.match(text);
        next = m.hasMatch() ? m.captured(1).toLongLong() : -1;
        if (text.contains(QLatin1String("/Encrypt"))) encrypted_ = true;
        // The newest trailer, read first, names the catalogue in force.
        static const QRegularExpression root(QStringLiteral("/Root\\s+(\\d+)\\s+\\d+\\s+R"));
        const auto r = root.match(text);
        if (root_ == 0 && r.hasMatch()) root_ = r.captured(1).toInt();
        return {};
    }

    QByteArrayView b_;
    QMap<int, qint64> offsets_;
    bool streamTable_ = false;
    bool encrypted_ = false;
    int root_ = 0;
};

// The end of the dictionary that starts at `at` ("<<"), past its ">>"; -1 when it never ends.
qint64 dictionaryEnd(QByteArrayView b, qint64 at) {
    int depth = 0;
    for (qint64 i = at; i + 1 < b.size(); ++i) {
        const char c = b[i];
        if (c == '(') {  // a string: brackets nest, a backslash escapes
            int nest = 0;
            for (; i < b.size(); ++i) {
                if (b[i] == '\\')
                    ++i;
                else if (b[i] == '(')
                    ++nest;
                else if (b[i] == ')' && --nest == 0)
                    break;
            }
        } else if (c == '<' && b[i + 1] == '<') {
            ++depth;
            ++i;
        } else if (c == '<') {  // a hex string
            while (i < b.size() && b[i] != '>') ++i;
        } else if (c == '>' && b[i + 1] == '>') {
            ++i;
            if (--depth == 0) return i + 1;
        }
    }
    return -1;
}

// The dictionary of an object the tables place; empty when there is none.
QByteArrayView dictionaryOf(QByteArrayView b, const QMap<int, qint64>& offsets, int object) {
    const qint64 at = offsets.value(object, -1);
    if (at < 0) return {};
    const qsizetype keyword = b.indexOf(QByteArrayView("obj"), at);
    if (keyword < 0 || keyword > at + 32) return {};
    qint64 i = keyword + 3;
    while (i < b.size() && isSpace(b[i])) ++i;
    if (!part(b, i, 2).startsWith("<<")) return {};
    const qint64 end = dictionaryEnd(b, i);
    return end < 0 ? QByteArrayView() : b.sliced(i, end - i);
}

// The pages under a node of the page tree as readers find them (the leaves of its /Kids),
// -1 when some node cannot be looked up. Page objects outside the tree do not count: a
// distiller may leave one of a page it never finished.
int pagesUnder(QByteArrayView b, const QMap<int, qint64>& offsets, int node, int depth = 0) {
    const QString dictionary = latin1(dictionaryOf(b, offsets, node));
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![A-Za-z])"));
    static const QRegularExpression kids(QStringLiteral("/Kids\\s*\\[([^\\]]*)\\]"));
    static const QRegularExpression reference(QStringLiteral("(\\d+)\\s+\\d+\\s+R"));
    if (page.match(dictionary).hasMatch()) return 1;
    const auto list = kids.match(dictionary);
    if (!list.hasMatch() || depth > 64) return -1;
    int pages = 0;
    for (auto it = reference.globalMatch(list.captured(1)); it.hasNext();) {
        const int under = pagesUnder(b, offsets, it.next().captured(1).toInt(), depth + 1);
        if (under < 0) return -1;
        pages += under;
    }
    return pages;
}

// The pages of the catalogue's page tree; -1 when it cannot be followed.
int pageTreePages(QByteArrayView b, const PdfObjects& objects) {
    static const QRegularExpression pages(QStringLiteral("/Pages\\s+(\\d+)\\s+\\d+\\s+R"));
    const auto m = pages.match(latin1(dictionaryOf(b, objects.offsets(), objects.root())));
    return m.hasMatch() ? pagesUnder(b, objects.offsets(), m.captured(1).toInt()) : -1;
}

struct Stream {
    int object = 0;
    QByteArrayView dictionary;
    qint64 dataStart = 0;
    std::optional<qint64> length;  // as lengthOf reads it
};

// The value of the stream's /Length, direct or the object it refers to: -1 when it has none or
// names no number, std::nullopt when it names an object that no table places (one packed into
// an object stream).
std::optional<qint64> lengthOf(QByteArrayView b, QByteArrayView dictionary,
                               const QMap<int, qint64>& offsets) {
    static const QRegularExpression re(QStringLiteral("/Length\\s+(\\d+)(?:\\s+(\\d+)\\s+R)?"));
    const auto m = re.match(latin1(dictionary));
    if (!m.hasMatch()) return -1;
    if (m.captured(2).isEmpty()) return m.captured(1).toLongLong();
    const qint64 at = offsets.value(m.captured(1).toInt(), -1);
    if (at < 0) return std::nullopt;
    static const QRegularExpression value(QStringLiteral("^\\d+\\s+\\d+\\s+obj\\s*(\\d+)"));
    const auto v = value.match(latin1(part(b, at, 64)));
    return v.hasMatch() ? v.captured(1).toLongLong() : -1;
}

struct Walk {
    QList<Stream> streams;
    bool encrypted = false;
};

// The number of the object whose "obj" keyword is at `at`, and where its head starts; -1 when
// the keyword is not an object's head.
qint64 objectHead(QByteArrayView b, qint64 at, int& number) {
    const qint64 after = at + 3;
    if (after < b.size() && !isSpace(b[after]) && b[after] != '<' && b[after] != '%') return -1;
    qint64 i = at - 1;
    const auto spaces = [&] {
        const qint64 from = i;
        while (i >= 0 && isSpace(b[i])) --i;
        return i < from;
    };
    const auto digits = [&] {
        const qint64 from = i;
        while (i >= 0 && isDigit(b[i])) --i;
        return i < from;
    };
    if (!spaces() || !digits() || !spaces()) return -1;
    const qint64 numberEnd = i + 1;
    if (!digits() || (i >= 0 && !isSpace(b[i]) && b[i] != '>' && b[i] != ']')) return -1;
    number = part(b, i + 1, numberEnd - i - 1).toByteArray().toInt();
    return i + 1;
}

// Every object of the file in its order: its dictionary, and where its stream data starts.
Walk walkObjects(QByteArrayView b, const QMap<int, qint64>& offsets) {
    Walk walk;
    static const QRegularExpression xref(QStringLiteral("/Type\\s*/XRef\\b"));
    qint64 at = 0;
    for (qint64 keyword = b.indexOf(QByteArrayView("obj"), at); keyword >= 0;
         keyword = b.indexOf(QByteArrayView("obj"), std::max(at, keyword + 3))) {
        int number = 0;
        if (objectHead(b, keyword, number) < 0) continue;
        qint64 i = keyword + 3;
        while (i < b.size() && isSpace(b[i])) ++i;
        at = i;
        if (!part(b, i, 2).startsWith("<<")) continue;
        const qint64 end = dictionaryEnd(b, i);
        if (end < 0) break;
        const QByteArrayView dictionary = b.sliced(i, end - i);
        const QString text = latin1(dictionary);
        if (xref.match(text).hasMatch() && text.contains(QLatin1String("/Encrypt")))
            walk.encrypted = true;
        qint64 j = end;
        while (j < b.size() && isSpace(b[j])) ++j;
        at = end;
        if (!part(b, j, 6).startsWith("stream")) continue;
        j += 6;
        if (part(b, j, 2).startsWith("\r\n"))
            j += 2;
        else if (j < b.size() && (b[j] == '\n' || b[j] == '\r'))
            ++j;
        const std::optional<qint64> length = lengthOf(b, dictionary, offsets);
        walk.streams.append({number, dictionary, j, length});
        // The data is passed over by its length when that is right, else up to its end.
        if (length && *length >= 0 && j + *length <= b.size() && endstreamAt(b, j + *length)) {
            at = j + *length;
        } else {
            const qsizetype after = b.indexOf(QByteArrayView("endstream"), j);
            at = after < 0 ? b.size() : after;
        }
    }
    return walk;
}

// The stream's filters in their order ("FlateDecode", "DCTDecode"), abbreviations spelled out.
QStringList filtersOf(QByteArrayView dictionary) {
    static const QRegularExpression filter(
        QStringLiteral("/Filter\\s*(/[A-Za-z0-9]+|\\[[^\\]]*\\])"));
    static const QRegularExpression name(QStringLiteral("/([A-Za-z0-9]+)"));
    const auto m = filter.match(latin1(dictionary));
    QStringList out;
    if (!m.hasMatch()) return out;
    for (auto it = name.globalMatch(m.captured(1)); it.hasNext();) {
        QString n = it.next().captured(1);
        if (n == QLatin1String("Fl")) n = QStringLiteral("FlateDecode");
        if (n == QLatin1String("DCT")) n = QStringLiteral("DCTDecode");
        if (n == QLatin1String("CCF")) n = QStringLiteral("CCITTFaxDecode");
        out << n;
    }
    return out;
}

std::optional<qint64> integer(const QString& text, const char* key) {
    const QRegularExpression re(QStringLiteral("/%1\\s+(-?\\d+)").arg(QLatin1String(key)));
    const auto m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1).toLongLong();
}

// Inflates Flate data through zlib, which checks its checksum at the end. The data comes out
// into `out` when it is given (up to `limit` bytes), else it is passed over a block at a time.
bool inflates(QByteArrayView data, QByteArray* out = nullptr, qsizetype limit = 0) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    qint64 left = data.size();
    char block[64 * 1024];
    int result = Z_OK;
    while (result == Z_OK) {
        if (z.avail_in == 0 && left > 0) {
            z.avail_in = uInt(std::min<qint64>(left, 1 << 30));
            left -= z.avail_in;
        }
        z.next_out = reinterpret_cast<Bytef*>(block);
        z.avail_out = sizeof block;
        result = inflate(&z, Z_NO_FLUSH);
        const qsizetype produced = qsizetype(sizeof block - z.avail_out);
        if (out) {
            if (out->size() + produced > limit) result = Z_MEM_ERROR;
            out->append(block, produced);
        }
        if (result == Z_BUF_ERROR && z.avail_in == 0 && left == 0) break;  // the data ends
        if (result == Z_BUF_ERROR) result = Z_OK;
    }
    inflateEnd(&z);
    return result == Z_STREAM_END;
}

// The largest JPEG that is inflated into memory to be decoded.
constexpr qsizetype kInflatedJpegLimit = 512 * 1024 * 1024;

// What is wrong with the data of a CCITT image, or "" (also when its parameters are of a kind
// the strict reading does not read: G3, rows aligned to bytes or with end-of-line codes).
QString faxProblem(QByteArrayView data, QByteArrayView dictionary) {
    const QString text = latin1(dictionary);
    static const QRegularExpression parms(QStringLiteral("/DecodeParms\\s*<<([^>]*)>>"));
    const auto m = parms.match(text);
    const QString p = m.hasMatch() ? m.captured(1) : QString();
    if (integer(p, "K").value_or(0) >= 0 || p.contains(QLatin1String("/EncodedByteAlign true")) ||
        p.contains(QLatin1String("/EndOfLine true")))
        return {};
    const qint64 columns = integer(p, "Columns").value_or(1728);
    const qint64 rows = integer(p, "Rows").value_or(integer(text, "Height").value_or(0));
    if (columns <= 0 || rows <= 0 || columns > 1 << 20 || rows > 1 << 20) return {};
    const G4Rows decoded =
        decodeG4(QByteArray::fromRawData(data.data(), data.size()), int(columns), int(rows));
    return decoded.ok() ? QString()
                        : QStringLiteral("its CCITT data is damaged: ") + decoded.problem;
}

// What is wrong with the stream's data, or "".
QString streamProblem(QByteArrayView b, const Stream& s, bool decode) {
    if (!s.length || *s.length < 0 || s.dataStart + *s.length > b.size()) {
        // A length kept in an object stream cannot be looked up here; the data then ends at
        // its "endstream".
        if (s.length) return QStringLiteral("its length is wrong");
    } else if (!endstreamAt(b, s.dataStart + *s.length)) {
        return QStringLiteral("its length is wrong");
    }
    if (!decode) return {};
    qint64 length = s.length.value_or(-1);
    if (length < 0) {
        const qsizetype end = b.indexOf(QByteArrayView("endstream"), s.dataStart);
        length = (end < 0 ? b.size() : end) - s.dataStart;
    }
    const QByteArrayView data = b.sliced(s.dataStart, length);
    const QStringList filters = filtersOf(s.dictionary);
    if (filters.isEmpty()) return {};
    if (filters.first() == QLatin1String("FlateDecode")) {
        // An empty stream holds at most its header and checksum.
        if (data.size() <= 8) return {};
        if (filters.size() == 2 && filters[1] == QLatin1String("DCTDecode")) {
            QByteArray jpeg;
            if (!inflates(data, &jpeg, kInflatedJpegLimit))
                return QStringLiteral("its Flate data is damaged");
            const QString problem = fnJpegProblem(jpeg);
            return problem.isEmpty() ? QString()
                                     : QStringLiteral("its JPEG data is damaged: ") + problem;
        }
        return inflates(data) ? QString() : QStringLiteral("its Flate data is damaged");
    }
    if (filters.size() > 1) return {};
    if (filters.first() == QLatin1String("DCTDecode")) {
        const QString problem = fnJpegProblem(data);
        return problem.isEmpty() ? QString()
                                 : QStringLiteral("its JPEG data is damaged: ") + problem;
    }
    if (filters.first() == QLatin1String("CCITTFaxDecode")) return faxProblem(data, s.dictionary);
    return {};
}

}  // namespace

PdfFileCheck fnCheckPdfFile(const QString& path) {
    PdfFileCheck out;
    const MappedFile file(path);
    const QByteArrayView b = file.bytes();
    if (!b.startsWith("%PDF-")) {
        out.problem = QStringLiteral("it is not a PDF file");
        return out;
    }
    PdfObjects objects(b);
    out.problem = objects.readTables();
    if (!out.problem.isEmpty()) return out;
    for (auto it = objects.offsets().begin(); it != objects.offsets().end(); ++it)
        if (!objects.objectAt(it.value(), it.key())) {
            out.problem = QStringLiteral("its cross-reference table does not point at object %1")
                              .arg(it.key());
            return out;
        }
    const Walk walk = walkObjects(b, objects.offsets());
    // Encrypted stream data cannot be decoded without its key: only its length is checked.
    const bool decode = !objects.encrypted() && !walk.encrypted;
    for (const Stream& s : walk.streams) {
        const QString problem = streamProblem(b, s, decode);
        if (!problem.isEmpty()) {
            out.problem = QStringLiteral("object %1: %2").arg(s.object).arg(problem);
            return out;
        }
    }
    out.pages = objects.walkedOnly() ? -1 : pageTreePages(b, objects);
    return out;
}

int fnPdfPages(const QString& path) {
    const MappedFile file(path);
    const QByteArrayView b = file.bytes();
    if (!b.startsWith("%PDF-")) return -1;
    PdfObjects objects(b);
    if (!objects.readTables().isEmpty() || objects.walkedOnly()) return -1;
    return pageTreePages(b, objects);
}

}  // namespace vpub
