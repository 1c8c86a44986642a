#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace vpub {

// Reads a text as a stream of comma-separated values, as the list files and the workstation
// files are read: blanks before a value are skipped; a value ends at a comma or at the end of
// its line; a value that begins with a double quote runs to the next double quote (or the end
// of the line) and is taken without the quotes, so it may hold commas. An empty line is one
// empty value.
class FieldReader {
public:
    explicit FieldReader(const QString& text);

    // True when no data is left.
    bool atEnd() const { return row_ >= lines_.size(); }
    // The next value; std::nullopt when reading past the end of the data.
    std::optional<QString> next();

private:
    void endValueAt(qsizetype from);

    QStringList lines_;
    qsizetype row_ = 0;
    qsizetype column_ = 0;
};

// The text of one value as the writers put it in a list file so that FieldReader gives it back:
// a value holding a comma is put in double quotes; every other value is written as it is.
// std::nullopt for a value that no such line can carry (a line break, or a comma together
// with a double quote).
std::optional<QString> fieldText(const QString& value);

// A line of values joined by commas; std::nullopt when one of them cannot be written.
std::optional<QString> fieldLine(const QStringList& values);

}  // namespace vpub
