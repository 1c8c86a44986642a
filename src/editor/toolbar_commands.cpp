/*
 * Carries out Save, Add and Remove by comparing the current view key with the known ones and
 * acting on the grid, the in-memory configuration and the files. Add and Remove change grid rows
 * and leave the lists in the configuration alone; those lists take over the grid's rows in
 * subSave. The key is fetched through a callback on each call, so it follows the view on show.
 */
#include "editor/toolbar_commands.h"

#include "config/list_files.h"
#include "config/number_text.h"
#include "config/settings_file.h"
#include "editor/config_views.h"
#include "editor/database_views.h"
#include "editor/grid_view.h"
#include "editor/view_keys.h"
#include "startup/app_state.h"

namespace vpub {

// A number that cannot be turned into a 32-bit integer also ends as 0, so a caller cannot tell it
// from a real 0.
int leadingRunId(const QString& text) {
    return roundedToInteger<std::int32_t>(leadingNumber(text).value).value_or(0);
}

ToolbarCommands::ToolbarCommands(AppState& state, GridView& view, ProgressTarget& helpPanel,
                                 RecordViewers* viewers, std::function<QString()> currentViewKey)
    : state_(state),
      view_(view),
      helpPanel_(helpPanel),
      viewers_(viewers),
      currentViewKey_(std::move(currentViewKey)) {}

// The same flag picks the message and, negated, goes to the reporter as its error flag.
void ToolbarCommands::report(bool written, const char* savedText, const char* failedText) {
    state_.reporter.subDisplayProgress(QLatin1String(written ? savedText : failedText), &helpPanel_,
                                       QStringLiteral("LABEL CONTROL"), !written);
}

void ToolbarCommands::subSave() {
    const QString key = currentViewKey_();
    PublisherConfig& c = state_.config;
    const GridModel& grid = view_.grid();
    // The in-memory list takes the grid's rows before the file is written, so the running
    // program uses them even when the file cannot be written.
    if (key == view::GENERALSETTINGS) {
        // This view takes nothing from the grid: the settings already held in the configuration
        // are written as they stand.
        report(subSaveSettings(c.settings, state_.strSettingsFile), "Publisher Settings saved",
               "Failed to save Publisher Settings");
    } else if (key == view::MAPPING) {
        c.FieldMaps = fieldMapsFromGrid(grid);
        report(subSaveFieldMaps(c.FieldMaps, state_.strMapFile), "Publisher Mappings saved",
               "Failed to save Publisher Mappings");
    } else if (key == view::FILETYPES) {
        c.FileTypes = fileTypesFromGrid(grid);
        report(subSaveFileTypes(c.FileTypes, state_.strExtFile), "Publisher File Types saved",
               "Failed to save Publisher FileTypes");
    } else if (key == view::PATHS) {
        c.PathMaps = pathMapsFromGrid(grid);
        report(subSavePathMaps(c.PathMaps, state_.strPathsFile), "Windows Paths saved",
               "Failed to save Windows Paths");
    } else if (key == view::SELECTION) {
        c.Selections = selectionsFromGrid(grid);
        report(subSaveSelections(c.Selections, state_.strSelectFile), "Publisher Selection saved",
               "Failed to save Publisher Selection");
    } else if (key == view::SELECTIONPLUS) {
        // Both selection views share the grid reader and the file writer; only the target list and
        // the path differ.
        c.AdditionalSelections = selectionsFromGrid(grid);
        report(subSaveSelections(c.AdditionalSelections, state_.strSelectPlusFile),
               "Additional Publisher Selection saved",
               "Failed to save Additional Publisher Selection");
    }
}

void ToolbarCommands::subAdd() {
    const QString key = currentViewKey_();
    GridModel& grid = view_.grid();
    if (key == view::MAPPING)
        grid.addRow({QStringLiteral("UNKNOWN"), QStringLiteral("UNKNOWN"), QString()});
    else if (key == view::FILETYPES)
        grid.addRow({QStringLiteral(".XXX"), QStringLiteral("ZUZAVIZAR"), QStringLiteral(".PDF"),
                     QStringLiteral("NONE")});
    else if (key == view::SELECTION || key == view::SELECTIONPLUS)
        grid.addRow({QString()});
    else if (key == view::PATHS)
        grid.addRow({QStringLiteral("UNKNOWN"), QStringLiteral("UNKNOWN")});
}

void ToolbarCommands::subRemove() {
    const int row = view_.currentGridRow();
    // Data rows count from 1, so row 0 and a negative row leave nothing to remove.
    if (row < 1) return;
    const QString key = currentViewKey_();
    GridModel& grid = view_.grid();
    if (key == view::PUBLISHLOG) {
        // A run whose log rows could not all be deleted keeps its row (the user has been told).
        if (!viewers_ || !viewers_->subDeleteRunLog(leadingRunId(grid.textMatrix(row, 0)),
                                                    state_.config.settings))
            return;
    } else if (key == view::PUBLIST) {
        // The request is dropped before its grid row goes, identified by the texts of the first
        // three columns. Without viewers nothing can be dropped, so the row stays as well.
        if (!viewers_ ||
            !viewers_->subDropPublishRequest(grid.textMatrix(row, 0), grid.textMatrix(row, 1),
                                             grid.textMatrix(row, 2)))
            return;
    }
    // Reached at once in the list views, where the file keeps the entry until the next subSave.
    grid.removeItem(row);
}

}  // namespace vpub
