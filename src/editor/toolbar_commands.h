#pragma once

#include <QString>
#include <QStringList>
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

    // Writes a list view's grid to the view's file, then into its in-memory list, and reports
    // the outcome on the help panel (in red when the file was not written; the list then stays
    // as the file has it). A list with a row that
    // cannot be written is refused whole with a message naming the row. False when nothing or
    // not everything was saved.
    bool subSave();
    // Appends the view's default row, makes it current and opens its first cell.
    void subAdd();
    // Removes the current data row; in the request list and the run log also its database rows,
    // once the user has said yes to a question naming them.
    void subRemove();

private:
    bool report(bool written, const char* savedText, const char* failedText);
    // True (the user has been told) when a row of the list view cannot be saved.
    bool refused(const char* failedText);
    bool confirmed(const QString& question);

    AppState& state_;
    GridView& view_;
    ProgressTarget& helpPanel_;
    RecordViewers* viewers_;
    std::function<QString()> currentViewKey_;
};

// The leading number of a text as a 32-bit integer (0 when there is none).
int leadingRunId(const QString& text);

}  // namespace vpub
