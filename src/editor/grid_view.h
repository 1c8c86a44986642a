#pragma once

#include <QStyledItemDelegate>
#include <QTableView>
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
    virtual void editFinished(int row, int column) = 0;
};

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

    // The grid row of the current cell; 0 when no data row is current.
    int currentGridRow() const;
    void setCurrentCell(int gridRow, int column);
    // Starts an edit of a cell as a double click does; false when the edit was cancelled.
    bool editCell(int gridRow, int column);
    void setColumnWidthTwips(int column, int twips);
    void autoSizeColumns(int first, int last);

    const EditorChoice& pendingChoice() const { return pending_; }
    void noteCommitted(const QModelIndex& index) { committed_ = index; }

signals:
    // The user clicked in the grid (a key press alone does not count).
    void gridClicked();

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    GridModel* model_;
    GridEditHandler* handler_ = nullptr;
    EditorChoice pending_;
    std::optional<QPersistentModelIndex> committed_;
};

}  // namespace vpub
