#pragma once

#include <QString>
#include <optional>

namespace vpub {

class GridModel;

// Why a cell of a list view cannot be saved as it stands (a list file cannot carry it, or a
// selection rule cannot be split into its field and value), or std::nullopt. An empty rule is
// left to the check of the whole list: a row just added is empty until it is typed in.
std::optional<QString> listCellProblem(const QString& viewKey, int column, const QString& text);

// The first problem of a list view's grid, naming its row, or std::nullopt when every row can
// be saved.
std::optional<QString> listGridProblem(const QString& viewKey, const GridModel& grid);

// A local folder of the Windows Paths that this machine does not have.
bool folderIsMissing(const QString& folder);

}  // namespace vpub
