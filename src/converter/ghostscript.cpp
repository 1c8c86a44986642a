#include "converter/ghostscript.h"

#include <QFileInfo>
#include <QStandardPaths>

#include "converter/conversion_error.h"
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

QString lastLines(const QByteArray& text) {
    QStringList lines = QString::fromLocal8Bit(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& l : lines) l = l.trimmed();
    lines.removeAll(QString());
    return lines.mid(std::max<qsizetype>(0, lines.size() - 2)).join(QLatin1String(" "));
}

void runPdfWrite(const QString& input, const QString& output, const QStringList& extra) {
    const QString gs = QStandardPaths::findExecutable(QStringLiteral("gs"));
    if (gs.isEmpty())
        throw ConversionError(
            QStringLiteral("Ghostscript (gs) is not installed; it is needed for %1").arg(input));
    ProcessRequest request;
    request.program = gs;
    request.arguments = QStringList{QStringLiteral("-q"),
                                    QStringLiteral("-dNOPAUSE"),
                                    QStringLiteral("-dBATCH"),
                                    QStringLiteral("-dSAFER"),
                                    QStringLiteral("-sDEVICE=pdfwrite"),
                                    QStringLiteral("-dAutoRotatePages=/None"),
                                    outputFileArgument(output)} +
                        extra +
                        QStringList{QStringLiteral("-f"), QFileInfo(input).absoluteFilePath()};
    request.timeoutMs = kTimeoutMs;
    const ProcessOutcome outcome = runAndWait(request, nullptr);
    const QFileInfo result(output);
    if (!outcome.ok() || !result.exists() || result.size() == 0) {
        QString why = lastLines(outcome.stdErr + '\n' + outcome.stdOut);
        if (why.isEmpty()) why = outcome.errorText;
        throw ConversionError(QStringLiteral("Ghostscript could not convert %1: %2")
                                  .arg(input, why.isEmpty() ? QStringLiteral("no output") : why));
    }
}

}  // namespace

void postScriptToPdf(const QString& input, const QString& output, bool eps) {
    runPdfWrite(input, output, eps ? QStringList{QStringLiteral("-dEPSCrop")} : QStringList{});
}

void rotatePdf(const QString& input, const QString& output, int degrees) {
    // The page device's orientation 3 turns pages clockwise by 90 degrees, 1 counter-clockwise.
    const int orientation = degrees == 90 ? 3 : degrees == 180 ? 2 : 1;
    runPdfWrite(input, output,
                {QStringLiteral("-c"),
                 QStringLiteral("<</Orientation %1>> setpagedevice").arg(orientation)});
}

}  // namespace vpub::converter
