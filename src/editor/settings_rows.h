#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <variant>

#include "config/records.h"

namespace vpub {

// How a General Settings value is edited.
enum class SettingEditor {
    ReadOnly,        // the edit is cancelled
    DatabaseFile,    // the file dialog, then text
    SourceTables,    // list of the source database's tables
    SourceColumns,   // list of the source table's columns
    PublishTables,   // list of the publish database's tables
    PublishColumns,  // list of the publish table's columns
    Folder,          // the folder browser, then text
    ValueList,       // the fixed list of the row
    Text,
};

using SettingField = std::variant<QString PublisherSettings::*, std::int16_t PublisherSettings::*,
                                  std::int32_t PublisherSettings::*, bool PublisherSettings::*>;

// One row of the General Settings view.
struct SettingRow {
    QString key;
    QString caption;
    SettingField field;
    SettingEditor editor = SettingEditor::Text;
    QString extra;             // the value list, or the folder browser's instruction
    bool fromDataSet = false;  // shows "Set by DATASET or VADIVUD.CFG" instead of the value
};

// The rows in their order (grid rows 1 to 32): the 26 settings of the original file, then the
// settings added since.
const QList<SettingRow>& settingRows();
const SettingRow* findSettingRow(const QString& key);

// The value as the view shows it: numbers in decimal, Booleans as True and False.
QString settingText(const PublisherSettings& settings, const SettingRow& row);

// Stores typed text into the setting. Numbers take a whole number (blanks around it allowed);
// Booleans take TRUE or FALSE in any letter case. A value that its field cannot hold (text, a
// fraction, a number out of range) changes nothing and gives the message to show.
std::optional<QString> storeSettingText(PublisherSettings& settings, const SettingRow& row,
                                        const QString& text);

}  // namespace vpub
