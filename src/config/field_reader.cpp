/*
 * Cuts a text into values with a row and column cursor, and builds lines in the same
 * comma-separated format. next() takes one value at the cursor, then endValueAt() moves the cursor
 * behind the comma or to the next row. In the other direction fieldLine() passes each value
 * through fieldText() and gives up on the first that is refused.
 */
#include "config/field_reader.h"

#include "config/text_file.h"

namespace vpub {

FieldReader::FieldReader(const QString& text) : lines_(splitLines(text)) {}

std::optional<QString> FieldReader::next() {
    if (atEnd()) return std::nullopt;
    const QString& line = lines_[row_];
    while (column_ < line.size() && isBlank(line[column_])) ++column_;
    const QChar quote = QLatin1Char('"');
    if (column_ < line.size() && line[column_] == quote) {
        const qsizetype open = column_;
        qsizetype close = line.indexOf(quote, open + 1);
        // Without a closing quote the value takes the rest of the line, commas included.
        if (close < 0) close = line.size();
        const QString value = line.mid(open + 1, close - open - 1);
        endValueAt(close + 1);  // text between the closing quote and the comma is dropped
        return value;
    }
    const qsizetype start = column_;
    qsizetype comma = line.indexOf(QLatin1Char(','), start);
    const QString value = line.mid(start, (comma < 0 ? line.size() : comma) - start);
    endValueAt(start);
    return value;
}

// Moves past the comma that ends the current value, or to the next line when none follows.
void FieldReader::endValueAt(qsizetype from) {
    const QString& line = lines_[row_];
    const qsizetype comma = from < line.size() ? line.indexOf(QLatin1Char(','), from) : -1;
    if (comma >= 0) {
        // After a last comma the column equals the line's size, so one more empty value follows:
        // "a," reads as "a" and then an empty value.
        column_ = comma + 1;
    } else {
        ++row_;
        column_ = 0;
    }
}

std::optional<QString> fieldText(const QString& value) {
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'))) return std::nullopt;
    if (!value.contains(QLatin1Char(','))) return value;
    // The reader ends a quoted value at the next double quote, so a quote inside one has no
    // written form.
    if (value.contains(QLatin1Char('"'))) return std::nullopt;
    return QLatin1Char('"') + value + QLatin1Char('"');
}

std::optional<QString> fieldLine(const QStringList& values) {
    QStringList texts;
    for (const QString& value : values) {
        const auto text = fieldText(value);
        if (!text) return std::nullopt;
        texts << *text;
    }
    return texts.join(QLatin1Char(','));
}

}  // namespace vpub
