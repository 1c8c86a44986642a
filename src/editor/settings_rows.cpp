/*
 * Holds the table that ties each setting's key and caption to a member of PublisherSettings, and
 * turns those members into text and back. The row's pointer to member carries the type: std::visit
 * picks the formatter or the parser from it, so no code here switches on a key. A new setting of a
 * type already in the variant therefore needs only a new row. Storing returns an empty optional on
 * success and the message to show on failure.
 */
#include "editor/settings_rows.h"

#include <cmath>
#include <limits>

#include "config/number_text.h"

namespace vpub {

namespace {

using P = PublisherSettings;
using E = SettingEditor;

// Builds an ordinary row. What extra holds depends on the editor: choices separated by "|" for a
// ValueList, the dialog's instruction for a Folder, and nothing for the others.
SettingRow row(const char* key, const char* caption, SettingField field, E editor = E::Text,
               const char* extra = "") {
    return {QLatin1String(key), QLatin1String(caption), field, editor, QLatin1String(extra), false};
}

// Builds a row whose value is not shown. The flag makes settingText give a fixed text, and
// ReadOnly is what keeps that text from being edited and stored as the value, since
// storeSettingText does not look at the flag.
SettingRow fromDataSet(const char* key, const char* caption, SettingField field) {
    SettingRow r = row(key, caption, field, E::ReadOnly);
    r.fromDataSet = true;
    return r;
}

const char* const kTrueFalse = "TRUE|FALSE";

// Stores text into a 16-bit or 32-bit field, or leaves the field alone and returns a message. For
// a std::int16_t field "300" is stored, while "40000" is a whole number but lies above 32767, so
// it falls through to the message.
template <typename T>
std::optional<QString> storeInteger(T& field, const SettingRow& row, const QString& text) {
    // Only a whole number is taken: "two minutes", "12abc" or "2.5" would otherwise store 0,
    // 12 or 2 while the cell still shows what was typed.
    if (const auto number = wholeNumber(text); number && std::floor(*number) == *number) {
        // The range is checked against T, the field's own type, before the assignment, so a large
        // number is refused and not cut down to fit.
        if (const auto value = roundedToInteger<T>(*number)) {
            field = *value;
            return std::nullopt;
        }
    }
    // Both kinds of failure, not a whole number and out of range, end here with the field
    // untouched, so the last argument is still the old value. The strings go into one arg call,
    // which fills the places in a single pass: a typed "%2" appears as typed and is not replaced
    // by the caption.
    return QStringLiteral(
               "\"%1\" is not a number that %2 can hold: it takes whole numbers from "
               "%3 to %4. The setting stays %5.")
        .arg(text.trimmed(), row.caption, QString::number(std::numeric_limits<T>::min()),
             QString::number(std::numeric_limits<T>::max()), QString::number(field));
}

// Upper-casing lets the list's "TRUE" and the "True" that settingText shows both be stored. "
// false " becomes "FALSE" and stores false; "1", "yes" and an empty text change nothing and return
// the message.
std::optional<QString> storeBoolean(bool& field, const SettingRow& row, const QString& text) {
    const QString word = text.trimmed().toUpper();
    if (word == QLatin1String("TRUE") || word == QLatin1String("FALSE")) {
        field = word == QLatin1String("TRUE");
        return std::nullopt;
    }
    return QStringLiteral("%1 takes TRUE or FALSE. The setting stays %2.")
        .arg(row.caption, field ? QStringLiteral("True") : QStringLiteral("False"));
}

}  // namespace

// The list is built on the first call and stays unchanged until the program ends, so references
// and pointers to its rows remain valid. Its order is the order in the view: the entry at index 0
// is grid row 1, and a row inserted in the middle moves those after it down by one.
const QList<SettingRow>& settingRows() {
    static const QList<SettingRow> rows = {
        fromDataSet("SOURCEDB_TYPE", "Source Database Type", &P::SOURCEDB_TYPE),
        fromDataSet("SOURCEDB_PROVIDER_STRING", "Source Provider String",
                    &P::SOURCEDB_PROVIDER_STRING),
        fromDataSet("SOURCEDB_MAINDB_LOCATION", "Source Location", &P::SOURCEDB_MAINDB_LOCATION),
        row("SOURCEDB_TABLE", "Source Table", &P::SOURCEDB_TABLE, E::SourceTables),
        row("SOURCEDB_DATE_FIELD", "Source Date Field", &P::SOURCEDB_DATE_FIELD, E::SourceColumns),
        row("PUBLISHDB_TYPE", "Publish Database Type", &P::PUBLISHDB_TYPE, E::ReadOnly),
        row("PUBLISHDB_PROVIDER_STRING", "Publish Provider String", &P::PUBLISHDB_PROVIDER_STRING,
            E::ReadOnly),
        row("PUBLISHDB_MAINDB_LOCATION", "Publish DB Location", &P::PUBLISHDB_MAINDB_LOCATION,
            E::DatabaseFile),
        row("PUBLISHDB_TABLE_MAIN", "Publisher Table", &P::PUBLISHDB_TABLE_MAIN, E::PublishTables),
        row("PUBLISHDB_EXPORT_FILENAME_FIELD", "Field to store Publish file in",
            &P::PUBLISHDB_EXPORT_FILENAME_FIELD, E::PublishColumns),
        row("PUBLISHDB_ZIP_FILENAME_FIELD", "Field to store zip file in",
            &P::PUBLISHDB_ZIP_FILENAME_FIELD, E::PublishColumns),
        row("FILE_STORE_PATH", "Translated Storage Area", &P::FILE_STORE_PATH, E::Folder,
            "Select Translated file path"),
        row("FILE_STORE_ZIP", "Zip Storage Area", &P::FILE_STORE_ZIP, E::Folder,
            "Select Zipped file path"),
        row("PUBLISH_HOUR", "Hour to Start Publish Process", &P::PUBLISH_HOUR),
        row("DISTILLER_NAME", "Adobe Distiller Name", &P::DISTILLER_NAME),
        row("DISTILLER_FILE", "Adobe Distiller Settings file", &P::DISTILLER_FILE),
        row("RASTER_XSIZE", "Raster Output Width", &P::RASTER_XSIZE),
        row("RASTER_YSIZE", "Raster Output Height", &P::RASTER_YSIZE),
        row("RASTER_BITSPP", "Raster Output Bits Per Pixel", &P::RASTER_BITSPP, E::ValueList,
            "0|1|4|8|16|24|32"),
        row("RASTER_BACKCOLOUR", "Raster Output BackColour", &P::RASTER_BACKCOLOUR, E::ValueList,
            "WHITE|GREY|BLACK|RED|GREEN|BLUE|CYAN|MAGENTA|YELLOW"),
        row("RASTER_DPI", "Raster Output DPI", &P::RASTER_DPI, E::ValueList, "75|96|150|200|300"),
        row("TIME_OUT", "Process Time Out (0)=Dont", &P::TIME_OUT),
        row("BOID_OUTPUTFIELD", "Field in output Table for BOID", &P::BOID_OUTPUTFIELD,
            E::PublishColumns),
        row("REDLINES", "Include Redlines in Output File", &P::REDLINES, E::ValueList, kTrueFalse),
        row("TYPEX", "Export the Digital Mask Redline(Layer 199)", &P::TYPEX, E::ValueList,
            kTrueFalse),
        row("NOMISC", "Do not export documents with MISC in the title", &P::NOMISC, E::ValueList,
            kTrueFalse),
        row("PARALLEL_CONVERSIONS", "Conversions at once (0)=One per Core",
            &P::PARALLEL_CONVERSIONS),
        row("OFFICE_RESTART_AFTER", "Restart Office After (documents, 0)=Never",
            &P::OFFICE_RESTART_AFTER),
        row("OFFICE_EXPORT", "Office Documents as PDF or PostScript", &P::OFFICE_EXPORT,
            E::ValueList, "PDF|POSTSCRIPT"),
        row("TEXT_LAYER", "Add a Text Layer to Scanned Pages (OCR)", &P::TEXT_LAYER, E::ValueList,
            kTrueFalse),
        row("TEXT_LAYER_LANGUAGES", "Text Layer Languages (eng+deu)", &P::TEXT_LAYER_LANGUAGES),
        row("TEXT_LAYER_TIME_OUT", "Text Layer Time Out per Page (0)=Dont",
            &P::TEXT_LAYER_TIME_OUT),
    };
    return rows;
}

// Compares keys exactly, letter case included. An unknown key gives null, which the caller must
// test for; otherwise the pointer leads into the shared list and must not be deleted.
const SettingRow* findSettingRow(const QString& key) {
    for (const SettingRow& r : settingRows())
        if (r.key == key) return &r;
    return nullptr;
}

QString settingText(const PublisherSettings& s, const SettingRow& row) {
    // This test comes before the member is read, so the real value of such a row never reaches the
    // view, whatever the settings hold.
    if (row.fromDataSet) return QStringLiteral("Set by DATASET or VADIVUD.CFG");
    // One overload for each type in SettingField. A type added to the variant without an overload
    // here and in Setter stops the build, so it cannot be forgotten.
    struct Formatter {
        const PublisherSettings& s;
        QString operator()(QString P::*f) const { return s.*f; }
        QString operator()(std::int16_t P::*f) const { return QString::number(s.*f); }
        QString operator()(std::int32_t P::*f) const { return QString::number(s.*f); }
        QString operator()(bool P::*f) const {
            return s.*f ? QStringLiteral("True") : QStringLiteral("False");
        }
    };
    return std::visit(Formatter{s}, row.field);
}

// Checks only what the field's type can hold. It consults neither row.editor nor row.extra, so
// keeping read-only rows closed and offering the listed choices is up to the caller.
std::optional<QString> storeSettingText(PublisherSettings& s, const SettingRow& row,
                                        const QString& text) {
    struct Setter {
        PublisherSettings& s;
        const SettingRow& row;
        const QString& text;
        std::optional<QString> operator()(QString P::*f) const {
            // Text is kept exactly as typed, blanks and an empty text included, and is never
            // refused.
            s.*f = text;
            return std::nullopt;
        }
        std::optional<QString> operator()(std::int16_t P::*f) const {
            return storeInteger(s.*f, row, text);
        }
        std::optional<QString> operator()(std::int32_t P::*f) const {
            return storeInteger(s.*f, row, text);
        }
        std::optional<QString> operator()(bool P::*f) const {
            return storeBoolean(s.*f, row, text);
        }
    };
    return std::visit(Setter{s, row, text}, row.field);
}

}  // namespace vpub
