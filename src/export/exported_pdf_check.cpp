#include "export/exported_pdf_check.h"

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>
#include <optional>

namespace vpub {

namespace {

QString unreadable(const QString& problem) {
    return QStringLiteral("Exported file is unreadable: ") + problem;
}

bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// The objects of a PDF as its own cross-reference tables place them.
class PdfObjects {
public:
    explicit PdfObjects(const QByteArray& bytes) : b_(bytes) {}

    // Reads the tables from "startxref" along their /Prev chain; "" or what is wrong.
    QString readTables() {
        const qsizetype tail = b_.lastIndexOf("startxref");
        static const QRegularExpression startRe(QStringLiteral("^startxref\\s+(\\d+)"));
        const auto start = tail < 0 ? QRegularExpressionMatch()
                                    : startRe.match(QString::fromLatin1(b_.mid(tail, 64)));
        if (!start.hasMatch()) return QStringLiteral("it has no cross-reference table");
        qint64 at = start.captured(1).toLongLong();
        for (int sections = 0; at >= 0 && sections < 1000; ++sections) {
            if (at >= b_.size()) return QStringLiteral("its cross-reference table is missing");
            if (!b_.mid(at, 4).startsWith("xref")) {
                // A cross-reference stream: its objects are found by walking the file.
                static const QRegularExpression stream(
                    QStringLiteral("^\\d+\\s+\\d+\\s+obj\\s*<<[^>]*/Type\\s*/XRef\\b"));
                if (!stream.match(QString::fromLatin1(b_.mid(at, 512))).hasMatch())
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
    const QMap<int, qint64>& offsets() const { return offsets_; }

    // The offset of "N G obj" when an object starts there.
    bool objectAt(qint64 at, int object) const {
        static const QRegularExpression head(QStringLiteral("^(\\d+)\\s+\\d+\\s+obj\\b"));
        const auto m = head.match(QString::fromLatin1(b_.mid(at, 32)));
        return m.hasMatch() && m.captured(1).toInt() == object;
    }

private:
    // One table and its trailer; `next` gets the /Prev offset, or -1.
    QString readSection(qint64 at, qint64& next) {
        qint64 line = at + 4;
        static const QRegularExpression subsection(QStringLiteral("^\\s*(\\d+)\\s+(\\d+)\\s*\\n"));
        for (;;) {
            const QString head = QString::fromLatin1(b_.mid(line, 40));
            const auto m = subsection.match(head);
            if (!m.hasMatch()) break;
            const int first = m.captured(1).toInt();
            const int count = m.captured(2).toInt();
            line += m.capturedLength(0);
            if (count < 0 || line + qint64(count) * 20 > b_.size())
                return QStringLiteral("its cross-reference table is damaged");
            for (int i = 0; i < count; ++i) {
                const QByteArray entry = b_.mid(line + qint64(i) * 20, 20);
                if (entry.size() < 18 || (entry[17] != 'n' && entry[17] != 'f'))
                    return QStringLiteral("its cross-reference table is damaged");
                if (entry[17] == 'n' && !offsets_.contains(first + i))
                    offsets_.insert(first + i, entry.left(10).toLongLong());
            }
            line += qint64(count) * 20;
        }
        const qsizetype trailer = b_.indexOf("trailer", line);
        if (trailer < 0 || trailer > line + 64)
            return QStringLiteral("its cross-reference table is damaged");
        static const QRegularExpression prev(QStringLiteral("/Prev\\s+(\\d+)"));
        const qsizetype end = b_.indexOf("startxref", trailer);
        const auto m =
            prev.match(QString::fromLatin1(b_.mid(trailer, end < 0 ? 4096 : end - trailer)));
        next = m.hasMatch() ? m.captured(1).toLongLong() : -1;
        return {};
    }

    const QByteArray& b_;
    QMap<int, qint64> offsets_;
    bool streamTable_ = false;
};

// The end of the dictionary that starts at `at` ("<<"), past its ">>"; -1 when it never ends.
qint64 dictionaryEnd(const QByteArray& b, qint64 at) {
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

struct Stream {
    int object = 0;
    QByteArray dictionary;
    qint64 dataStart = 0;
};

// The value of an integer, direct or the object it refers to.
std::optional<qint64> lengthOf(const QByteArray& b, const QByteArray& dictionary,
                               const QMap<int, qint64>& offsets) {
    static const QRegularExpression re(QStringLiteral("/Length\\s+(\\d+)(?:\\s+(\\d+)\\s+R)?"));
    const auto m = re.match(QString::fromLatin1(dictionary));
    if (!m.hasMatch()) return std::nullopt;
    if (m.captured(2).isEmpty()) return m.captured(1).toLongLong();
    const qint64 at = offsets.value(m.captured(1).toInt(), -1);
    if (at < 0) return std::nullopt;
    static const QRegularExpression value(QStringLiteral("^\\d+\\s+\\d+\\s+obj\\s*(\\d+)"));
    const auto v = value.match(QString::fromLatin1(b.mid(at, 64)));
    return v.hasMatch() ? std::optional<qint64>(v.captured(1).toLongLong()) : std::nullopt;
}

// Flate data inflates with its checksum (an empty stream holds only its header and checksum).
bool inflates(const QByteArray& data) {
    if (data.size() <= 8) return true;
    const quint32 guess = quint32(std::min<qsizetype>(data.size() * 4, 64 * 1024 * 1024));
    QByteArray framed(4, '\0');
    framed[0] = char(guess >> 24);
    framed[1] = char(guess >> 16);
    framed[2] = char(guess >> 8);
    framed[3] = char(guess);
    framed += data;
    return !qUncompress(framed).isEmpty();
}

// What is wrong with the stream's data, or "".
QString streamProblem(const QByteArray& b, const Stream& s, const QMap<int, qint64>& offsets) {
    const std::optional<qint64> length = lengthOf(b, s.dictionary, offsets);
    if (!length || *length < 0 || s.dataStart + *length > b.size())
        return QStringLiteral("its length is wrong");
    qint64 end = s.dataStart + *length;
    while (end < b.size() && isSpace(b[end])) ++end;
    if (!b.mid(end, 9).startsWith("endstream")) return QStringLiteral("its length is wrong");
    static const QRegularExpression flate(
        QStringLiteral("/Filter\\s*(?:/FlateDecode|\\[\\s*/FlateDecode\\s*\\])"));
    if (flate.match(QString::fromLatin1(s.dictionary)).hasMatch() &&
        !inflates(b.mid(s.dataStart, *length)))
        return QStringLiteral("its Flate data is damaged");
    return {};
}

struct Walk {
    QList<Stream> streams;
    int pages = 0;
    bool packedObjects = false;  // objects inside object streams: pages may be among them
};

// Every object of the file in its order: its dictionary, and where its stream data starts.
Walk walkObjects(const QByteArray& b) {
    Walk walk;
    static const QRegularExpression object(QStringLiteral("(?<![0-9])(\\d+)\\s+\\d+\\s+obj\\b"));
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![A-Za-z])"));
    static const QRegularExpression packed(QStringLiteral("/Type\\s*/(ObjStm|XRef)\\b"));
    qint64 at = 0;
    const QString text = QString::fromLatin1(b);
    for (auto it = object.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        if (m.capturedStart(0) < at) continue;  // inside the data of a stream
        qint64 i = m.capturedEnd(0);
        while (i < b.size() && isSpace(b[i])) ++i;
        if (!b.mid(i, 2).startsWith("<<")) continue;
        const qint64 end = dictionaryEnd(b, i);
        if (end < 0) break;
        const QByteArray dictionary = b.mid(i, end - i);
        if (page.match(QString::fromLatin1(dictionary)).hasMatch()) ++walk.pages;
        if (packed.match(QString::fromLatin1(dictionary)).hasMatch()) walk.packedObjects = true;
        qint64 j = end;
        while (j < b.size() && isSpace(b[j])) ++j;
        at = end;
        if (!b.mid(j, 6).startsWith("stream")) continue;
        j += 6;
        if (b.mid(j, 2) == "\r\n")
            j += 2;
        else if (j < b.size() && (b[j] == '\n' || b[j] == '\r'))
            ++j;
        walk.streams.append({m.captured(1).toInt(), dictionary, j});
        const qsizetype after = b.indexOf("endstream", j);
        at = after < 0 ? b.size() : after;
    }
    return walk;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

QString fnCheckExportedPdf(const QString& path, int expectedPages) {
    const QByteArray b = readFile(path);
    if (!b.startsWith("%PDF-")) return unreadable(QStringLiteral("it is not a PDF file"));
    PdfObjects objects(b);
    const QString tableProblem = objects.readTables();
    if (!tableProblem.isEmpty()) return unreadable(tableProblem);
    for (auto it = objects.offsets().begin(); it != objects.offsets().end(); ++it)
        if (!objects.objectAt(it.value(), it.key()))
            return unreadable(QStringLiteral("its cross-reference table does not point at "
                                             "object %1")
                                  .arg(it.key()));
    const Walk walk = walkObjects(b);
    for (const Stream& s : walk.streams) {
        const QString problem = streamProblem(b, s, objects.offsets());
        if (!problem.isEmpty())
            return unreadable(QStringLiteral("object %1: %2").arg(s.object).arg(problem));
    }
    if (expectedPages >= 0 && !walk.packedObjects && !objects.walkedOnly() &&
        walk.pages != expectedPages)
        return unreadable(
            QStringLiteral("it has %1 pages instead of %2").arg(walk.pages).arg(expectedPages));
    return {};
}

int fnSourcePageCount(const QString& path) {
    const QByteArray b = readFile(path);
    if (b.startsWith("%PDF-")) {
        const Walk walk = walkObjects(b);
        return walk.packedObjects ? -1 : walk.pages;
    }
    if (!b.startsWith("%!")) return -1;
    // The header's count, or the trailer's (the last one) when the header says "(atend)".
    static const QRegularExpression pages(QStringLiteral("^%%Pages:[ \\t]*(\\S*)"),
                                          QRegularExpression::MultilineOption);
    const QString text = QString::fromLatin1(b);
    QString header, last;
    for (auto it = pages.globalMatch(text); it.hasNext();) {
        const QString value = it.next().captured(1);
        if (header.isEmpty()) header = value;
        last = value;
    }
    bool ok = false;
    const int stated = (header == QLatin1String("(atend)") ? last : header).toInt(&ok);
    if (ok) return stated;
    static const QRegularExpression page(QStringLiteral("^%%Page:"),
                                         QRegularExpression::MultilineOption);
    int count = 0;
    for (auto it = page.globalMatch(text); it.hasNext(); it.next()) ++count;
    return count > 0 ? count : -1;
}

}  // namespace vpub
