/*
 * Carries out Save, Add and Remove for whichever view is current, which each command finds out by
 * calling currentViewKey_. For the list views the grid is the working copy: Add and Remove change
 * only its rows, and Save checks them, converts them, writes the file and then updates the
 * configuration in memory. In the publish log and the request list, Remove deletes from the
 * database first and takes the grid row away only when that succeeded. The outcome of a save goes
 * through report to the help panel.
 */
#include "editor/toolbar_commands.h"

#include "config/list_files.h"
#include "config/number_text.h"
#include "config/settings_file.h"
#include "editor/config_views.h"
#include "editor/database_views.h"
#include "editor/grid_view.h"
#include "editor/list_checks.h"
#include "editor/view_keys.h"
#include "startup/app_state.h"

namespace vpub {

// A text that starts with 17 gives 17. A number too large for 32 bits gives 0, just as a text
// without a number does.
int leadingRunId(const QString& text) {
    return roundedToInteger<std::int32_t>(leadingNumber(text).value).value_or(0);
}

// The state, view and panel are held by reference and must outlive this object. viewers may be
// null, and then nothing is removed in the two database views. currentViewKey must hold a
// callable, as the commands call it without a test.
ToolbarCommands::ToolbarCommands(AppState& state, GridView& view, ProgressTarget& helpPanel,
                                 RecordViewers* viewers, std::function<QString()> currentViewKey)
    : state_(state),
      view_(view),
      helpPanel_(helpPanel),
      viewers_(viewers),
      currentViewKey_(std::move(currentViewKey)) {}

// Hands written back unchanged, so that a caller can report and return in one statement. The last
// argument marks the line as an error when the write failed.
bool ToolbarCommands::report(bool written, const char* savedText, const char* failedText) {
    state_.reporter.subDisplayProgress(QLatin1String(written ? savedText : failedText), &helpPanel_,
                                       QStringLiteral("LABEL CONTROL"), !written);
    return written;
}

// Must run before the grid is converted and written, because it is the step that stops a save with
// a bad row. failedText serves twice, as the panel's line and as the start of the message box,
// where the problem found follows it. The saved text is empty because report cannot use it when
// written is false.
bool ToolbarCommands::refused(const char* failedText) {
    const auto problem = listGridProblem(currentViewKey_(), view_.grid());
    if (!problem) return false;
    report(false, "", failedText);
    state_.messages->show(
        QString(), QLatin1String(failedText) + QLatin1String(": nothing was saved.\r\n") + *problem,
        MsgIcon::Exclamation, MsgButtons::Ok);
    return true;
}

bool ToolbarCommands::subSave() {
    const QString key = currentViewKey_();
    PublisherConfig& c = state_.config;
    const GridModel& grid = view_.grid();
    // A list whose rows cannot all be written is refused as a whole, and the in-memory list takes
    // the rows only once its file holds them: a run started from the editor reads the same rules
    // as the file.
    const auto save = [this](auto& inMemory, const auto& rows, bool written, const char* savedText,
                             const char* failedText) {
        // Returning here leaves the list in memory as it was, so it does not run ahead of a file
        // that could not be written.
        if (!report(written, savedText, failedText)) return false;
        inMemory = rows;
        return true;
    };
    // The settings are written from memory and not from the grid, so there are no rows to check or
    // to copy back.
    if (key == view::GENERALSETTINGS) {
        return report(subSaveSettings(c.settings, state_.strSettingsFile),
                      "Publisher Settings saved", "Failed to save Publisher Settings");
    }
    if (key == view::MAPPING) {
        if (refused("Failed to save Publisher Mappings")) return false;
        const FieldMapList rows = fieldMapsFromGrid(grid);
        // The file is written while the arguments are evaluated, before the body of save runs;
        // save only receives the result. The other list views below work the same way.
        return save(c.FieldMaps, rows, subSaveFieldMaps(rows, state_.strMapFile),
                    "Publisher Mappings saved", "Failed to save Publisher Mappings");
    }
    if (key == view::FILETYPES) {
        if (refused("Failed to save Publisher FileTypes")) return false;
        const FileTypeList rows = fileTypesFromGrid(grid);
        return save(c.FileTypes, rows, subSaveFileTypes(rows, state_.strExtFile),
                    "Publisher File Types saved", "Failed to save Publisher FileTypes");
    }
    if (key == view::PATHS) {
        if (refused("Failed to save Windows Paths")) return false;
        const PathMapList rows = pathMapsFromGrid(grid);
        return save(c.PathMaps, rows, subSavePathMaps(rows, state_.strPathsFile),
                    "Windows Paths saved", "Failed to save Windows Paths");
    }
    if (key == view::SELECTION) {
        if (refused("Failed to save Publisher Selection")) return false;
        const SelectionList rows = selectionsFromGrid(grid);
        return save(c.Selections, rows, subSaveSelections(rows, state_.strSelectFile),
                    "Publisher Selection saved", "Failed to save Publisher Selection");
    }
    if (key == view::SELECTIONPLUS) {
        if (refused("Failed to save Additional Publisher Selection")) return false;
        const SelectionList rows = selectionsFromGrid(grid);
        return save(c.AdditionalSelections, rows, subSaveSelections(rows, state_.strSelectPlusFile),
                    "Additional Publisher Selection saved",
                    "Failed to save Additional Publisher Selection");
    }
    // A view without a file of its own has nothing that could fail: nothing is written or
    // reported, and the result is true.
    return true;
}

// Each list view gets placeholder cells in its own column order. The row exists only in the grid
// until subSave. It is appended, so its index is rows() - 1: when the grid holds 5 rows after the
// addition, the heading included, cell 0 of row 4 is opened.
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
    else
        return;
    // The new row becomes current with its first cell open, ready to be typed in.
    view_.editCell(grid.rows() - 1, 0);
}

