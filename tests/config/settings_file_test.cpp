/*
 * Runs subReadPublisherSettings and subSaveSettings against files on disk and checks the returned
 * status together with the PublisherSettings record. Reading cases mostly go through load, which
 * writes the given bytes, reads them into a record with one preset field and hands back status and
 * record. Saving cases compare the bytes left on disk or read them into a second record. Tables of
 * cases carry a name that is printed with a failure, so one loop can serve many inputs. No state
 * passes from one test to the next.
 */
#include <QFile>
#include <QRandomGenerator>
#include <functional>

#include <gtest/gtest.h>

#include "config/settings_file.h"
#include "support/temp_dir.h"

using namespace vpub;
using vpub::test::TempDir;

namespace {

// Reads the bytes as "Vpublisher.Ini" into a record whose FILE_STORE_PATH is "before".
struct Loaded {
    ReadResult result;
    // Filled as far as the reader got, even when result.ok is false, so a test can see which lines
    // took effect before an error.
    PublisherSettings s;
};

Loaded load(const QByteArray& bytes) {
    // The directory object ends with this call, so Loaded carries only the status and the record,
    // not a path.
    TempDir dir;
    Loaded out;
    // The preset shows whether the reader touched the field: "before" survives an empty file or a
    // commented line, while "[FILE_STORE_PATH]=" replaces it with empty text.
    out.s.FILE_STORE_PATH = QStringLiteral("before");
    out.result =
        subReadPublisherSettings(dir.write(QStringLiteral("Vpublisher.Ini"), bytes), out.s);
    return out;
}

}  // namespace

