#pragma once

#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>
#include <optional>

namespace vpub {

// Values as an Access file stores them, turned into what the data layer reads. Each takes the
// stored bytes' meaning, never the short text forms other tools print.

// A Date/Time value: days since 30 December 1899, the fraction the time of day (for days before
// that date the fraction still counts forward from midnight). Gives "YYYY-MM-DD HH:MM:SS",
// rounded to the second; "" for a value outside the years 1 to 9999.
QString accessDateText(double dayNumber);

// A Currency value: a 64-bit integer of ten-thousandths, as exact decimal text ("1995.5",
// "-0.0001", "12").
QString currencyText(std::int64_t tenThousandths);

// A Decimal value: the sign byte (non-zero: negative) and the 16 bytes of the unscaled integer
// (four little-endian 32-bit words, the most significant first), as exact decimal text with
// `scale` digits after the point at most (trailing zeros dropped).
QString decimalText(const std::array<unsigned char, 17>& stored, int scale);

// A Single value as the shortest decimal that reads back as the same single ("0.1", not
// 0.100000001490116).
double singleAsDouble(float value);

// The number a decimal text names, as SQLite holds it without loss: an integer when it is
// whole and fits 64 bits, else a double when the double gives back the same decimal at 15
// significant digits; std::nullopt when neither holds it exactly.
std::optional<QVariant> exactNumber(const QString& decimal);

}  // namespace vpub
