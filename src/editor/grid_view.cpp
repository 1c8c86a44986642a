/*
 * An editable table whose cell edits are steered by a handler. When an edit starts, edit() asks
 * the handler, which can cancel it or supply a value list, and the delegate builds a text field or
 * combo box from that pending choice. On commit the delegate writes the model and notes the cell;
 * closeEditor then tells the handler and keeps its verdict for commitOpenEdit. Apart from this,
 * the view remembers the column widths the user dragged, by view key, and fitColumns applies them
 * again.
 */
#include "editor/grid_view.h"

#include <QComboBox>
#include <QEvent>
#include <QHeaderView>

#include "platform/system_env.h"

namespace vpub {

// "A|B" gives two fixed values. "|A|B" gives the same two but accepts typing, its empty first part
// being removed. An empty text or a lone "|" ends with no values, which createEditor takes as
// plain text.
ValueList parseValueList(const QString& list) {
    ValueList parsed;
    parsed.acceptsTyping = list.isEmpty() || list.startsWith(QLatin1Char('|'));
    parsed.values = list.split(QLatin1Char('|'));
    if (parsed.acceptsTyping) parsed.values.removeFirst();
    if (parsed.values.size() == 1 && parsed.values[0].isEmpty()) parsed.values.clear();
    return parsed;
}

CellDelegate::CellDelegate(GridView* view) : QStyledItemDelegate(view), view_(view) {}

QWidget* CellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    // The list was put there by edit() just before Qt asked for this editor, so it belongs to the
    // cell now being opened.
    const ValueList list = parseValueList(view_->pendingChoice().list);
    if (list.values.isEmpty()) return QStyledItemDelegate::createEditor(parent, option, index);
    auto* combo = new QComboBox(parent);
    combo->setEditable(list.acceptsTyping);
    combo->addItems(list.values);
    return combo;
}

void CellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo || combo->isEditable()) return QStyledItemDelegate::setEditorData(editor, index);
    // A value that the fixed list does not hold shows no choice rather than the first one.
    combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString()));
}

void CellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                const QModelIndex& index) const {
    auto* combo = qobject_cast<QComboBox*>(editor);
    // Leaving a fixed list without choosing keeps the cell as it was.
    if (!combo || combo->isEditable() || combo->currentIndex() >= 0)
        QStyledItemDelegate::setModelData(editor, model, index);
    // The cell is noted even when its value was left alone, so the handler hears of every commit.
    // It runs later, from closeEditor.
    view_->noteCommitted(index);
}

GridView::GridView(const QString& objectName, QWidget* parent)
    : QTableView(parent), model_(new GridModel(this)) {
    setObjectName(objectName);
    setModel(model_);
    setItemDelegate(new CellDelegate(this));
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(275 / kTwipsPerPixel + 4);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionsClickable(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    // Tab leaves the grid for the next part of the window; arrow keys move between cells.
    setTabKeyNavigation(false);
    // Mouse events reach the header's viewport and not the header itself, so the filter has to sit
    // there.
    horizontalHeader()->viewport()->installEventFilter(this);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) { noteColumnWidth(column, width); });
}

bool GridView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == horizontalHeader()->viewport()) {
        // Only a drag or a double click on the header counts as a width the user chose.
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
            userResizing_ = true;
        else if (type == QEvent::MouseButtonRelease)
            userResizing_ = false;
    }
    return QTableView::eventFilter(watched, event);
}

// sectionResized also fires for widths set by code, such as those from fitColumns; the
// userResizing_ flag keeps them out of the stored choices.
void GridView::noteColumnWidth(int column, int width) {
    // The last column takes whatever is left: its width is never the user's choice.
    if (userResizing_ && !viewKey_.isEmpty() && column < model_->cols() - 1)
        userWidths_[viewKey_][column] = width;
}

// The order decides which width wins. A column pinned at 80 that the user once dragged to 120 in
// this view ends at 120, because stored widths are applied last. Pins are used up here and must be
// set again before the next call.
void GridView::fitColumns(const QString& viewKey) {
    viewKey_ = viewKey;
    const int last = model_->cols() - 1;
    for (int column = 0; column < last; ++column) {
        if (pinned_.contains(column))
            setColumnWidth(column, pinned_.value(column));
        else
            resizeColumnToContents(column);
    }
    pinned_.clear();
    const QHash<int, int> chosen = userWidths_.value(viewKey);
    for (auto it = chosen.cbegin(); it != chosen.cend(); ++it)
        if (it.key() < last) setColumnWidth(it.key(), it.value());
}

int GridView::currentGridRow() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() + 1 : 0;
}

void GridView::setCurrentCell(int gridRow, int column) {
    // Grid row 0 becomes model row -1, which gives an invalid index and so no current cell.
    setCurrentIndex(model_->index(gridRow - 1, column));
}

bool GridView::editCell(int gridRow, int column) {
    const QModelIndex cell = model_->index(gridRow - 1, column);
    setCurrentIndex(cell);
    // The trigger has to be one that the constructor enabled, as edit() asks the handler only for
    // enabled triggers.
    return edit(cell, QAbstractItemView::DoubleClicked, nullptr);
}

void GridView::autoSizeColumns(int first, int last) {
    for (int column = first; column <= last && column < model_->cols(); ++column)
        resizeColumnToContents(column);
}

bool GridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // Qt calls edit() for triggers that are not enabled too, and again while an editor is open.
    // The handler must be asked only when an edit can really begin, or its choice would replace
    // the one in use.
    const bool starts = index.isValid() && state() != EditingState &&
                        (trigger == AllEditTriggers || (editTriggers() & trigger));
    if (starts && handler_) {
        pending_ = handler_->editBegins(index.row() + 1, index.column());
        if (pending_.cancel) return false;
    }
    const bool editing = QTableView::edit(index, trigger, event);
    // A persistent index follows the cell when rows are added or removed during the edit, so
    // commitOpenEdit can still find the editor.
    if (editing && starts) editing_ = index;
    return editing;
}

bool GridView::commitOpenEdit() {
    QWidget* editor =
        state() == EditingState && editing_.isValid() ? indexWidget(editing_) : nullptr;
    if (!editor) return true;
    // Set to true first, because closeEditor changes it only if a handler runs. commitData must
    // come before closeEditor: it writes the text and notes the cell, and closing then brings the
    // handler's answer.
    lastCommitAccepted_ = true;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return lastCommitAccepted_;
}

// An edit dropped with Escape also ends here, but without a commit no cell is noted and the
// handler is not called.
void GridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    QTableView::closeEditor(editor, hint);
    // The handler runs once the editor is gone, so that a message it shows cannot end the same
    // edit a second time.
    if (!committed_ || !handler_) return;
    // The note is copied and cleared before the call, so an editor closed while the handler is
    // running does not report this cell again. If its row has been removed meanwhile, the index is
    // invalid and the handler is skipped.
    const QPersistentModelIndex cell = *committed_;
    committed_.reset();
    if (cell.isValid()) lastCommitAccepted_ = handler_->editFinished(cell.row() + 1, cell.column());
}

// The signal follows Qt's own handling of the release, so receivers see the grid after the click
// has taken effect.
void GridView::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    emit gridClicked();
}

}  // namespace vpub
