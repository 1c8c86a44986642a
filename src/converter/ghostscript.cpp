/*
 * Runs the installed Ghostscript to turn PostScript into PDF, or to rewrite a PDF with its pages
 * turned. Both entry points build their own extra arguments and share one runner, which waits for
 * the program and throws ConversionError unless it leaves a non-empty output file. For PostScript,
 * the structuring comments are read first: they help decide whether pages are turned by comment,
 * by the direction of their text or not at all, and they supply the page count handed back.
 */
#include "converter/ghostscript.h"

#include <QFileInfo>
#include <QStandardPaths>

#include "converter/conversion_error.h"
#include "converter/dsc.h"
#include "platform/process.h"

namespace vpub::converter {

namespace {

constexpr int kTimeoutMs = 10 * 60 * 1000;

// Ghostscript reads "%" in an output name as a page-number template.
QString outputFileArgument(const QString& path) {
    QString escaped = path;
    escaped.replace(QLatin1Char('%'), QLatin1String("%%"));
    return QStringLiteral("-sOutputFile=") + escaped;
}

// Keeps the last two non-blank lines, joined by a space, so that the reason stays on one line.
QString lastLines(const QByteArray& text) {
    QStringList lines = QString::fromLocal8Bit(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& l : lines) l = l.trimmed();
    lines.removeAll(QString());
    return lines.mid(std::max<qsizetype>(0, lines.size() - 2)).join(QLatin1String(" "));
}

void runPdfWrite(const QString& input, const QString& output, const QStringList& extra,
                 bool turnByText = false) {
    const QString gs = QStandardPaths::findExecutable(QStringLiteral("gs"));
    if (gs.isEmpty())
        throw ConversionError(
            QStringLiteral("Ghostscript (gs) is not installed; it is needed for %1").arg(input));
    ProcessRequest request;
    request.program = gs;
    // The order counts: `extra` may end in "-c" and PostScript code, and "-f" closes that code so
    // that the path after it is read as a file.
    request.arguments = QStringList{QStringLiteral("-q"),
                                    QStringLiteral("-dNOPAUSE"),
                                    QStringLiteral("-dBATCH"),
                                    QStringLiteral("-dSAFER"),
                                    QStringLiteral("-sDEVICE=pdfwrite"),
                                    turnByText ? QStringLiteral("-dAutoRotatePages=/PageByPage")
                                               : QStringLiteral("-dAutoRotatePages=/None"),
                                    outputFileArgument(output)} +
                        extra +
                        QStringList{QStringLiteral("-f"), QFileInfo(input).absoluteFilePath()};
    request.timeoutMs = kTimeoutMs;
    const ProcessOutcome outcome = runAndWait(request, nullptr);
    const QFileInfo result(output);
    if (!outcome.ok() || !result.exists() || result.size() == 0) {
        QString why = lastLines(outcome.stdErr + '\n' + outcome.stdOut);
        // The program's own words come first; the process error serves only when it printed
        // nothing.
        if (why.isEmpty()) why = outcome.errorText;
        throw ConversionError(QStringLiteral("Ghostscript could not convert %1: %2")
                                  .arg(input, why.isEmpty() ? QStringLiteral("no output") : why));
    }
}

// Gives each page the turn its comments ask for, as the page's /Rotate: Ghostscript's own
// reading of the comments comes only with its guess at the turn of pages without them, which a
// document that names its orientation must not get.
QString turnPagesCode(const PageTurns& turns) {
    QStringList pages;
    for (int turn : turns.pages) pages << QString::number(turn);
    // BeginPage receives the number of pages already shown, so it indexes the array from 0; past
    // the array's end `rest` applies. With turns 90 0 and a rest of 0, the first page gets /Rotate
    // 90 and the others no mark.
    return QStringLiteral(
               "/vpub_turns [%1] def /vpub_rest %2 def "
               "<< /BeginPage { dup vpub_turns length lt { vpub_turns exch get } "
               "{ pop vpub_rest } ifelse dup 0 ne "
               "{ [ /Rotate 3 -1 roll /PAGE pdfmark } { pop } ifelse } >> "
               "setpagedevice")
        .arg(pages.join(QLatin1Char(' ')))
        .arg(turns.rest);
}

}  // namespace

std::optional<int> postScriptToPdf(const QString& input, const QString& output, bool eps,
                                   bool turnByText) {
    QStringList extra;
    if (eps) extra << QStringLiteral("-dEPSCrop");
    const PageTurns turns = readPageTurns(input);
    if (turns.any()) extra << QStringLiteral("-c") << turnPagesCode(turns);
    // A document that names its orientation is not turned by its text, even when it only says
    // Portrait and so needs no turning code.
    runPdfWrite(input, output, extra, turnByText && !eps && !turns.named);
    return turns.pageCount;
}

// Expects 90, 180 or 270: any value but the first two, 0 included, gets the counter-clockwise
// turn, so a PDF to be left as it is must not come here.
void rotatePdf(const QString& input, const QString& output, int degrees) {
    // The page device's orientation 3 turns pages clockwise by 90 degrees, 1 counter-clockwise.
    const int orientation = degrees == 90 ? 3 : degrees == 180 ? 2 : 1;
    runPdfWrite(input, output,
                {QStringLiteral("-c"),
                 QStringLiteral("<</Orientation %1>> setpagedevice").arg(orientation)});
}

}  // namespace vpub::converter
