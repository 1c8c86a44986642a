#pragma once

#include <QHash>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <optional>

#include "editor/grid_model.h"

namespace vpub {

// The editor a cell gets when an edit begins. `list` is a drop-down list of values separated by
// "|": a list that begins with "|" also accepts typed text, any other list offers exactly its
// values, and an empty list means plain text.
struct EditorChoice {
    bool cancel = false;
    QString list;
};

struct ValueList {
    QStringList values;
    bool acceptsTyping = true;
};
ValueList parseValueList(const QString& list);

// What a view does when an edit of one of its cells begins and when it is committed. Rows are
// grid rows (data from 1).
class GridEditHandler {
public:
    virtual ~GridEditHandler() = default;
    virtual EditorChoice editBegins(int row, int column) = 0;
    // False when the view refused the value (it has said why and put the cell back).
    virtual bool editFinished(int row, int column) = 0;
    // Before a pasted text goes into a cell: as editBegins, but asks nothing of the user (no
    // dialog, no message); a cancel skips the cell.
    virtual EditorChoice pasteBegins(int row, int column) { return editBegins(row, column); }
};

// What is wrong with a cell's text as it stands ("" when nothing): the cell shows in red with
// this as its tooltip.
using CellWarning = std::function<QString(int row, int column, const QString& text)>;

class GridView;

// Plain text, or a combo box for a value list.
class CellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CellDelegate(GridView* view);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    GridView* view_;
};

// An editable grid over a GridModel: `grdDisplay`, and the detail grid of the Logging page.
class GridView : public QTableView {
    Q_OBJECT
public:
    explicit GridView(const QString& objectName, QWidget* parent = nullptr);

    GridModel& grid() { return *model_; }
    const GridModel& grid() const { return *model_; }
    void setEditHandler(GridEditHandler* handler) { handler_ = handler; }
    void setCellWarning(CellWarning warning);
    QString cellWarning(const QModelIndex& index) const;
    // The selected cells as tab-separated lines, as a spreadsheet copies them.
    QString selectedText() const;
    // Pastes tab-separated lines with their top-left at the current cell; cells the view does
    // not let be edited, or whose fixed list lacks the value, are skipped. The cells pasted.
    int pasteText(const QString& text);

    // The grid row of the current cell; 0 when no data row is current.
    int currentGridRow() const;
    void setCurrentCell(int gridRow, int column);
    // Starts an edit of a cell as a double click does; false when the edit was cancelled.
    bool editCell(int gridRow, int column);
    // Ends an edit in progress as Enter does, so that a command that reads the grid sees the
    // text being typed. False when the view refused that text.
    bool commitOpenEdit();
    void autoSizeColumns(int first, int last);
    // The width a column's cells need (its caption not counted).
    using QTableView::sizeHintForColumn;
    // Sizes every column but the last to its content and caption (a pinned column to its pinned
    // width), then gives back the widths the user set by hand while `viewKey` was shown; the last
    // column takes the rest. Pins hold until this call.
    void fitColumns(const QString& viewKey);
    void pinColumnWidth(int column, int width) { pinned_[column] = width; }

    const EditorChoice& pendingChoice() const { return pending_; }
    void noteCommitted(const QModelIndex& index) { committed_ = index; }

signals:
    // The user clicked in the grid (a key press alone does not count).
    void gridClicked();
    // The current cell moved to another row by the keyboard or by the program (a click is
    // reported by gridClicked).
    void currentRowChanged();
    // Delete was pressed while no cell was being edited.
    void removeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void noteColumnWidth(int column, int width);
    // Gives the columns but the last their fitted widths while the last keeps a fair share of
    // the grid's width; narrower, they give up width in proportion to what they hold.
    void shareWidth();

    GridModel* model_;
    GridEditHandler* handler_ = nullptr;
    EditorChoice pending_;
    QPersistentModelIndex editing_;
    std::optional<QPersistentModelIndex> committed_;
    bool lastCommitAccepted_ = true;
    // Column widths the user set with the mouse, by view key and column.
    QString viewKey_;
    QHash<int, int> pinned_;
    QHash<QString, QHash<int, int>> userWidths_;
    // The widths the columns but the last were fitted to (or the user gave them).
    QHash<int, int> fittedWidths_;
    CellWarning warning_;
    bool sharing_ = false;
    // A click reports itself when the button is let go (gridClicked), not as a row change.
    bool clicking_ = false;
    bool userResizing_ = false;
};

}  // namespace vpub
