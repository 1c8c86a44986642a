#include "editor/cell_editing.h"

#include "editor/database_views.h"
#include "editor/editor_dialogs.h"
#include "editor/list_checks.h"
#include "editor/settings_rows.h"
#include "editor/view_keys.h"
#include "platform/message_service.h"

namespace vpub {

namespace {

// Must match subDisplaySettings, which fills columns 0, 1 and 2 with key, caption and value.
constexpr int kValueColumn = 2;

// Tells a known view without special handling from an unknown key, which gets the "not set"
// message.
bool isListView(const QString& key) {
    return key == view::MAPPING || key == view::FILETYPES || key == view::SELECTION ||
           key == view::SELECTIONPLUS || key == view::PUBLISHLOG || key == view::PATHS;
}

}  // namespace

CellEditing::CellEditing(GridView& view, PublisherSettings& settings, EditorDialogs& dialogs,
                         MessageService& messages, DatabaseLists* lists,
                         std::function<QString()> currentViewKey)
    : view_(view),
      settings_(settings),
      dialogs_(dialogs),
      messages_(messages),
      lists_(lists),
      currentViewKey_(std::move(currentViewKey)) {}

EditorChoice CellEditing::editBegins(int row, int column) {
    if (row < 1) return {};
    const QString key = currentViewKey_();
    if (key == view::GENERALSETTINGS) {
        if (column < kValueColumn) return {true, {}};
        return settingEditor(row);
    }
    if (key == view::MAPPING) return mappingEditor(column);
    if (key == view::FILETYPES) return fileTypeEditor(row, column);
    if (!isListView(key)) {
        // Said at once, and no edit begins: nothing typed here could be kept.
        notEditable(key);
        return {true, {}};
    }
    return {};
}

EditorChoice CellEditing::settingEditor(int row) {
    GridModel& grid = view_.grid();
    const SettingRow* setting = findSettingRow(grid.textMatrix(row, 0));
    if (!setting) return {};
    // Read-only rows are refused without asking the guard. The guard must come before the switch,
    // since the file and folder cases open a dialog and change the cell at once.
    if (setting->editor == SettingEditor::ReadOnly) return {true, {}};
    // The guard is optional; calling an empty std::function would throw, hence the test before the
    // call.
    if (settingsGuard_ && settingsGuard_()) return {true, {}};
    switch (setting->editor) {
        case SettingEditor::ReadOnly:
            return {true, {}};
        case SettingEditor::DatabaseFile: {
            const auto answer = dialogs_.subShowOpenDialog(
                settings_.PUBLISHDB_MAINDB_LOCATION, QStringLiteral(".MDB"),
                QStringLiteral("Ms-Access Files (*.MDB)|*.MDB"),
                QStringLiteral("Publish Database Location"));
            // The chosen path goes into the cell only; settings_ changes when commitSetting later
            // stores the cell text.
            grid.setTextMatrix(row, kValueColumn, answer.file);
            return {};
        }
        case SettingEditor::Folder: {
            QString folder = grid.textMatrix(row, kValueColumn);
            dialogs_.subReturnFolder(folder, setting->extra);
            grid.setTextMatrix(row, kValueColumn, folder);
            return {};
        }
        case SettingEditor::SourceTables:
            return {false, subListTables(sourceDatabaseOf(settings_))};
        case SettingEditor::PublishTables:
            return {false, subListTables(publishDatabaseOf(settings_))};
        case SettingEditor::SourceColumns:
            // The table name comes from the settings in memory, so a source table committed a
            // moment ago already decides which columns are listed.
            return {false,
                    subListTableFields(sourceDatabaseOf(settings_), settings_.SOURCEDB_TABLE)};
        case SettingEditor::PublishColumns:
            return {false, subListTableFields(publishDatabaseOf(settings_),
                                              settings_.PUBLISHDB_TABLE_MAIN)};
        case SettingEditor::ValueList:
            return {false, setting->extra};
        case SettingEditor::Text:
            return {};
    }
    return {};
}

EditorChoice CellEditing::mappingEditor(int column) {
    // Two fixed names follow the document fields: fields A and B give "A|B|SHORTDWGNO|REVREASON".
    if (column == 0)
        return {false, subLoadFields(QString()) + QLatin1String("|SHORTDWGNO|REVREASON")};
    if (column == 1)
        return {false,
                subListTableFields(publishDatabaseOf(settings_), settings_.PUBLISHDB_TABLE_MAIN)};
    return {};
}

EditorChoice CellEditing::fileTypeEditor(int row, int column) const {
    if (column == 1) return {false, QStringLiteral("DISTILLER|ZUZAVIZAR")};
    if (column == 3) return {false, QStringLiteral("ORIGINAL|CONVERTED|ZIP|CONVERTEDZIP|NONE")};
    if (column != 2) return {};
    // The export formats follow the row's export utility as it stands now.
    const QString utility = view_.grid().textMatrix(row, 1);
    if (utility == QLatin1String("DISTILLER")) return {false, QStringLiteral(".PDF")};
    if (utility == QLatin1String("ZUZAVIZAR")) return {false, QStringLiteral(".PDF|.TIF|.JPG")};
    // The comparison is exact, so an empty utility or "distiller" in lower case offers no export
    // formats.
    return {};
}

EditorChoice CellEditing::pasteBegins(int row, int column) {
    const QString key = currentViewKey_();
    if (row < 1 || (key != view::GENERALSETTINGS && !isListView(key))) return {true, {}};
    if (key == view::GENERALSETTINGS) {
        if (column < kValueColumn) return {true, {}};
        // A pasted path goes in as typed text; the file dialog and folder browser are for
        // choosing one.
        const SettingRow* setting = findSettingRow(view_.grid().textMatrix(row, 0));
        if (setting && (setting->editor == SettingEditor::Folder ||
                        setting->editor == SettingEditor::DatabaseFile)) {
            if (settingsGuard_ && settingsGuard_()) return {true, {}};
            return {};
        }
    }
    return editBegins(row, column);
}

bool CellEditing::editFinished(int row, int column) {
    if (row <= 0) return true;
    const QString key = currentViewKey_();
    if (key == view::GENERALSETTINGS) {
        if (column >= kValueColumn) return commitSetting(row);
    } else if (isListView(key)) {
        // Said at once; the text stays to be mended (Save refuses the list until it is).
        const QString text = view_.grid().textMatrix(row, column);
        if (const auto problem = listCellProblem(key, column, text))
            messages_.show(QString(),
                           QStringLiteral("Row %1: \"%2\" %3.")
                               .arg(QString::number(row), text.simplified(), *problem),
                           MsgIcon::Exclamation, MsgButtons::Ok);
    }
    return true;
}

bool CellEditing::commitSetting(int row) {
    GridModel& grid = view_.grid();
    const SettingRow* setting = findSettingRow(grid.textMatrix(row, 0));
    if (!setting || setting->editor == SettingEditor::ReadOnly) return true;
    // A value the setting cannot hold is refused with a message. Either way the cell shows the
    // value in force, so that what is on screen is what Save writes.
    const auto refusal = storeSettingText(settings_, *setting, grid.textMatrix(row, kValueColumn));
    if (!refusal) {
        if (!std::holds_alternative<QString PublisherSettings::*>(setting->field))
            grid.setTextMatrix(row, kValueColumn, settingText(settings_, *setting));
        return true;
    }
    messages_.show(QString(), *refusal, MsgIcon::Exclamation, MsgButtons::Ok);
    grid.setTextMatrix(row, kValueColumn, settingText(settings_, *setting));
    return false;
}

// Without lists_ the result is an empty text, the same as for a database that yields no tables.
QString CellEditing::subListTables(const DatabaseLocation& database) {
    return lists_ ? lists_->tableNames(database).join(QLatin1Char('|')) : QString();
}

QString CellEditing::subListTableFields(const DatabaseLocation& database, const QString& table) {
    return lists_ ? lists_->columnNames(database, table).join(QLatin1Char('|')) : QString();
}

// Appends to the list passed in and puts "|" only between entries: "A" with fields "B" and " C "
// becomes "A|B|C", while an empty list becomes "B|C".
QString CellEditing::subLoadFields(QString list) {
    if (!lists_) return list;
    for (const QString& field : lists_->documentFields())
        list += (list.isEmpty() ? QString() : QStringLiteral("|")) + field.trimmed();
    return list;
}

void CellEditing::notEditable(const QString& viewKey) {
    QString text;
    if (viewKey == view::PUBLIST)
        text = QStringLiteral(
            "The Publish List cannot be edited here: it shows the requests waiting in the "
            "database. Remove takes the current request off the list.");
    else if (viewKey == view::ERRORS)
        text = QStringLiteral(
            "The Error Events cannot be edited: they are the log of earlier publish runs.");
    else
        text = QStringLiteral(
            "Nothing can be edited in this view: choose a list or the General "
            "Settings in the tree on the left.");
    messages_.show(QString(), text, MsgIcon::Information, MsgButtons::Ok);
}

}  // namespace vpub
