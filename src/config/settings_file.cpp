/*
 * Reads the publisher's general settings from a text file into a PublisherSettings record and
 * writes them back, both driven by one table that ties each key's text to a member of the record.
 * Reading trims each line, looks for the table's keys in it, and converts the value by the type of
 * the member it belongs to. Saving walks the same table in order and formats each member the
 * opposite way. The record belongs to the caller and is changed in place, so a reading that stops
 * halfway leaves the earlier lines applied.
 */
#include "config/settings_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <variant>

#include "config/number_text.h"
#include "config/text_file.h"
#include "platform/files.h"

namespace vpub {

namespace {

using TextField = QString PublisherSettings::*;
using Int16Field = std::int16_t PublisherSettings::*;
using Int32Field = std::int32_t PublisherSettings::*;
using BoolField = bool PublisherSettings::*;

// The type held in the variant selects the conversion. A setting of a new C++ type needs its
// alternative here and an overload in both Setter and Formatter, or std::visit does not compile.
struct SettingKey {
    const char* name;
    std::variant<TextField, Int16Field, Int32Field, BoolField> field;
};

// One token gives both the key's text and the member, so the two cannot drift apart; renaming a
// member therefore also renames its key in the file. A row added to the table needs the array's
// count raised with it.
#define VPUB_SETTING(name)              \
    SettingKey {                        \
#name, &PublisherSettings::name \
    }

// The keys in file order.
const std::array<SettingKey, 32> kSettingKeys = {
    VPUB_SETTING(SOURCEDB_TYPE),
    VPUB_SETTING(SOURCEDB_PROVIDER_STRING),
    VPUB_SETTING(SOURCEDB_MAINDB_LOCATION),
    VPUB_SETTING(SOURCEDB_TABLE),
    VPUB_SETTING(SOURCEDB_DATE_FIELD),
    VPUB_SETTING(PUBLISHDB_TYPE),
    VPUB_SETTING(PUBLISHDB_PROVIDER_STRING),
    VPUB_SETTING(PUBLISHDB_MAINDB_LOCATION),
    VPUB_SETTING(PUBLISHDB_TABLE_MAIN),
    VPUB_SETTING(PUBLISHDB_EXPORT_FILENAME_FIELD),
    VPUB_SETTING(PUBLISHDB_ZIP_FILENAME_FIELD),
    VPUB_SETTING(FILE_STORE_PATH),
    VPUB_SETTING(FILE_STORE_ZIP),
    VPUB_SETTING(PUBLISH_HOUR),
    VPUB_SETTING(DISTILLER_NAME),
    VPUB_SETTING(DISTILLER_FILE),
    VPUB_SETTING(RASTER_XSIZE),
    VPUB_SETTING(RASTER_YSIZE),
    VPUB_SETTING(RASTER_BITSPP),
    VPUB_SETTING(RASTER_BACKCOLOUR),
    VPUB_SETTING(RASTER_DPI),
    VPUB_SETTING(TIME_OUT),
    VPUB_SETTING(BOID_OUTPUTFIELD),
    VPUB_SETTING(REDLINES),
    VPUB_SETTING(TYPEX),
    VPUB_SETTING(NOMISC),
    VPUB_SETTING(PARALLEL_CONVERSIONS),
    VPUB_SETTING(OFFICE_RESTART_AFTER),
    VPUB_SETTING(OFFICE_EXPORT),
    VPUB_SETTING(TEXT_LAYER),
    VPUB_SETTING(TEXT_LAYER_LANGUAGES),
    VPUB_SETTING(TEXT_LAYER_TIME_OUT),
};

#undef VPUB_SETTING

// The closing bracket keeps a key from matching a longer one: "[TEXT_LAYER]" is not found in
// "[TEXT_LAYER_LANGUAGES]=eng".
QString bracketed(const SettingKey& key) {
    return QLatin1Char('[') + QLatin1String(key.name) + QLatin1Char(']');
}

// Integers take the number that the start of the value spells (none = 0), rounded.
template <typename T>
std::optional<QString> setInteger(T& field, const QString& value) {
    const auto number = roundedToInteger<T>(leadingNumber(value).value);
    // For a 16-bit field such as PUBLISH_HOUR, 40000 is above 32767 and ends here with the field
    // unchanged.
    if (!number) return QStringLiteral("the number does not fit its field");
    field = *number;
    return std::nullopt;
}

std::optional<QString> setBoolean(bool& field, const QString& value) {
    const QString word = trimBlanks(value);
    if (word.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        field = true;
    } else if (word.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        field = false;
    } else if (const auto number = wholeNumber(word)) {
        // The number is compared unrounded, so "-1" and "0.4" both give true and only zero gives
        // false.
        field = *number != 0;
    } else {
        return QStringLiteral("the value is neither True, False nor a number");
    }
    return std::nullopt;
}

// Stores the value; the reason when it does not convert.
std::optional<QString> setValue(PublisherSettings& s, const SettingKey& key, const QString& value) {
    // Holds references to the caller's record and value, so it must not outlive the visit below.
    // Text is stored as it stands, and the other types leave their field alone when they return a
    // reason.
    struct Setter {
        PublisherSettings& s;
        const QString& value;
        std::optional<QString> operator()(TextField f) {
            s.*f = value;
            return std::nullopt;
        }
        std::optional<QString> operator()(Int16Field f) { return setInteger(s.*f, value); }
        std::optional<QString> operator()(Int32Field f) { return setInteger(s.*f, value); }
        std::optional<QString> operator()(BoolField f) { return setBoolean(s.*f, value); }
    };
    return std::visit(Setter{s, value}, key.field);
}

QString valueText(const PublisherSettings& s, const SettingKey& key) {
    struct Formatter {
        const PublisherSettings& s;
        QString operator()(TextField f) { return s.*f; }
        QString operator()(Int16Field f) { return QString::number(s.*f); }
        QString operator()(Int32Field f) { return QString::number(s.*f); }
        // Writes the words that setBoolean reads back.
        QString operator()(BoolField f) {
            return s.*f ? QStringLiteral("True") : QStringLiteral("False");
        }
    };
    return std::visit(Formatter{s}, key.field);
}

// Applies every key that the line holds. The reason when a value does not convert.
std::optional<QString> applyLine(PublisherSettings& settings, const QString& line) {
    for (const SettingKey& key : kSettingKeys) {
        const QString name = bracketed(key);
        if (!line.contains(name, Qt::CaseInsensitive)) continue;
        // The key and the "=" after it are cut off the front of the line.
        if (line.size() < name.size() + 1) return name + QStringLiteral(" has no \"=\" and value");
        // The cut counts characters from the start of the line, so the key must open the line with
        // its "=" directly behind. "[TIME_OUT]=60" has a 10-character key, and mid(11) leaves
        // "60".
        if (auto why = setValue(settings, key, line.mid(name.size() + 1)))
            return name + QStringLiteral(": ") + *why;
    }
    return std::nullopt;
}

}  // namespace

ReadResult subReadPublisherSettings(const QString& path, PublisherSettings& settings) {
    // The error stays empty here, which tells the caller apart from a file that was found but
    // failed to read; the record is untouched in both cases.
    if (!fnFileAccessible(path)) return ReadResult::failure();
    QString why;
    const auto text = readTextFile(path, &why);
    if (!text) return ReadResult::failure(path + QStringLiteral(": ") + why);
    const QStringList lines = splitLines(*text);
    // A file from before Office documents could be exported as PDF keeps printing them.
    const QString exportKey = QStringLiteral("[OFFICE_EXPORT]");
    // Must run before the loop below, so that a key present in the file still decides. A key that
    // stands only in a "*" comment line counts as absent.
    if (std::none_of(lines.begin(), lines.end(), [&](const QString& l) {
            const QString line = trimBlanks(l);
            return !line.startsWith(QLatin1Char('*')) &&
                   line.contains(exportKey, Qt::CaseInsensitive);
        }))
        settings.OFFICE_EXPORT = QStringLiteral("POSTSCRIPT");
    for (qsizetype n = 0; n < lines.size(); ++n) {
        // Trimming also takes blanks off the end of the value, while those right after the "="
        // stay.
        const QString line = trimBlanks(lines[n]);
        if (line.size() < 2 || line.startsWith(QLatin1Char('*'))) continue;
        // The first bad line ends the reading. n counts skipped lines too, so n + 1 is the line
        // number an editor shows.
        if (const auto error = applyLine(settings, line))
            return ReadResult::failure(
                QStringLiteral("%1, line %2: %3").arg(path, QString::number(n + 1), *error));
    }
    return ReadResult::success();
}

bool subSaveSettings(const PublisherSettings& settings, const QString& path) {
    // Only an existing file is rewritten; this does not create one.
    if (!fnFileAccessible(path)) return false;
    QStringList lines;
    for (const SettingKey& key : kSettingKeys) {
        const QString value = valueText(settings, key);
        // A line break would cut the value short or add a line of its own ("[NOMISC]=True").
        if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'))) return false;
        lines << bracketed(key) + QLatin1Char('=') + value;
    }
    // Reached only once every value has passed, so a refused value leaves the old file as it was.
    // The new content holds the table's keys alone: comment lines and unknown keys of the old file
    // are not carried over.
    return writeTextLines(path, lines);
}

}  // namespace vpub
