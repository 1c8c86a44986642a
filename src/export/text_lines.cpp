/*
 * Decodes the whole input in one encoding, never mixing two, then splits it into lines.
 */
#include "export/text_lines.h"

#include <QStringDecoder>

namespace vpub {

namespace {

QString decode(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end an error too.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    QStringDecoder cp1252("windows-1252");
    if (cp1252.isValid()) return cp1252(bytes);
    return QString::fromLatin1(bytes);
}

}  // namespace

QStringList fnTextLines(const QByteArray& bytes) {
    QString text = decode(bytes);
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line break ends the last line and does not start another; empty input gives no
    // lines.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

}  // namespace vpub
