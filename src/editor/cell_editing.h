#pragma once

#include <QString>
#include <functional>

#include "config/records.h"
#include "editor/grid_view.h"

namespace vpub {

class DatabaseLists;
class EditorDialogs;
class MessageService;
struct DatabaseLocation;

// Chooses the editor of a main-grid cell when an edit begins, and stores a finished General
// Settings edit in the in-memory settings at once. List views keep their edits in the grid
// until Save.
class CellEditing : public GridEditHandler {
public:
    CellEditing(GridView& view, PublisherSettings& settings, EditorDialogs& dialogs,
                MessageService& messages, DatabaseLists* lists,
                std::function<QString()> currentViewKey);

    // Consulted before a General Settings edit begins: true refuses it (a publish run is
    // reading the settings).
    void setSettingsGuard(std::function<bool()> refused) { settingsGuard_ = std::move(refused); }

    EditorChoice editBegins(int row, int column) override;
    bool editFinished(int row, int column) override;
    EditorChoice pasteBegins(int row, int column) override;

private:
    EditorChoice settingEditor(int row);
    EditorChoice mappingEditor(int column);
    EditorChoice fileTypeEditor(int row, int column) const;
    bool commitSetting(int row);
    // Drop-down lists read from the databases ("" when they cannot be read).
    QString subListTables(const DatabaseLocation& database);
    QString subListTableFields(const DatabaseLocation& database, const QString& table);
    QString subLoadFields(QString list);
    void notEditable(const QString& viewKey);

    GridView& view_;
    PublisherSettings& settings_;
    EditorDialogs& dialogs_;
    MessageService& messages_;
    DatabaseLists* lists_;
    std::function<QString()> currentViewKey_;
    std::function<bool()> settingsGuard_;
};

}  // namespace vpub
