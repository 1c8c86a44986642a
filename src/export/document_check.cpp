/*
 * Judges from a file's first and last bytes whether it can be distiller input, so that a truncated
 * file is turned down with a reason instead of being handed on. fnCheckDistillerInput tests for
 * the PDF signature and passes everything else to fnCheckPostScript; in both, an empty string
 * means acceptance.
 */
#include "export/document_check.h"

#include <QFile>

#include "platform/paths.h"

namespace vpub {

namespace {

constexpr qint64 kTrailerBytes = 4096;

}  // namespace

QString fnCheckPostScript(const QString& path) {
    QFile file(toNativePath(path));
    if (!file.open(QIODevice::ReadOnly))
        return QLatin1String("Unable to read the PostScript file ") + path + QLatin1String(": ") +
               file.errorString();
    const QByteArray head = file.read(16);
    if (head.isEmpty()) return QLatin1String("The PostScript file is empty: ") + path;
    if (!head.startsWith("%!")) return QLatin1String("Not a PostScript file: ") + path;
    if (head.startsWith("%!PS-Adobe-")) {
        // The qMax keeps the offset from going negative: a 10000-byte file is read from 5904, a
        // 300-byte file from 0.
        file.seek(qMax<qint64>(0, file.size() - kTrailerBytes));
        if (!file.read(kTrailerBytes).contains("%%EOF"))
            return QLatin1String("The PostScript file is incomplete: ") + path;
    }
    return {};
}

bool fnIsPdfFile(const QString& path) {
    QFile file(toNativePath(path));
    return file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-";
}

QString fnCheckDistillerInput(const QString& path) {
    if (!fnIsPdfFile(path)) return fnCheckPostScript(path);
    QFile file(toNativePath(path));
    file.open(QIODevice::ReadOnly);
    file.seek(qMax<qint64>(0, file.size() - kTrailerBytes));
    if (!file.read(kTrailerBytes).contains("%%EOF"))
        return QLatin1String("The PDF file is incomplete: ") + path;
    return {};
}

}  // namespace vpub
