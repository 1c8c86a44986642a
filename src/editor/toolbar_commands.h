#pragma once

#include <QString>
#include <functional>

namespace vpub {

struct AppState;
class GridView;
class ProgressTarget;
class RecordViewers;

// What Save, Add and Remove do in the current view.
class ToolbarCommands {
public:
    ToolbarCommands(AppState& state, GridView& view, ProgressTarget& helpPanel,
                    RecordViewers* viewers, std::function<QString()> currentViewKey);

    // Copies a list view's grid into its in-memory list, writes the view's file and reports the
    // outcome on the help panel (in red when the file was not written).
    void subSave();
    // Appends the view's default row; the current row stays where it is.
    void subAdd();
    // Removes the current data row; in the request list and the run log also its database rows.
    void subRemove();

private:
    void report(bool written, const char* savedText, const char* failedText);

    AppState& state_;
    GridView& view_;
    ProgressTarget& helpPanel_;
    RecordViewers* viewers_;
    std::function<QString()> currentViewKey_;
};

// The leading number of a text as a 32-bit integer (0 when there is none).
int leadingRunId(const QString& text);

}  // namespace vpub
