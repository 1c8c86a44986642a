/*
 * Checks the conversions between the values Access stores and those written to SQLite, with no
 * database file involved. Day numbers become date text, while currency integers and 17-byte
 * decimals become exact decimal text. exactNumber then takes such text and gives a number only if
 * SQLite can hold it exactly. Values that do not fit give an empty text or an empty optional, and
 * each test stands alone.
 */
#include <QVariant>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "siteimport/access_values.h"

using namespace vpub;

TEST(AccessValues, DayNumbersBecomeTheStoredDateForm) {
    // Day 2958465 is 31 December 9999 and the last one accepted; 2958466 already gives an empty
    // text.
    const struct {
        double day;
        const char* text;
    } cases[] = {
        {0.0, "1899-12-30 00:00:00"},
        {1.5, "1899-12-31 12:00:00"},
        {2.0, "1900-01-01 00:00:00"},
        {35675.25, "1997-09-02 06:00:00"},
        // Before 30 December 1899 the whole part counts back, the fraction still forward.
        {-1.25, "1899-12-29 06:00:00"},
        {-0.5, "1899-12-30 12:00:00"},
        {-728.0, "1898-01-01 00:00:00"},
        {-657434.0, "0100-01-01 00:00:00"},
        {2958465.0 + 86399.0 / 86400.0, "9999-12-31 23:59:59"},
        // A time a hair before midnight rounds into the next day, whatever the sign.
        {0.9999999, "1899-12-31 00:00:00"},
        {-1.9999999, "1899-12-30 00:00:00"},
        // Not dates at all.
        {2958466.0, ""},
        {-1.0e9, ""},
        {std::numeric_limits<double>::quiet_NaN(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(accessDateText(c.day), QString::fromLatin1(c.text)) << c.day;
}

TEST(AccessValues, CurrencyAndDecimalAreExactText) {
    // The integer counts ten-thousandths: 19955000 / 10000 is 1995.5, with trailing zeros dropped.
    EXPECT_EQ(currencyText(19955000), QStringLiteral("1995.5"));
    EXPECT_EQ(currencyText(120000), QStringLiteral("12"));
    EXPECT_EQ(currencyText(-1), QStringLiteral("-0.0001"));
    EXPECT_EQ(currencyText(0), QStringLiteral("0"));
    // The smallest 64-bit value has no positive counterpart, so simply negating it would overflow.
    EXPECT_EQ(currencyText(std::numeric_limits<std::int64_t>::min()),
              QStringLiteral("-922337203685477.5808"));

    // Sign byte, then four little-endian words with the most significant first.
    std::array<unsigned char, 17> small{};
    small[13] = 0x39;  // 12345 = 0x3039 in the last word
    small[14] = 0x30;
    EXPECT_EQ(decimalText(small, 2), QStringLiteral("123.45"));
    EXPECT_EQ(decimalText(small, 0), QStringLiteral("12345"));
    // Scale 7 exceeds the five digits, so zeros are filled in after the point.
    EXPECT_EQ(decimalText(small, 7), QStringLiteral("0.0012345"));
    small[0] = 0x80;
    EXPECT_EQ(decimalText(small, 1), QStringLiteral("-1234.5"));

    // 2^96 + 1: every word counts, in its place.
    std::array<unsigned char, 17> large{};
    // The lowest byte of the first word is worth 2^96, that of the last word 1.
    large[1] = 0x01;
    large[13] = 0x01;
    EXPECT_EQ(decimalText(large, 0), QStringLiteral("79228162514264337593543950337"));
    EXPECT_EQ(decimalText(large, 4), QStringLiteral("7922816251426433759354395.0337"));
    // A zero with the sign bit set loses both its sign and its decimals.
    EXPECT_EQ(decimalText(std::array<unsigned char, 17>{0x80}, 3), QStringLiteral("0"));
}

TEST(AccessValues, NumbersAreStoredOnlyWhereTheyStayExact) {
    // Plain widening of 0.1f gives about 0.100000001; the short decimal is wanted instead.
    EXPECT_EQ(singleAsDouble(0.1f), 0.1);
    EXPECT_EQ(singleAsDouble(1995.5f), 1995.5);
    EXPECT_EQ(float(singleAsDouble(3.14159274f)), 3.14159274f);

    const struct {
        const char* text;
        QVariant expected;  // invalid: no SQLite number holds it exactly
    } cases[] = {
        {"12", QVariant(qlonglong(12))},
        {"-922337203685477", QVariant(qlonglong(-922337203685477))},
        {"1995.5", QVariant(1995.5)},
        {"-0.0001", QVariant(-0.0001)},
        {"99999999999.9999", QVariant(99999999999.9999)},
        {"922337203685477.5807", QVariant()},
        {"7922816251426433759354395.0337", QVariant()},
        {"79228162514264337593543950337", QVariant()},
    };
    for (const auto& c : cases) {
        const auto got = exactNumber(QString::fromLatin1(c.text));
        if (!c.expected.isValid()) {
            EXPECT_FALSE(got.has_value()) << c.text;
            continue;
        }
        ASSERT_TRUE(got.has_value()) << c.text;
        // Checked separately because QVariant can find an integer and a double equal.
        EXPECT_EQ(got->typeId(), c.expected.typeId()) << c.text;
        EXPECT_EQ(*got, c.expected) << c.text;
    }
}