TEST(ReadSettings, ValuesThatConvert) {
    struct Case {
        const char* name;
        QByteArray file;
        std::function<bool(const PublisherSettings&)> check;
    };
    // Halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Text without a leading
    // number gives 0 and no error; that case stores 9 first, so the 0 must come from the second
    // line. The 16-bit and 32-bit limits here are still accepted, and values beyond them are
    // errors in ConversionErrorsStopAtTheirLine. The 32-bit minimum is written as -2147483647 - 1
    // because the literal 2147483648 does not fit an int.
    const Case cases[] = {
        {"trimmed line, key in lower case", "   [time_out]=7   \r\n",
         [](auto& s) { return s.TIME_OUT == 7; }},
        {"half rounds down to even", "[TIME_OUT]=2.5\r\n", [](auto& s) { return s.TIME_OUT == 2; }},
        {"half rounds up to even", "[TIME_OUT]=3.5\r\n", [](auto& s) { return s.TIME_OUT == 4; }},
        {"letters give 0", "[TIME_OUT]=9\r\n[TIME_OUT]=abc\r\n",
         [](auto& s) { return s.TIME_OUT == 0; }},
        {"leading number of a value", "[RASTER_DPI]= 200dpi\r\n",
         [](auto& s) { return s.RASTER_DPI == 200; }},
        {"16-bit limit", "[PUBLISH_HOUR]=32767\r\n[RASTER_BITSPP]=-32768\r\n",
         [](auto& s) { return s.PUBLISH_HOUR == 32767 && s.RASTER_BITSPP == -32768; }},
        {"32-bit limit", "[RASTER_XSIZE]=2147483647\r\n[RASTER_YSIZE]=-2147483648\r\n",
         [](auto& s) { return s.RASTER_XSIZE == 2147483647 && s.RASTER_YSIZE == -2147483647 - 1; }},
        {"comment and one-character lines", "*[FILE_STORE_PATH]=commented\r\nx\r\n",
         [](auto& s) { return s.FILE_STORE_PATH == QLatin1String("before"); }},
        {"repeated key keeps the last",
         "[FILE_STORE_PATH]=first\r\n[FILE_STORE_ZIP]=zip\r\n[FILE_STORE_PATH]=last\r\n",
         [](auto& s) {
             return s.FILE_STORE_PATH == QLatin1String("last") &&
                    s.FILE_STORE_ZIP == QLatin1String("zip");
         }},
        {"value not trimmed again", "[DISTILLER_NAME]= PS Printer\r\n",
         [](auto& s) { return s.DISTILLER_NAME == QLatin1String(" PS Printer"); }},
        {"empty text value", "[FILE_STORE_PATH]=\r\n",
         [](auto& s) { return s.FILE_STORE_PATH.isEmpty(); }},
        {"Booleans in words and numbers", "[REDLINES]=true\r\n[TYPEX]=-1\r\n[NOMISC]= False \r\n",
         [](auto& s) { return s.REDLINES && s.TYPEX && !s.NOMISC; }},
        {"Boolean zero and fraction", "[REDLINES]=0\r\n[TYPEX]=0.5\r\n",
         [](auto& s) { return !s.REDLINES && s.TYPEX; }},
        {"LF line ends and Windows-1252 text", "[FILE_STORE_ZIP]=Z\xFCrich\n[TIME_OUT]=5\n",
         [](auto& s) { return s.FILE_STORE_ZIP == QStringLiteral(u"Zürich") && s.TIME_OUT == 5; }},
        {"UTF-8 text", "[RASTER_BACKCOLOUR]=gr\xC3\xBCn\r\n",
         [](auto& s) { return s.RASTER_BACKCOLOUR == QStringLiteral(u"grün"); }},
        {"empty file", "",
         [](auto& s) {
             // An empty file counts as a successful read. The restart count is then 200, the same
             // number that WritesEveryKeyInOrder expects for a file without that key.
             return s.FILE_STORE_PATH == QLatin1String("before") && s.OFFICE_RESTART_AFTER == 200;
         }},
        {"office restart count", "[OFFICE_RESTART_AFTER]=50\r\n",
         [](auto& s) { return s.OFFICE_RESTART_AFTER == 50; }},
        // A file from before the Office route could be chosen keeps the route it printed by.
        {"no Office route: printed to PostScript", "[TIME_OUT]=5\r\n",
         [](auto& s) { return s.OFFICE_EXPORT == QLatin1String("POSTSCRIPT"); }},
        {"Office route PDF", "[office_export]=PDF\r\n",
         [](auto& s) { return s.OFFICE_EXPORT == QLatin1String("PDF"); }},
        {"Office route PostScript", "[OFFICE_EXPORT]=POSTSCRIPT\r\n",
         [](auto& s) { return s.OFFICE_EXPORT == QLatin1String("POSTSCRIPT"); }},
        {"commented Office route", "*[OFFICE_EXPORT]=PDF\r\n",
         [](auto& s) { return s.OFFICE_EXPORT == QLatin1String("POSTSCRIPT"); }},
        // Without its keys the text layer stays off, in English, a minute a page.
        {"no text layer keys", "[TIME_OUT]=5\r\n",
         [](auto& s) {
             return !s.TEXT_LAYER && s.TEXT_LAYER_LANGUAGES == QLatin1String("eng") &&
                    s.TEXT_LAYER_TIME_OUT == 60;
         }},
        {"text layer turned on",
         "[text_layer]=True\r\n[TEXT_LAYER_LANGUAGES]=eng+deu\r\n[TEXT_LAYER_TIME_OUT]=15\r\n",
         [](auto& s) {
             return s.TEXT_LAYER && s.TEXT_LAYER_LANGUAGES == QLatin1String("eng+deu") &&
                    s.TEXT_LAYER_TIME_OUT == 15;
         }},
    };
    for (const Case& c : cases) {
        const Loaded r = load(c.file);
        EXPECT_TRUE(r.result.ok) << c.name << ": " << qPrintable(r.result.error);
        // Success needs both signs: a missing file also leaves the error empty, but with ok false.
        EXPECT_TRUE(r.result.error.isEmpty()) << c.name;
        EXPECT_TRUE(c.check(r.s)) << c.name;
    }
}

TEST(ReadSettings, ConversionErrorsStopAtTheirLine) {
    struct Case {
        const char* name;
        QByteArray badLine;
    };
    // Booleans are stricter than numbers: "1x" is an error, while "200dpi" is read as 200. A key
    // without "=" fails even when its value is text. The range counts after rounding, so 32767.5
    // becomes 32768 and no longer fits 16 bits. The last two values are too large even for a
    // double.
    const Case cases[] = {
        {"empty Boolean", "[REDLINES]="},
        {"Boolean of letters", "[NOMISC]=yes"},
        {"Boolean with trailing text", "[TYPEX]=1x"},
        {"key without =", "[REDLINES]"},
        {"text key without =", "  [DISTILLER_FILE]  "},
        {"16-bit overflow", "[PUBLISH_HOUR]=32768"},
        {"16-bit overflow after rounding", "[RASTER_BITSPP]=32767.5"},
        {"32-bit overflow", "[RASTER_DPI]=3000000000"},
        {"32-bit underflow", "[TIME_OUT]=-2147483649"},
        {"huge exponent", "[RASTER_XSIZE]=1e999"},
        {"endless digits", "[RASTER_YSIZE]=" + QByteArray(5000, '9')},
    };
    for (const Case& c : cases) {
        // TIME_OUT stands before and after the bad line with different values, so a reader that
        // skipped the bad line and went on would leave 2 instead of 1.
        const Loaded r = load("[FILE_STORE_PATH]=kept\r\n[TIME_OUT]=1\r\n" + c.badLine +
                              "\r\n[FILE_STORE_ZIP]=never\r\n[TIME_OUT]=2\r\n");
        EXPECT_FALSE(r.result.ok) << c.name;
        EXPECT_TRUE(r.result.error.contains(QStringLiteral("line 3")))
            << c.name << ": " << qPrintable(r.result.error);
        EXPECT_EQ(r.s.FILE_STORE_PATH, QStringLiteral("kept")) << c.name;
        EXPECT_EQ(r.s.TIME_OUT, 1) << c.name;
        EXPECT_TRUE(r.s.FILE_STORE_ZIP.isEmpty()) << c.name;
    }
}

