#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace vpub {

// The number that the start of a text spells, as configuration values are read: blanks before
// it are skipped; an optional sign, digits with an optional decimal point and an optional
// exponent ("1.5E3"); reading stops at the first character that cannot continue the number.
// `length` counts the characters used, blanks included; 0 (and value 0) when no number starts
// the text. A number too large for a double gives an infinite value.
struct LeadingNumber {
    double value = 0;
    qsizetype length = 0;
};
LeadingNumber leadingNumber(QStringView text);

// The whole text as a number (blanks around it allowed), or std::nullopt.
std::optional<double> wholeNumber(QStringView text);

// Rounds to the nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
double roundHalfEven(double value);

// The rounded value when it fits the integer type T, else std::nullopt.
template <typename T>
std::optional<T> roundedToInteger(double value);

}  // namespace vpub
