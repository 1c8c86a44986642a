/*
 * Builds the names a distiller job writes under: a random partial name beside the final PDF,
 * recognisable by the prefix both partial-name functions share, and the escaped form of a path.
 */
#include "export/pdfwrite_names.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include "platform/files.h"

namespace vpub {

namespace {

QString partialPrefix() {
    return partialFilePrefix(QStringLiteral("vpub"));
}

}  // namespace

QString fnLiteralOutputName(const QString& path) {
    QString escaped = path;
    // "a%d.pdf" becomes "a%%d.pdf", so the percent sign is taken literally.
    return escaped.replace(QLatin1Char('%'), QLatin1String("%%"));
}

QString distillerPartialName(const QString& pdf) {
    const QString folder = QFileInfo(pdf).absolutePath();
    removeOrphanedPartialFiles(folder, QStringLiteral("vpub"));
    const QString tag = QString::number(QRandomGenerator::global()->generate64(), 36);
    return folder + QLatin1Char('/') + partialPrefix() + tag + QLatin1String(".pdf");
}

bool isDistillerPartialName(const QString& path) {
    return QFileInfo(path).fileName().startsWith(partialPrefix());
}

}  // namespace vpub