// A missing file is told apart from a bad line by its empty error text; in both cases ok is false.
TEST(ReadSettings, MissingFileChangesNothing) {
    TempDir dir;
    PublisherSettings s;
    s.TIME_OUT = 30;
    const ReadResult r = subReadPublisherSettings(dir.file(QStringLiteral("Vpublisher.Ini")), s);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_EQ(s.TIME_OUT, 30);
}

TEST(ReadSettings, JunkNeverCrashes) {
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator random(20240229);
    QByteArray junk(200000, '\0');
    for (char& b : junk) b = static_cast<char>(random.bounded(256));
    const QByteArray huge = "[SOURCEDB_TABLE]=" + QByteArray(300000, 'T');
    const QByteArray inputs[] = {junk, QByteArray(1000, '\0'), huge, "\r\n\r\n\n\r", "[", "*"};
    for (const QByteArray& bytes : inputs) {
        const Loaded r = load(bytes);
        EXPECT_TRUE(r.result.ok) << qPrintable(r.result.error);
    }
    // Reading without an error is not enough for the long value; its full length must arrive as
    // well.
    EXPECT_EQ(load(huge).s.SOURCEDB_TABLE.size(), 300000);
    // The length is given because a plain C string would end at the first NUL: 12 characters of
    // text and two NULs make 14. The NULs after the 4 must not spoil the number.
    EXPECT_EQ(load(QByteArray("[TIME_OUT]=4\0\0", 14)).s.TIME_OUT, 4);
}

// Saving rewrites the whole file instead of patching it. The comment is gone, the lower-case key
// comes back in capitals, and the keys stand in a fixed order whatever order they were read in.
// Values appear in converted form: 1 as True, 2.5 as 2, and the single byte F6 as the UTF-8 pair
// C3 B6. OFFICE_EXPORT is POSTSCRIPT because the file that was read had no such key.
TEST(SaveSettings, WritesEveryKeyInOrder) {
    TempDir dir;
    const QString path =
        dir.write(QStringLiteral("Vpublisher.Ini"),
                  "* old comment\r\n[nomisc]=1\r\n[PUBLISHDB_TYPE]=ADOSQL\r\n[RASTER_DPI]=2.5\r\n"
                  "[FILE_STORE_PATH]=/srv/st\xF6re\r\n");
    PublisherSettings s;
    ASSERT_TRUE(subReadPublisherSettings(path, s).ok);
    s.PUBLISH_HOUR = -3;
    ASSERT_TRUE(subSaveSettings(s, path));
    EXPECT_EQ(
        TempDir::read(path),
        QByteArray("[SOURCEDB_TYPE]=\r\n[SOURCEDB_PROVIDER_STRING]=\r\n"
                   "[SOURCEDB_MAINDB_LOCATION]=\r\n[SOURCEDB_TABLE]=\r\n"
                   "[SOURCEDB_DATE_FIELD]=\r\n[PUBLISHDB_TYPE]=ADOSQL\r\n"
                   "[PUBLISHDB_PROVIDER_STRING]=\r\n[PUBLISHDB_MAINDB_LOCATION]=\r\n"
                   "[PUBLISHDB_TABLE_MAIN]=\r\n[PUBLISHDB_EXPORT_FILENAME_FIELD]=\r\n"
                   "[PUBLISHDB_ZIP_FILENAME_FIELD]=\r\n[FILE_STORE_PATH]=/srv/st\xC3\xB6re\r\n"
                   "[FILE_STORE_ZIP]=\r\n[PUBLISH_HOUR]=-3\r\n[DISTILLER_NAME]=\r\n"
                   "[DISTILLER_FILE]=\r\n[RASTER_XSIZE]=0\r\n[RASTER_YSIZE]=0\r\n"
                   "[RASTER_BITSPP]=0\r\n[RASTER_BACKCOLOUR]=\r\n[RASTER_DPI]=2\r\n"
                   "[TIME_OUT]=0\r\n[BOID_OUTPUTFIELD]=\r\n[REDLINES]=False\r\n"
                   "[TYPEX]=False\r\n[NOMISC]=True\r\n[PARALLEL_CONVERSIONS]=0\r\n"
                   "[OFFICE_RESTART_AFTER]=200\r\n[OFFICE_EXPORT]=POSTSCRIPT\r\n"
                   "[TEXT_LAYER]=False\r\n[TEXT_LAYER_LANGUAGES]=eng\r\n"
                   "[TEXT_LAYER_TIME_OUT]=60\r\n"));
}

