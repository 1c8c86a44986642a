/*
 * Checks the steps between raw bytes and typed values: decoding, splitting into lines or
 * comma-separated values, and reading and rounding numbers, along with the way back to quoted text
 * and files. Pure functions are run over tables of input and expected result. FieldReader keeps a
 * position between calls, so its tests either drain it through readAll() or step through it in a
 * fixed order.
 */
#include <QFile>
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "config/field_reader.h"
#include "config/number_text.h"
#include "config/text_file.h"
#include "support/temp_dir.h"

using namespace vpub;
using vpub::test::TempDir;

TEST(DecodeText, Utf8WithWindows1252Fallback) {
    struct Case {
        QByteArray bytes;
        QString text;
    };
    // Decoding decides piece by piece, not for the whole file: a valid UTF-8 sequence gives its
    // character, and a byte that belongs to none is read as Windows-1252. E2 82 lacks its third
    // byte, so it gives two characters, U+00E2 and U+201A. Bytes without a Windows-1252 meaning
    // keep their value as the code point, so nothing is lost.
    const Case cases[] = {
        {"plain", QStringLiteral("plain")},
        {"caf\xC3\xA9", QStringLiteral(u"café")},
        {"caf\xE9", QStringLiteral(u"café")},                         // Windows-1252 é
        {"\x80 \x93x\x94", QStringLiteral(u"\u20AC \u201Cx\u201D")},  // 0x80-0x9F block
        {"\xC3\xA9 and \xE9", QStringLiteral(u"é and é")},            // both in one file
        {"\xEF\xBB\xBFkey", QStringLiteral("key")},                   // byte-order mark dropped
        {"\xC0\xAF", QStringLiteral(u"À¯")},                          // overlong form is not UTF-8
        {"\xED\xA0\x80", QStringLiteral(u"í\u00A0€")},                // surrogate is not UTF-8
        {"\xE2\x82", QStringLiteral(u"\u00E2\u201A")},                // cut-off sequence at the end
        {"\x81\x8D", QString(QChar(0x81)) + QChar(0x8D)},             // unassigned bytes
        {QByteArray("a\0b", 3), QStringLiteral("a") + QChar(0) + QStringLiteral("b")},
        {"\xF0\x9F\x98\x80", QStringLiteral(u"😀")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeText(c.bytes), c.text) << c.bytes.toHex().constData();
}

TEST(DecodeText, EveryByteValueGivesOneCharacter) {
    QByteArray all;
    // In rising order no byte from C0 up is followed by one in 80 to BF, so no UTF-8 sequence can
    // form and all 128 bytes take the fallback.
    for (int b = 0x80; b < 0x100; ++b) all += static_cast<char>(b);
    EXPECT_EQ(decodeText(all).size(), all.size());
}

TEST(SplitLines, AcceptsCrLfAndLf) {
    EXPECT_EQ(splitLines(QString()), QStringList());
    EXPECT_EQ(splitLines(QStringLiteral("a\r\nb\nc")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    // A line end closes its line and does not open another: two of them give two lines, not three.
    EXPECT_EQ(splitLines(QStringLiteral("a\r\n\r\n")),
              (QStringList{QStringLiteral("a"), QString()}));
    EXPECT_EQ(splitLines(QStringLiteral("\n")), QStringList{QString()});
}

TEST(WriteTextLines, WritesUtf8WithCrLf) {
    TempDir dir;
    const QString path = dir.file(QStringLiteral("out.txt"));
    ASSERT_TRUE(writeTextLines(path, {QStringLiteral(u"café"), QString(), QStringLiteral("x")}));
    EXPECT_EQ(TempDir::read(path), QByteArray("caf\xC3\xA9\r\n\r\nx\r\n"));
    // The second write replaces the first, and no lines at all give an empty file without a line
    // end.
    ASSERT_TRUE(writeTextLines(path, {}));
    EXPECT_EQ(TempDir::read(path), QByteArray());
}

TEST(WriteTextLines, MissingFolderFailsUnlessAskedToCreateIt) {
    TempDir dir;
    const QString path = dir.file(QStringLiteral("INIFILES/out.txt"));
    EXPECT_FALSE(writeTextLines(path, {QStringLiteral("x")}));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(writeTextLines(path, {QStringLiteral("x")}, true));
    EXPECT_EQ(TempDir::read(path), QByteArray("x\r\n"));
    // Permission to create folders does not help when there is no path at all.
    EXPECT_FALSE(writeTextLines(QString(), {QStringLiteral("x")}, true));
}

TEST(ReadTextFile, ReadsBackslashPathsAndReportsMissingFiles) {
    TempDir dir;
    dir.write(QStringLiteral("a/b.txt"), "caf\xE9");
    // Backslashes count as separators here, and the bytes are decoded in the same call.
    EXPECT_EQ(readTextFile(dir.path() + QStringLiteral("\\a\\b.txt")), QStringLiteral(u"café"));
    QString why;
    EXPECT_FALSE(readTextFile(dir.file(QStringLiteral("none.txt")), &why).has_value());
    EXPECT_FALSE(why.isEmpty());
}

namespace {

// An empty value is still a value, so the loop passes over it and stops only when next() returns
// nothing.
QStringList readAll(const QString& text) {
    FieldReader reader(text);
    QStringList values;
    while (const auto value = reader.next()) values << *value;
    return values;
}

}  // namespace

TEST(FieldReader, ValueStream) {
    struct Case {
        const char* text;
        QStringList values;
    };
    // A line end separates values just as a comma does, so the stream does not show where a row
    // ended. After the last value it adds nothing, but "a," before a line end still gives an empty
    // second value. An unclosed quote runs to the end of its line, not of the text.
    const Case cases[] = {
        {"a,b,c\r\n", {"a", "b", "c"}},
        {"  a,  b  \r\nc", {"a", "b  ", "c"}},  // leading blanks skipped, trailing kept
        {"\"x, y\",z\n", {"x, y", "z"}},        // quoted value holds a comma
        {"\"q\" junk ,next", {"q", "next"}},    // text after the closing quote is dropped
        {"\"open, to the end\nnext", {"open, to the end", "next"}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},  // an empty line is one empty value
        {"a,\r\nb", {"a", "", "b"}},
        {",x", {"", "x"}},
        {"in\"side,x", {"in\"side", "x"}},  // a quote inside a value is kept
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(readAll(QString::fromUtf8(c.text)), c.values) << c.text;
}

TEST(FieldReader, EndOfDataAndRecordsAcrossLines) {
    FieldReader reader(QStringLiteral("a,b\r\nc\r\n"));
    EXPECT_EQ(reader.next(), QStringLiteral("a"));
    EXPECT_EQ(reader.next(), QStringLiteral("b"));
    // Only the line is finished here, not the data. After "c" the closing line end has been
    // consumed with the value, so atEnd() is true without another next().
    EXPECT_FALSE(reader.atEnd());
    EXPECT_EQ(reader.next(), QStringLiteral("c"));
    EXPECT_TRUE(reader.atEnd());
    EXPECT_FALSE(reader.next().has_value());
}

TEST(FieldReader, LongLinesBeyondSixteenBitPositions) {
    // One value is already longer than 65535, the 16-bit limit, and the second starts at position
    // 70001.
    const QString big(70000, QLatin1Char('x'));
    const QStringList values = readAll(big + QLatin1Char(',') + big + QStringLiteral(",end"));
    ASSERT_EQ(values.size(), 3);
    EXPECT_EQ(values[1].size(), 70000);
    EXPECT_EQ(values[2], QStringLiteral("end"));
}

TEST(FieldText, QuotesOnlyValuesWithCommas) {
    EXPECT_EQ(fieldText(QStringLiteral("plain value")), QStringLiteral("plain value"));
    EXPECT_EQ(fieldText(QStringLiteral("[T]='a, b'")), QStringLiteral("\"[T]='a, b'\""));
    EXPECT_EQ(fieldText(QStringLiteral("6\" pipe")), QStringLiteral("6\" pipe"));
    // The comma calls for quotes, but the reader would end the value at the inner one. No written
    // form reads back correctly, so the value is refused; without the comma it can stand unquoted.
    EXPECT_FALSE(fieldText(QStringLiteral("6\" pipe, flanged")).has_value());
    EXPECT_FALSE(fieldText(QStringLiteral("two\nlines")).has_value());
    // What is written reads back as it was.
    const QStringList row{QStringLiteral("a,b"), QString(), QStringLiteral("c")};
    EXPECT_EQ(readAll(*fieldLine(row)), row);
}

TEST(LeadingNumber, ReadsTheStartOfTheText) {
    struct Case {
        const char* text;
        double value;
        qsizetype length;
    };
    // The length includes leading blanks: "  2.5xyz" gives 2 + 3 = 5. An exponent counts only with
    // digits, so "1e+" stops after the 1. Length 0 means no number was found, which sets "abc"
    // apart from "0x10", a real zero of length 1.
    const Case cases[] = {
        {"42", 42, 2},  {"  2.5xyz", 2.5, 5}, {"-7", -7, 2},    {"+3", 3, 2},
        {".5", 0.5, 2}, {"5.", 5, 2},         {"1E3", 1000, 3}, {"1e", 1, 1},
        {"1e+", 1, 1},  {"2e-1s", 0.2, 4},    {"abc", 0, 0},    {"", 0, 0},
        {"-", 0, 0},    {".", 0, 0},          {"1 2", 1, 1},    {"0x10", 0, 1},
    };
    for (const Case& c : cases) {
        const LeadingNumber n = leadingNumber(QString::fromUtf8(c.text));
        EXPECT_DOUBLE_EQ(n.value, c.value) << c.text;
        EXPECT_EQ(n.length, c.length) << c.text;
    }
    // Too large gives infinity and too small gives 0, neither being an error here;
    // roundedToInteger() is what turns infinity away.
    EXPECT_TRUE(std::isinf(leadingNumber(QStringLiteral("1e999")).value));
    EXPECT_EQ(leadingNumber(QStringLiteral("1e-999")).value, 0);
    EXPECT_TRUE(std::isinf(leadingNumber(QString(400, QLatin1Char('9'))).value));
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
    // The sign makes no difference to the rule: -2.5 goes to -2 and -3.5 to -4. A result of -0.0
    // for -0.4 would pass too, since it compares equal to 0.
    const std::pair<double, double> cases[] = {{2.5, 2},  {3.5, 4},   {-2.5, -2}, {-3.5, -4},
                                               {0.5, 0},  {1.5, 2},   {2.4, 2},   {2.6, 3},
                                               {-0.4, 0}, {7.0, 7.0}, {-1.6, -2}};
    for (const auto& [in, out] : cases) EXPECT_EQ(roundHalfEven(in), out) << in;
}

TEST(RoundedToInteger, RefusesValuesOutsideTheField) {
    // The range is checked on the rounded value, so 32767.4 still fits although it lies above the
    // limit.
    EXPECT_EQ(roundedToInteger<std::int16_t>(32767.4), 32767);
    EXPECT_FALSE(roundedToInteger<std::int16_t>(32767.5).has_value());  // rounds to 32768
    EXPECT_EQ(roundedToInteger<std::int16_t>(-32768), -32768);
    EXPECT_FALSE(roundedToInteger<std::int16_t>(-32769).has_value());
    EXPECT_EQ(roundedToInteger<std::int32_t>(2147483647.0), 2147483647);
    EXPECT_FALSE(roundedToInteger<std::int32_t>(2147483648.0).has_value());
    EXPECT_FALSE(roundedToInteger<std::int32_t>(HUGE_VAL).has_value());
}
