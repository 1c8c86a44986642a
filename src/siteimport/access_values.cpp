#include "siteimport/access_values.h"

#include <QDate>
#include <charconv>
#include <cmath>
#include <limits>

namespace vpub {

namespace {

// Access keeps dates from the year 100 to 9999; anything far outside is not a date.
constexpr double kFirstDay = -700000.0;
constexpr double kLastDay = 2958466.0;

// "123.4500" becomes "123.45", "7.000" becomes "7".
QString withoutTrailingZeros(QString text) {
    if (!text.contains(QLatin1Char('.'))) return text;
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text;
}

// Digits of an unsigned integer with `scale` of them after the point.
QString scaledDigits(QString digits, int scale, bool negative) {
    if (scale > 0) {
        if (digits.size() <= scale)
            digits = QString(scale - digits.size() + 1, QLatin1Char('0')) + digits;
        digits.insert(digits.size() - scale, QLatin1Char('.'));
    }
    digits = withoutTrailingZeros(digits);
    const bool zero = digits == QLatin1String("0");
    return negative && !zero ? QLatin1Char('-') + digits : digits;
}

}  // namespace

QString accessDateText(double dayNumber) {
    if (!std::isfinite(dayNumber) || dayNumber <= kFirstDay || dayNumber >= kLastDay) return {};
    const double whole = std::trunc(dayNumber);
    qint64 day = qint64(whole);
    qint64 seconds = std::llround(std::fabs(dayNumber - whole) * 86400.0);
    if (seconds >= 86400) {  // the time rounds up to the next midnight
        seconds -= 86400;
        ++day;
    }
    const QDate date = QDate(1899, 12, 30).addDays(day);
    if (!date.isValid() || date.year() < 1 || date.year() > 9999) return {};
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", date.year(), date.month(), date.day(),
                             int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
}

QString currencyText(std::int64_t tenThousandths) {
    const bool negative = tenThousandths < 0;
    // Unsigned, so that the most negative value has a magnitude too.
    const std::uint64_t magnitude =
        negative ? std::uint64_t(0) - std::uint64_t(tenThousandths) : std::uint64_t(tenThousandths);
    return scaledDigits(QString::number(magnitude), 4, negative);
}

QString decimalText(const std::array<unsigned char, 17>& stored, int scale) {
    std::uint32_t words[4];
    for (int w = 0; w < 4; ++w) {
        const unsigned char* b = stored.data() + 1 + 4 * w;
        words[w] = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                   std::uint32_t(b[3]) << 24;
    }
    // Long division of the 128-bit number by ten, one decimal digit at a time.
    QString digits;
    bool nonZero = true;
    while (nonZero) {
        std::uint64_t remainder = 0;
        nonZero = false;
        for (std::uint32_t& word : words) {
            const std::uint64_t current = remainder << 32 | word;
            word = std::uint32_t(current / 10);
            remainder = current % 10;
            nonZero = nonZero || word != 0;
        }
        digits.prepend(QChar(u'0' + char16_t(remainder)));
    }
    return scaledDigits(digits, qMax(scale, 0), stored[0] != 0);
}

double singleAsDouble(float value) {
    if (!std::isfinite(value)) return double(value);
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value);
    double out = double(value);
    std::from_chars(text, written.ptr, out);
    return out;
}

std::optional<QVariant> exactNumber(const QString& decimal) {
    const QString text = decimal.trimmed();
    bool ok = false;
    const qlonglong whole = text.toLongLong(&ok);
    if (ok) return QVariant(whole);
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    // A decimal of at most 15 significant digits survives the trip through a double.
    QString significant = withoutTrailingZeros(text);
    significant.remove(QLatin1Char('-')).remove(QLatin1Char('.'));
    while (significant.startsWith(QLatin1Char('0'))) significant.remove(0, 1);
    if (significant.size() > std::numeric_limits<double>::digits10) return std::nullopt;
    if (value == std::trunc(value) && std::fabs(value) < 9.2e18) return QVariant(qlonglong(value));
    return QVariant(value);
}

}  // namespace vpub
