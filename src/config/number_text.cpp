#include "config/number_text.h"

#include <locale.h>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "config/text_file.h"

namespace vpub {

namespace {

// ASCII digits alone; QChar::isDigit() also accepts digits of other scripts, which strtod_l cannot
// read.
bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

qsizetype skipDigits(QStringView text, qsizetype i) {
    while (i < text.size() && isDigit(text[i])) ++i;
    return i;
}

qsizetype skipSign(QStringView text, qsizetype i) {
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) ++i;
    return i;
}

// End of the exponent that starts at `i`, or `i` when no complete exponent is there.
qsizetype skipExponent(QStringView text, qsizetype i) {
    if (i >= text.size() || (text[i] != QLatin1Char('e') && text[i] != QLatin1Char('E'))) return i;
    const qsizetype digits = skipSign(text, i + 1);
    const qsizetype end = skipDigits(text, digits);
    // An exponent without digits is not consumed: "12E+" reads as 12 with length 2.
    return end > digits ? end : i;
}

// Converts a checked number token in the C locale, whatever the process locale is.
double toDouble(QStringView token) {
    // Created once and kept. Under a process locale with a decimal comma, plain strtod would stop
    // at the point in "1.5".
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    const std::string ascii = token.toLatin1().toStdString();
    return strtod_l(ascii.c_str(), nullptr, cLocale);
}

}  // namespace

LeadingNumber leadingNumber(QStringView text) {
    qsizetype start = 0;
    while (start < text.size() && isBlank(text[start])) ++start;
    const qsizetype intStart = skipSign(text, start);
    const qsizetype intEnd = skipDigits(text, intStart);
    qsizetype end = intEnd;
    if (end < text.size() && text[end] == QLatin1Char('.')) end = skipDigits(text, end + 1);
    // The extra 1 is the decimal point: "1.5" counts 1 + (3 - 1 - 1) = 2 digits, while "." counts
    // 0 and is no number.
    const qsizetype digitCount = (intEnd - intStart) + (end > intEnd ? end - intEnd - 1 : 0);
    if (digitCount == 0) return {};
    end = skipExponent(text, end);
    return {toDouble(text.sliced(start, end - start)), end};
}

std::optional<double> wholeNumber(QStringView text) {
    const LeadingNumber number = leadingNumber(text);
    if (number.length == 0) return std::nullopt;
    for (qsizetype i = number.length; i < text.size(); ++i)
        if (!isBlank(text[i])) return std::nullopt;
    return number.value;
}

double roundHalfEven(double value) {
    const double down = std::floor(value);
    const double fraction = value - down;
    if (fraction < 0.5) return down;
    if (fraction > 0.5) return down + 1;
    // Also holds below zero: -2.5 has down = -3, which is odd, so the result is -2.
    return std::fmod(down, 2.0) == 0 ? down : down + 1;
}

template <typename T>
std::optional<T> roundedToInteger(double value) {
    const double rounded = roundHalfEven(value);
    // Tested after rounding, so for 16 bits 32767.4 fits and 32767.5 does not. The negated form
    // also rejects NaN, for which both comparisons are false.
    if (!(rounded >= static_cast<double>(std::numeric_limits<T>::min()) &&
          rounded <= static_cast<double>(std::numeric_limits<T>::max())))
        return std::nullopt;
    return static_cast<T>(rounded);
}

// The template body is in this file, so a further integer type needs its own line here to link.
template std::optional<std::int16_t> roundedToInteger<std::int16_t>(double);
template std::optional<std::int32_t> roundedToInteger<std::int32_t>(double);

}  // namespace vpub
