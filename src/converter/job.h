#pragma once

#include <QDateTime>
#include <QMap>
#include <QRgb>
#include <QString>
#include <QStringList>

namespace vpub::converter {

// One conversion as the command line describes it.
struct Job {
    QString fileIn;
    QString fileOut;
    QString processId;  // names the error report
    QString extIn;      // overrides the input's format when given
    QString extOut;     // overrides the output's format when given
    QString docType = QStringLiteral("Auto");
    QRgb background = qRgb(255, 255, 255);
    int bitsPerPixel = 0;  // 0: as the input
    int dpi = 0;           // 0: not given
    int rotation = 0;      // clockwise: 0, 90, 180 or 270
    bool redlines = false;
    bool typex = false;
    // [OCR=True]: raster pages of a PDF output get an invisible text layer of the words read on
    // them, in the languages of [OCRLANG=] ("eng+deu"), each page within [OCRTIMEOUT=] seconds.
    bool textLayer = false;
    QString textLanguages = QStringLiteral("eng");
    int textTimeLimitMs = 0;  // 0: none
    QDateTime created;        // when the job runs: the creation date of a PDF it writes
};

// The "--" options taken out of the arguments and the bracketed text that is left.
struct Arguments {
    bool help = false;
    bool version = false;
    bool serve = false;      // "--serve": jobs come one per line on the standard input
    bool languages = false;  // "--languages": lists the recogniser's installed language packs
    QString text;            // the other arguments joined by blanks
    // Arguments that look like options ("-x", "--x") outside a bracketed value, unknown here.
    QStringList unknownOptions;
};
Arguments splitArguments(const QStringList& argumentsAfterProgram);

// Splits "[KEY=value][KEY=value]..." into upper-case keys and their values. A "[KEY=" starts a
// new value only at the start or right after a "]", so paths may hold brackets and blanks.
// Throws ConversionError for text outside the brackets or a value without its "]".
QMap<QString, QString> splitBracketedValues(const QString& text);

// Keys that this program does not know (they are ignored).
QStringList unknownKeys(const QMap<QString, QString>& values);

// Checks and converts the values; throws ConversionError naming the bad value.
Job jobFromValues(const QMap<QString, QString>& values);

}  // namespace vpub::converter