TEST(SaveSettings, RoundTripKeepsEveryValue) {
    TempDir dir;
    // Saving fails when the file does not exist, so an empty one is put there first.
    const QString path = dir.write(QStringLiteral("Vpublisher.Ini"), {});
    PublisherSettings s;
    // The value holds "=" itself, so a line must be divided at the first "=" only.
    s.PUBLISHDB_PROVIDER_STRING = QStringLiteral("DSN=pub;UID=x, y");
    s.FILE_STORE_PATH = QStringLiteral(u"/data/Zürich/€");
    s.PUBLISH_HOUR = 23;
    s.RASTER_XSIZE = 2147483647;
    s.RASTER_BITSPP = 24;
    s.TIME_OUT = -1;
    s.TYPEX = true;
    s.TEXT_LAYER = true;
    s.TEXT_LAYER_LANGUAGES = QStringLiteral("eng+fra");
    s.TEXT_LAYER_TIME_OUT = 0;
    ASSERT_TRUE(subSaveSettings(s, path));
    // A fresh record, so the values compared below can only come from the file or from defaults.
    PublisherSettings back;
    ASSERT_TRUE(subReadPublisherSettings(path, back).ok);
    EXPECT_EQ(back.PUBLISHDB_PROVIDER_STRING, s.PUBLISHDB_PROVIDER_STRING);
    EXPECT_EQ(back.FILE_STORE_PATH, s.FILE_STORE_PATH);
    EXPECT_EQ(back.PUBLISH_HOUR, 23);
    EXPECT_EQ(back.RASTER_XSIZE, 2147483647);
    EXPECT_EQ(back.RASTER_BITSPP, 24);
    EXPECT_EQ(back.TIME_OUT, -1);
    EXPECT_TRUE(back.TYPEX);
    EXPECT_FALSE(back.REDLINES);
    // The default of a new record is written out as a key and read back. Only a file without the
    // key turns into POSTSCRIPT.
    EXPECT_EQ(back.OFFICE_EXPORT, QStringLiteral("PDF")) << "a new file exports Office as PDF";
    EXPECT_TRUE(back.TEXT_LAYER);
    EXPECT_EQ(back.TEXT_LAYER_LANGUAGES, QStringLiteral("eng+fra"));
    EXPECT_EQ(back.TEXT_LAYER_TIME_OUT, 0);
}

TEST(SaveSettings, ValueWithALineBreakIsRefusedAndTheFileKept) {
    const QByteArray before = "[FILE_STORE_PATH]=/store\r\n[NOMISC]=False\r\n";
    // A line break inside a value would start a new line in the file: read back,
    // "x\n[NOMISC]=True" would switch NOMISC on. A lone carriage return and a break at the very
    // end are refused too.
    const struct {
        const char* value;
    } cases[] = {{"line1\nline2"}, {"x\n[NOMISC]=True"}, {"x\r[NOMISC]=True"}, {"trailing\r\n"}};
    for (const auto& c : cases) {
        TempDir dir;
        const QString path = dir.write(QStringLiteral("Vpublisher.Ini"), before);
        PublisherSettings s;
        s.FILE_STORE_PATH = QString::fromLatin1(c.value);
        EXPECT_FALSE(subSaveSettings(s, path)) << c.value;
        // The refusal has to come before the file is touched, so the old bytes must still be there
        // in full.
        EXPECT_EQ(TempDir::read(path), before) << c.value;
    }
}

// Saving replaces an existing file but does not make a new one, so a wrong path shows up as a
// failure.
TEST(SaveSettings, MissingFileFailsAndCreatesNothing) {
    TempDir dir;
    const QString path = dir.file(QStringLiteral("Vpublisher.Ini"));
    EXPECT_FALSE(subSaveSettings(PublisherSettings{}, path));
    EXPECT_FALSE(QFile::exists(path));
}
