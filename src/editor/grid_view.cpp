/*
 * Runs cell edits, copy and paste under the control of an edit handler, and shares the grid's
 * width among the columns. An edit goes through edit(), which asks the handler and stores its
 * answer; the delegate builds the editor from that answer, writes the value and notes the cell;
 * closeEditor() then reports the noted cell to the handler. Widths start in fitColumns(), whose
 * measurements shareWidth() reuses at each resize. Handlers and warnings receive grid rows, one
 * more than the model's row, since grid row 0 is the header.
 */
#include "editor/grid_view.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QToolTip>

#include "platform/system_env.h"

namespace vpub {

// The leading "|" leaves an empty first field, which is dropped: "|A|B" gives A and B with typing,
// while "A|B" gives the same two as a fixed list. An empty list and a lone "|" both end with no
// values, which createEditor() takes as plain text.
ValueList parseValueList(const QString& list) {
    ValueList parsed;
    parsed.acceptsTyping = list.isEmpty() || list.startsWith(QLatin1Char('|'));
    parsed.values = list.split(QLatin1Char('|'));
    if (parsed.acceptsTyping) parsed.values.removeFirst();
    if (parsed.values.size() == 1 && parsed.values[0].isEmpty()) parsed.values.clear();
    return parsed;
}

CellDelegate::CellDelegate(GridView* view) : QStyledItemDelegate(view), view_(view) {}

// The list comes from pendingChoice(), not from the index, so edit() must have stored the
// handler's answer before Qt asks for the editor.
QWidget* CellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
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
    // The stored value is found ignoring letter case ("True" is the list's "TRUE"); a value
    // that the fixed list does not hold shows no choice rather than the first one.
    combo->setCurrentIndex(
        combo->findText(index.data(Qt::EditRole).toString().trimmed(), Qt::MatchFixedString));
}

void CellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                const QModelIndex& index) const {
    auto* combo = qobject_cast<QComboBox*>(editor);
    // Leaving a fixed list without choosing keeps the cell as it was.
    if (!combo || combo->isEditable() || combo->currentIndex() >= 0)
        QStyledItemDelegate::setModelData(editor, model, index);
    // Noted even when the cell was left unchanged, so the handler's editFinished() still runs for
    // a fixed list closed without a choice.
    view_->noteCommitted(index);
}

void CellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // Red on the grid's background; a selected cell keeps its readable highlight colours.
    if (!view_->cellWarning(index).isEmpty()) option->palette.setColor(QPalette::Text, Qt::red);
}

GridView::GridView(const QString& objectName, QWidget* parent)
    : QTableView(parent), model_(new GridModel(this)) {
    // The model must be set before selectionModel() is connected below: setModel() installs a new
    // selection model, and a connection to an earlier one would never report a row change.
    setObjectName(objectName);
    setModel(model_);
    setItemDelegate(new CellDelegate(this));
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(275 / kTwipsPerPixel + 4);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionsClickable(false);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    // Tab leaves the grid for the next part of the window; arrow keys move between cells.
    setTabKeyNavigation(false);
    // Mouse events of a header arrive at its viewport, so a filter on the header itself would not
    // see them.
    horizontalHeader()->viewport()->installEventFilter(this);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!clicking_) emit currentRowChanged();
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) { noteColumnWidth(column, width); });
}

// The filter runs before the header handles the event, so userResizing_ is already set when a
// double click on a divider resizes the column. It only watches: the event always goes on to the
// base class.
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

// Also leaves out widths that shareWidth() sets while a mouse button is down, which sharing_
// marks; otherwise a squeezed width would be stored as the user's choice. Without a view key the
// width is kept as fitted but is not remembered for a later visit.
void GridView::noteColumnWidth(int column, int width) {
    // The last column takes whatever is left: its width is never the user's choice.
    if (sharing_ || !userResizing_ || column >= model_->cols() - 1) return;
    fittedWidths_[column] = width;
    if (!viewKey_.isEmpty()) userWidths_[viewKey_][column] = width;
}

