/*
 * Fills the main grid from the configuration in memory and turns grid rows back into configuration
 * lists. Each display function resets the grid with its header text, then adds one row per record.
 * The matching FromGrid function reads the cells by column number, so the column order must stay
 * the same on both sides. Settings have no such reader here, because CellEditing stores them cell
 * by cell.
 */
#include "editor/config_views.h"

#include <QHeaderView>

#include "editor/grid_view.h"
#include "editor/settings_rows.h"

namespace vpub {

void subDisplaySettings(GridView& view, const PublisherSettings& settings) {
    GridModel& grid = view.grid();
    grid.subReset(QStringLiteral("|<Setting|<Value"));
    // Column 0 must hold the key: CellEditing looks the setting up by that text when an edit
    // begins or ends.
    for (const SettingRow& row : settingRows())
        grid.addRow({row.key, row.caption, settingText(settings, row)});
    // The key column keeps the grid's default width and the captions take what they need, so
    // that the values get the rest of the width.
    view.pinColumnWidth(0, view.horizontalHeader()->defaultSectionSize());
}

void subDisplayMappings(GridView& view, const FieldMapList& maps) {
    GridModel& grid = view.grid();
    // The header text ends in "|", leaving a fourth, untitled column; rows fill the first three,
    // and fieldMapsFromGrid reads just those.
    grid.subReset(QStringLiteral("<PX Field|<Publish Field|<Default Value|"));
    for (const FieldMap& map : maps)
        grid.addRow({map.SourceField, map.PublishField, map.DefaultValue});
    view.autoSizeColumns(0, 0);
}

void subDisplayFileTypes(GridView& view, const FileTypeList& types) {
    GridModel& grid = view.grid();
    // CellEditing ties its choices to these positions: utility in column 1, export extension in 2,
    // compress type in 3.
    grid.subReset(QStringLiteral("<File Ext|<Export Utility|<Export Ext|<Compress Type"));
    for (const FileTypeRule& type : types)
        grid.addRow({type.FileExt, type.ExportUtility, type.ExportExt, type.CompressType});
    view.autoSizeColumns(0, 1);
}

void subDisplayPathMaps(GridView& view, const PathMapList& maps) {
    GridModel& grid = view.grid();
    grid.subReset(QStringLiteral("<Windows Prefix|<Local Folder"));
    for (const PathMap& map : maps) grid.addRow({map.WindowsPrefix, map.LocalFolder});
    view.autoSizeColumns(0, 0);
}

void subDisplaySelections(GridView& view, const PublisherConfig& config, const QString& selector) {
    GridModel& grid = view.grid();
    grid.subReset(QStringLiteral("<SQL Selection"));
    // Exact, case-sensitive match. The grid has been reset by now, so an unknown selector shows
    // the header without rules.
    const SelectionList* list = selector == QLatin1String("SELECT") ? &config.Selections
                                : selector == QLatin1String("PLUS") ? &config.AdditionalSelections
                                                                    : nullptr;
    if (!list) return;
    for (const SelectionRule& rule : *list) grid.addRow({rule});
}

FieldMapList fieldMapsFromGrid(const GridModel& grid) {
    FieldMapList maps;
    // Row 0 is the header. With rows() at 4, rows 1 to 3 give three records; with only the header
    // the list is empty.
    for (int row = 1; row < grid.rows(); ++row)
        maps.append({grid.textMatrix(row, 0), grid.textMatrix(row, 1), grid.textMatrix(row, 2)});
    return maps;
}

FileTypeList fileTypesFromGrid(const GridModel& grid) {
    FileTypeList types;
    for (int row = 1; row < grid.rows(); ++row)
        types.append({grid.textMatrix(row, 0), grid.textMatrix(row, 1), grid.textMatrix(row, 2),
                      grid.textMatrix(row, 3)});
    return types;
}

PathMapList pathMapsFromGrid(const GridModel& grid) {
    PathMapList maps;
    for (int row = 1; row < grid.rows(); ++row)
        maps.append({grid.textMatrix(row, 0), grid.textMatrix(row, 1)});
    return maps;
}

SelectionList selectionsFromGrid(const GridModel& grid) {
    SelectionList rules;
    // A rule is the text of a single cell, so column 0 holds all of it.
    for (int row = 1; row < grid.rows(); ++row) rules.append(grid.textMatrix(row, 0));
    return rules;
}

}  // namespace vpub
