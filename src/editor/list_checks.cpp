/*
 * Finds cell texts that a list file cannot carry, selection rules that cannot be parsed, and
 * folders that do not exist. listGridProblem() puts each data cell through listCellProblem() and
 * turns the first problem into a full message.
 */
#include "editor/list_checks.h"

#include <QDir>

#include "config/field_reader.h"
#include "editor/grid_model.h"
#include "editor/view_keys.h"
#include "publish/selection_rules.h"

namespace vpub {

namespace {

bool isSelectionView(const QString& key) {
    return key == view::SELECTION || key == view::SELECTIONPLUS;
}

bool isUnknown(const QString& text) {
    return text.compare(QLatin1String("UNKNOWN"), Qt::CaseInsensitive) == 0;
}

}  // namespace

// Returns the end of a sentence whose start the caller supplies. A line break is named first, even
// if the text also mixes commas and quotes. An empty rule passes here; listGridProblem() reports
// it.
std::optional<QString> listCellProblem(const QString& viewKey, int column, const QString& text) {
    if (!fieldText(text)) {
        if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
            return QStringLiteral("holds a line break, which a line of the list file cannot carry");
        return QStringLiteral(
            "holds both a comma and a double quote, which a value of the list file cannot carry "
            "together");
    }
    if (isSelectionView(viewKey) && column == 0 && !text.trimmed().isEmpty()) {
        try {
            QString field, value;
            // The parsed parts are discarded; only whether parsing throws matters.
            subParseCriterion(text, field, value);
        } catch (const BadSelectionRule&) {
            return QStringLiteral(
                "cannot be read as a rule: a rule names a field in square brackets and a value "
                "in single quotes, as in [DOCTYPE]='DWG'");
        }
    }
    return std::nullopt;
}

std::optional<QString> listGridProblem(const QString& viewKey, const GridModel& grid) {
    for (int row = 1; row < grid.rows(); ++row) {
        for (int column = 0; column < grid.cols(); ++column) {
            const QString text = grid.textMatrix(row, column);
            auto problem = listCellProblem(viewKey, column, text);
            if (!problem && isSelectionView(viewKey) && column == 0 && text.trimmed().isEmpty())
                problem = QStringLiteral("is empty: type a rule or remove the row");
            // simplified() folds a line break in the cell into a space. Passing all three
            // arguments in one call keeps a "%3" inside the cell text from being replaced.
            if (problem)
                return QStringLiteral("Row %1: \"%2\" %3.")
                    .arg(QString::number(row), text.simplified(), *problem);
        }
    }
    return std::nullopt;
}

// Blank and UNKNOWN in any letter case count as not missing; a path that names a file does count
// as missing.
bool folderIsMissing(const QString& folder) {
    const QString trimmed = folder.trimmed();
    return !trimmed.isEmpty() && !isUnknown(trimmed) && !QDir(trimmed).exists();
}

}  // namespace vpub