// Any answer other than Yes counts as a refusal.
bool ToolbarCommands::confirmed(const QString& question) {
    return state_.messages->show(QString(), question, MsgIcon::Question, MsgButtons::YesNo) ==
           MsgAnswer::Yes;
}

void ToolbarCommands::subRemove() {
    const int row = view_.currentGridRow();
    // Data rows start at 1, so a lower number means that no data row is current.
    if (row < 1) return;
    const QString key = currentViewKey_();
    GridModel& grid = view_.grid();
    if (key == view::PUBLISHLOG) {
        // The number is read once, so the question names the very run that is then deleted.
        const int runId = leadingRunId(grid.textMatrix(row, 0));
        if (!confirmed(QStringLiteral("Remove run %1 and every line of its log from the publish "
                                      "database? This cannot be undone.")
                           .arg(runId)))
            return;
        // A run whose log rows could not all be deleted keeps its row (the user has been told).
        if (!viewers_ || !viewers_->subDeleteRunLog(runId, state_.config.settings)) return;
    } else if (key == view::PUBLIST) {
        // Drawing, sheet and source are the same three cells that are passed on as the request's
        // key, so the user confirms exactly what will be dropped.
        if (!confirmed(QStringLiteral("Remove the publish request for drawing %1, sheet %2 "
                                      "(source %3) from the request list? This cannot be undone.")
                           .arg(grid.textMatrix(row, 0), grid.textMatrix(row, 1),
                                grid.textMatrix(row, 2))))
            return;
        // Without viewers, or when the request could not be dropped, the row stays and the grid
        // still matches the database.
        if (!viewers_ ||
            !viewers_->subDropPublishRequest(grid.textMatrix(row, 0), grid.textMatrix(row, 1),
                                             grid.textMatrix(row, 2)))
            return;
    }
    // The list views come straight here without a question, as their files keep the row until the
    // next Save.
    grid.removeItem(row);
}

}  // namespace vpub