// Works from the fitted widths, not the current ones, so narrowing the window and widening it
// again brings the columns back instead of shrinking them further each time.
void GridView::shareWidth() {
    const int last = model_->cols() - 1;
    // A last column without a caption only fills the row: the others keep their widths and the
    // grid scrolls.
    if (last < 1 || fittedWidths_.isEmpty() || model_->textMatrix(0, last).isEmpty()) return;
    // Widths the user chose are kept as they are.
    const QHash<int, int> chosen = userWidths_.value(viewKey_);
    int wanted = 0, fixed = 0;
    for (int column = 0; column < last; ++column)
        (chosen.contains(column) ? fixed : wanted) += fittedWidths_.value(column);
    // The last column (the setting values, the local folders) keeps what its texts need, up to
    // two fifths of the width, when the others would take more.
    const int lastNeeds = qMax(sizeHintForColumn(last), horizontalHeader()->sectionSizeHint(last));
    // With a viewport of 600 and a last column needing 300, the last keeps 240 and room is 360,
    // less the widths the user chose. When those choices leave no room, nothing is squeezed and
    // the grid scrolls.
    const int room = viewport()->width() - qMin(viewport()->width() * 2 / 5, lastNeeds) - fixed;
    const bool squeeze = wanted > room && room > 0;
    const int kNarrowest = 40;
    // setColumnWidth() emits sectionResized, which leads back into noteColumnWidth(); the guard is
    // undone on every way out.
    const QScopedValueRollback<bool> guard(sharing_, true);
    for (int column = 0; column < last; ++column) {
        if (chosen.contains(column)) continue;
        const int fitted = fittedWidths_.value(column);
        // Fitted widths of 200, 250 and 30 want 480; in a room of 360 they become 150, 187 and 30.
        // The last would be 22, but a column is not squeezed below 40, or below its fitted width
        // if that is smaller, so the sum can exceed the room. The product is taken in 64 bits to
        // avoid overflow, and squeeze implies that wanted is above zero.
        setColumnWidth(column,
                       squeeze ? qMax(qMin(fitted, kNarrowest),
                                      static_cast<int>(static_cast<qint64>(fitted) * room / wanted))
                               : fitted);
    }
}

void GridView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    shareWidth();
}

bool GridView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // A cell too narrow for its text shows the whole text when the pointer rests on it.
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        QString text = index.isValid() ? index.data(Qt::DisplayRole).toString() : QString();
        const bool cut =
            !text.isEmpty() && sizeHintForIndex(index).width() > visualRect(index).width();
        if (!cut) text.clear();
        // A warning is shown even when the text fits its cell; when the text is cut as well, the
        // full text comes first and the warning on the next line.
        if (const QString warning = cellWarning(index); !warning.isEmpty())
            text = text.isEmpty() ? warning : text + QLatin1Char('\n') + warning;
        if (!text.isEmpty()) {
            QToolTip::showText(help->globalPos(), text, viewport(), visualRect(index));
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QTableView::viewportEvent(event);
}

// The steps override each other in order: content or pin, then the user's width. A column pinned
// to 80 that the user once dragged to 120 in this view ends at 120. Only then are the widths
// recorded as fitted, because shareWidth() starts from that record.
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
    fittedWidths_.clear();
    for (int column = 0; column < last; ++column) fittedWidths_[column] = columnWidth(column);
    shareWidth();
}

int GridView::currentGridRow() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() + 1 : 0;
}

// Grid row 0 has no model row and yields an invalid index, so the header cannot become the current
// cell.
void GridView::setCurrentCell(int gridRow, int column) {
    setCurrentIndex(model_->index(gridRow - 1, column));
}

// Moving to the cell comes first, so currentRowChanged listeners run before the handler is asked
// about the edit.
bool GridView::editCell(int gridRow, int column) {
    const QModelIndex cell = model_->index(gridRow - 1, column);
    setCurrentIndex(cell);
    return edit(cell, QAbstractItemView::DoubleClicked, nullptr);
}

// `last` is inclusive and may lie beyond the final column.
void GridView::autoSizeColumns(int first, int last) {
    for (int column = first; column <= last && column < model_->cols(); ++column)
        resizeColumnToContents(column);
}

// Qt calls this for many clicks and keys that open no editor, so `starts` repeats the trigger test
// to keep the handler, which may show a message, from being asked needlessly. The answer must be
// in pending_ before the base call, which creates the editor from it.
bool GridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    const bool starts = index.isValid() && state() != EditingState &&
                        (trigger == AllEditTriggers || (editTriggers() & trigger));
    if (starts && handler_) {
        pending_ = handler_->editBegins(index.row() + 1, index.column());
        if (pending_.cancel) return false;
    }
    const bool editing = QTableView::edit(index, trigger, event);
    if (editing && starts) editing_ = index;
    return editing;
}

// Committing must come before closing: commitData() makes the delegate note the cell, and
// closeEditor() calls the handler only for a noted cell. The flag is first set to true because
// without a handler nothing overwrites it. With no open edit there is nothing to refuse, so the
// result is true.
bool GridView::commitOpenEdit() {
    QWidget* editor =
        state() == EditingState && editing_.isValid() ? indexWidget(editing_) : nullptr;
    if (!editor) return true;
    lastCommitAccepted_ = true;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return lastCommitAccepted_;
}

void GridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    QTableView::closeEditor(editor, hint);
    // The handler runs once the editor is gone, so that a message it shows cannot end the same
    // edit a second time.
    if (!committed_ || !handler_) return;
    // The note is cleared before the handler runs, so an edit closed from within the handler does
    // not report this cell again. An edit dropped with Escape was never committed and does not
    // reach this point. The persistent index turns invalid if the row has gone meanwhile.
    const QPersistentModelIndex cell = *committed_;
    committed_.reset();
    if (cell.isValid()) lastCommitAccepted_ = handler_->editFinished(cell.row() + 1, cell.column());
}

// During an edit these keys belong to the editor, so the grid acts on them only outside one.
// Delete with a modifier falls through to the base class.
void GridView::keyPressEvent(QKeyEvent* event) {
    if (state() != EditingState) {
        if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
            emit removeRequested();
            event->accept();
            return;
        }
        if (event->matches(QKeySequence::Copy)) {
            QGuiApplication::clipboard()->setText(selectedText());
            event->accept();
            return;
        }
        if (event->matches(QKeySequence::Paste)) {
            if (pasteText(QGuiApplication::clipboard()->text()) == 0) QApplication::beep();
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

// Warnings are worked out as cells are drawn and are not stored, hence the repaint. The function
// runs often, so it should be quick and free of side effects.
void GridView::setCellWarning(CellWarning warning) {
    warning_ = std::move(warning);
    viewport()->update();
}

QString GridView::cellWarning(const QModelIndex& index) const {
    if (!warning_ || !index.isValid()) return {};
    return warning_(index.row() + 1, index.column(), index.data(Qt::DisplayRole).toString());
}

QString GridView::selectedText() const {
    QModelIndexList cells = selectionModel()->selectedIndexes();
    if (cells.isEmpty() && currentIndex().isValid()) cells << currentIndex();
    if (cells.isEmpty()) return {};
    // Finds the bounding rectangle, since selectedIndexes() promises no order.
    int top = cells[0].row(), bottom = top, left = cells[0].column(), right = left;
    for (const QModelIndex& cell : cells) {
        top = qMin(top, cell.row());
        bottom = qMax(bottom, cell.row());
        left = qMin(left, cell.column());
        right = qMax(right, cell.column());
    }
    QStringList lines;
    for (int row = top; row <= bottom; ++row) {
        QStringList texts;
        for (int column = left; column <= right; ++column)
            texts << model_->index(row, column).data(Qt::DisplayRole).toString();
        lines << texts.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

// Text that ends in a line break, such as "a\tb\r\nc\td\r\n", splits into three lines; the empty
// last one is dropped and each "\r" is cut, leaving two rows of two cells. Cells falling outside
// the grid are skipped, as no rows or columns are added.
int GridView::pasteText(const QString& text) {
    const QModelIndex start = currentIndex();
    if (!start.isValid() || text.isEmpty()) return 0;
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() > 1 && lines.last().isEmpty()) lines.removeLast();
    int pasted = 0;
    for (int r = 0; r < lines.size(); ++r) {
        QString line = lines[r];
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        const QStringList cells = line.split(QLatin1Char('\t'));
        for (int c = 0; c < cells.size(); ++c) {
            const QModelIndex index = model_->index(start.row() + r, start.column() + c);
            if (!index.isValid()) continue;
            if (handler_) {
                const EditorChoice choice = handler_->pasteBegins(index.row() + 1, index.column());
                if (choice.cancel) continue;
                const ValueList list = parseValueList(choice.list);
                // Compared trimmed and ignoring case, as setEditorData() looks values up: " true"
                // passes for "TRUE|FALSE".
                if (!list.acceptsTyping &&
                    !list.values.contains(cells[c].trimmed(), Qt::CaseInsensitive))
                    continue;
            }
            model_->setData(index, cells[c], Qt::EditRole);
            ++pasted;
            // Each cell is reported before the next is written, so the handler sees a paste as a
            // series of single edits.
            if (handler_) handler_->editFinished(index.row() + 1, index.column());
        }
    }
    return pasted;
}

// Set before the base class moves the current cell, so the row change this causes stays silent
// until gridClicked reports the click.
void GridView::mousePressEvent(QMouseEvent* event) {
    clicking_ = true;
    QTableView::mousePressEvent(event);
}

void GridView::mouseReleaseEvent(QMouseEvent* event) {
    clicking_ = false;
    QTableView::mouseReleaseEvent(event);
    emit gridClicked();
}

}  // namespace vpub
