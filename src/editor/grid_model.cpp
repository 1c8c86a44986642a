/*
 * Holds a grid's header texts, column alignments and data rows, and serves them to Qt views. A
 * format string sets the columns and empties the grid; rows are then appended, changed or removed
 * by grid row. The editor's own methods count the header as row 0, while Qt's methods count data
 * from 0, so one is added or taken away wherever the two meet. Changes to rows and cells are
 * announced through the model's signals, which keeps attached views in step.
 */
#include "editor/grid_model.h"

namespace vpub {

namespace {

Qt::Alignment alignmentOf(QChar mark) {
    if (mark == QLatin1Char('>')) return Qt::AlignRight | Qt::AlignVCenter;
    if (mark == QLatin1Char('^')) return Qt::AlignHCenter | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

bool isAlignmentMark(QChar c) {
    return c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('^');
}

}  // namespace

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {
    clear();
}

void GridModel::subReset(const QString& format) {
    beginResetModel();
    headers_.clear();
    alignments_.clear();
    data_.clear();
    // Splitting an empty string still gives one empty field, so there is at least one column.
    // "<Name|>Size|Note" gives Name left, Size right and Note left, as a field without a mark is
    // kept whole and aligned left.
    for (const QString& field : format.split(QLatin1Char('|'))) {
        const bool marked = !field.isEmpty() && isAlignmentMark(field.front());
        alignments_ << alignmentOf(marked ? field.front() : QLatin1Char('<'));
        headers_ << (marked ? field.mid(1) : field);
    }
    endResetModel();
}

void GridModel::clear() {
    subReset(QString());
}

void GridModel::addItem(const QString& tabText) {
    addRow(tabText.split(QLatin1Char('\t')));
}

void GridModel::addRow(const QStringList& rowCells) {
    QStringList cells = rowCells;
    // Every stored row has exactly cols() cells, which textMatrix and data rely on when they index
    // it. With three columns, "a" and "b" are filled up with an empty cell, and a fourth cell
    // would be cut off.
    cells.resize(cols());
    // The row count before the append is the model row that the new one will get; Qt needs the
    // begin call before the data changes.
    beginInsertRows({}, rowCount(), rowCount());
    data_.append(cells);
    endInsertRows();
}

void GridModel::removeItem(int gridRow) {
    // The lower limit of 1 protects the header row, which can be changed but not removed.
    if (gridRow < 1 || gridRow >= rows()) return;
    beginRemoveRows({}, gridRow - 1, gridRow - 1);
    data_.removeAt(gridRow - 1);
    endRemoveRows();
}

QString GridModel::textMatrix(int gridRow, int column) const {
    if (column < 0 || column >= cols()) return {};
    if (gridRow == 0) return headers_[column];
    if (gridRow < 0 || gridRow >= rows()) return {};
    return data_[gridRow - 1][column];
}

void GridModel::setTextMatrix(int gridRow, int column, const QString& text) {
    if (column < 0 || column >= cols() || gridRow < 0 || gridRow >= rows()) return;
    if (gridRow == 0) {
        headers_[column] = text;
        emit headerDataChanged(Qt::Horizontal, column, column);
        return;
    }
    data_[gridRow - 1][column] = text;
    // The header left through its own signal above; a data cell needs dataChanged, in model rows,
    // or views would keep the old text.
    const QModelIndex cell = index(gridRow - 1, column);
    emit dataChanged(cell, cell);
}

QStringList GridModel::rowTexts(int gridRow) const {
    if (gridRow == 0) return headers_;
    return gridRow > 0 && gridRow < rows() ? data_[gridRow - 1] : QStringList();
}

int GridModel::rowCount(const QModelIndex& parent) const {
    // In a table the cells have no children, so a valid parent has to report 0.
    return parent.isValid() ? 0 : static_cast<int>(data_.size());
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : cols();
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) return data_[index.row()][index.column()];
    if (role == Qt::TextAlignmentRole) return static_cast<int>(alignments_[index.column()]);
    return {};
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    // An editor's value takes the same path as setTextMatrix, with the model row moved up by one:
    // model row 0 is grid row 1.
    setTextMatrix(index.row() + 1, index.column(), value.toString());
    return true;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= cols()) return {};
    if (role == Qt::DisplayRole) return headers_[section];
    if (role == Qt::TextAlignmentRole) return static_cast<int>(alignments_[section]);
    return {};
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Every cell can start an edit; the view's edit handler decides what the edit does.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

}  // namespace vpub
