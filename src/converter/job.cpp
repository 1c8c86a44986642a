/*
 * Turns the program's arguments into a checked Job in three steps. splitArguments() takes out the
 * options and joins the rest, splitBracketedValues() cuts that text into keys and raw values, and
 * jobFromValues() converts them and fills in defaults. Malformed text and bad values end in a
 * ConversionError, while unknown options and keys are only collected for the caller. The creation
 * time of the job is not set here.
 */
#include "converter/job.h"

#include <QRegularExpression>
#include <algorithm>

#include "converter/conversion_error.h"

namespace vpub::converter {

namespace {

// The names are in capitals because findMarkers() turns keys into capitals. A key that
// jobFromValues() newly reads belongs here too, or unknownKeys() will report it.
const QStringList& knownKeys() {
    static const QStringList keys = {
        QStringLiteral("BACKCOLOUR"), QStringLiteral("BPP"),       QStringLiteral("DOCTYPE"),
        QStringLiteral("DPI"),        QStringLiteral("EXTIN"),     QStringLiteral("EXTOUT"),
        QStringLiteral("FILEIN"),     QStringLiteral("FILEOUT"),   QStringLiteral("IMAGEX"),
        QStringLiteral("IMAGEY"),     QStringLiteral("PID"),       QStringLiteral("ROTATION"),
        QStringLiteral("REDLINES"),   QStringLiteral("TYPEX"),     QStringLiteral("OCR"),
        QStringLiteral("OCRLANG"),    QStringLiteral("OCRTIMEOUT")};
    return keys;
}

// True when a "[KEY=" at `pos` opens a value: first thing in the text or right after a "]".
bool opensValue(const QString& text, qsizetype pos) {
    // In "[FILEIN=a [X=1].pdf]" the character before "[X=", blanks skipped, is "a", so the inner
    // bracket stays part of the path.
    qsizetype i = pos - 1;
    while (i >= 0 && text[i].isSpace()) --i;
    return i < 0 || text[i] == QLatin1Char(']');
}

// Positions in the searched text: a value runs from its own valueStart up to the start of the next
// marker.
struct Marker {
    qsizetype start;       // position of "["
    qsizetype valueStart;  // position after "="
    QString key;
};

QList<Marker> findMarkers(const QString& text) {
    static const QRegularExpression opener(QStringLiteral(R"(\[([A-Za-z]+)=)"));
    QList<Marker> markers;
    for (auto it = opener.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        if (opensValue(text, m.capturedStart()))
            markers.append({m.capturedStart(), m.capturedEnd(), m.captured(1).toUpper()});
    }
    return markers;
}

// A missing key and a blank value both give the fallback. Anything that is not a whole decimal
// number within int's range throws.
int toInt(const QMap<QString, QString>& values, const QString& key, int fallback) {
    const QString text = values.value(key).trimmed();
    if (text.isEmpty()) return fallback;
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok) throw ConversionError(QStringLiteral("Invalid value for %1: %2").arg(key, text));
    return v;
}

// A missing or blank value is false, and -1 counts as true like 1; a word outside the two lists
// throws rather than passing for false.
bool toBool(const QMap<QString, QString>& values, const QString& key) {
    const QString text = values.value(key).trimmed().toLower();
    if (text.isEmpty() || text == QLatin1String("false") || text == QLatin1String("0") ||
        text == QLatin1String("no"))
        return false;
    if (text == QLatin1String("true") || text == QLatin1String("-1") ||
        text == QLatin1String("1") || text == QLatin1String("yes"))
        return true;
    throw ConversionError(QStringLiteral("Invalid value for %1: %2").arg(key, values.value(key)));
}

// The colour value counts red in the low byte and blue in the high byte.
QRgb toColour(int value) {
    if (value < 0 || value > 0xFFFFFF)
        throw ConversionError(QStringLiteral("Invalid value for BACKCOLOUR: %1").arg(value));
    // 255 gives pure red and 16711680 (FF0000) pure blue.
    return qRgb(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

int toRotation(int degrees) {
    if (degrees % 90 != 0)
        throw ConversionError(
            QStringLiteral("Unsupported rotation %1 (use 0, 90, 180 or 270)").arg(degrees));
    // The remainder keeps the sign in C++, so 360 is added before the second one: -90 becomes 270,
    // and 450 becomes 90.
    return ((degrees % 360) + 360) % 360;
}

void checkRange(const QString& key, int value, int low, int high) {
    // 0 passes whatever the range, since it stands for "not given" in the job.
    if (value != 0 && (value < low || value > high))
        throw ConversionError(QStringLiteral("Unsupported %1 %2 (use %3 to %4)")
                                  .arg(key)
                                  .arg(value)
                                  .arg(low)
                                  .arg(high));
}

// Seconds, fractions allowed, as milliseconds.
int toMilliseconds(const QMap<QString, QString>& values, const QString& key) {
    const QString text = values.value(key).trimmed();
    if (text.isEmpty()) return 0;
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    // The limit of one day also keeps the milliseconds, at most 86400000, within an int.
    if (!ok || seconds < 0 || seconds > 86400)
        throw ConversionError(QStringLiteral("Invalid value for %1: %2").arg(key, text));
    // 0.0004 seconds would be cut to 0, which means no limit, so a positive time becomes at least
    // 1 ms.
    return seconds > 0 ? std::max(1, int(seconds * 1000)) : 0;
}

// Whether the arguments so far leave a bracketed value open: a path split at a blank may go on
// with a part that begins with "-".
bool insideValue(const QStringList& before) {
    const QString text = before.join(QLatin1Char(' '));
    // After "[FILEIN=my" the last "[" has no "]" behind it, so a following "-old.pdf]" belongs to
    // the path. A bracket that does not occur counts as position -1.
    return text.lastIndexOf(QLatin1Char('[')) > text.lastIndexOf(QLatin1Char(']'));
}

}  // namespace

Arguments splitArguments(const QStringList& argumentsAfterProgram) {
    Arguments out;
    QStringList rest;
    for (const QString& a : argumentsAfterProgram) {
        if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            out.help = true;
        else if (a == QLatin1String("--version"))
            out.version = true;
        else if (a == QLatin1String("--serve"))
            out.serve = true;
        else if (a == QLatin1String("--languages"))
            out.languages = true;
        else if (a.startsWith(QLatin1Char('-')) && !insideValue(rest))
            out.unknownOptions << a;
        else
            rest << a;
    }
    // One blank between the parts makes a path whole again that was split at single blanks.
    out.text = rest.join(QLatin1Char(' '));
    return out;
}

QMap<QString, QString> splitBracketedValues(const QString& text) {
    const QList<Marker> markers = findMarkers(text);
    // Without a marker the whole text counts as lying before the first one: stray words throw, and
    // blank text gives an empty map.
    const qsizetype firstStart = markers.isEmpty() ? text.size() : markers.first().start;
    if (!text.left(firstStart).trimmed().isEmpty())
        throw ConversionError(
            QStringLiteral("Unexpected text on the command line: %1").arg(text.trimmed()));
    QMap<QString, QString> values;
    for (qsizetype i = 0; i < markers.size(); ++i) {
        const qsizetype end = i + 1 < markers.size() ? markers[i + 1].start : text.size();
        QString value = text.mid(markers[i].valueStart, end - markers[i].valueStart);
        while (!value.isEmpty() && value.back().isSpace()) value.chop(1);
        // Blanks after the value are gone by now, so "] [" between two values is fine. Only the
        // final "]" is then cut off, and "[FILEIN=a[1].pdf]" gives "a[1].pdf".
        if (!value.endsWith(QLatin1Char(']')))
            throw ConversionError(QStringLiteral("Missing ] after [%1=").arg(markers[i].key));
        value.chop(1);
        // A key given twice keeps its last value.
        values.insert(markers[i].key, value);
    }
    return values;
}

QStringList unknownKeys(const QMap<QString, QString>& values) {
    QStringList unknown;
    for (const QString& key : values.keys())
        if (!knownKeys().contains(key)) unknown << key;
    return unknown;
}

Job jobFromValues(const QMap<QString, QString>& values) {
    Job job;
    // The paths are kept with their blanks; only the tests for emptiness at the end trim them.
    job.fileIn = values.value(QStringLiteral("FILEIN"));
    job.fileOut = values.value(QStringLiteral("FILEOUT"));
    job.processId = values.value(QStringLiteral("PID"));
    job.extIn = values.value(QStringLiteral("EXTIN")).trimmed();
    job.extOut = values.value(QStringLiteral("EXTOUT")).trimmed();
    // The default holds only when the key is absent: "[DOCTYPE=]" gives an empty type, not "Auto".
    job.docType = values.value(QStringLiteral("DOCTYPE"), job.docType);
    job.background = toColour(toInt(values, QStringLiteral("BACKCOLOUR"), 0xFFFFFF));
    job.bitsPerPixel = toInt(values, QStringLiteral("BPP"), 0);
    checkRange(QStringLiteral("bits per pixel"), job.bitsPerPixel, 1, 32);
    job.dpi = toInt(values, QStringLiteral("DPI"), 0);
    checkRange(QStringLiteral("DPI"), job.dpi, 10, 4800);
    job.rotation = toRotation(toInt(values, QStringLiteral("ROTATION"), 0));
    job.redlines = toBool(values, QStringLiteral("REDLINES"));
    job.typex = toBool(values, QStringLiteral("TYPEX"));
    job.textLayer = toBool(values, QStringLiteral("OCR"));
    // A blank value keeps the job's default language, unlike a blank DOCTYPE.
    if (const QString languages = values.value(QStringLiteral("OCRLANG")).trimmed();
        !languages.isEmpty())
        job.textLanguages = languages;
    job.textTimeLimitMs = toMilliseconds(values, QStringLiteral("OCRTIMEOUT"));
    // The paths are checked last, so a bad value elsewhere is reported before a missing file.
    if (job.fileIn.trimmed().isEmpty())
        throw ConversionError(QStringLiteral("No input file: [FILEIN=] is missing or empty"));
    if (job.fileOut.trimmed().isEmpty())
        throw ConversionError(QStringLiteral("No output file: [FILEOUT=] is missing or empty"));
    return job;
}

}  // namespace vpub::converter
