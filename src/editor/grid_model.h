#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

namespace vpub {

// The rows of a grid. Grid rows are counted as the views count them: row 0 is the header row,
// data rows are 1 to rows() - 1. The model's own row i is grid row i + 1.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(QObject* parent = nullptr);

    // Column count and header from a format string: one column per "|"-separated field; a
    // leading "<" aligns the column left, ">" right, "^" centred. Drops every data row.
    void subReset(const QString& format);
    // One column, no header text, no data rows.
    void clear();

    int rows() const { return static_cast<int>(data_.size()) + 1; }
    int cols() const { return static_cast<int>(headers_.size()); }
    // Appends a data row from tab-separated text.
    void addItem(const QString& tabText);
    // Appends a data row from its cells (a cell may hold a tab).
    void addRow(const QStringList& cells);
    void removeItem(int gridRow);
    // Row 0 reads and writes the header.
    QString textMatrix(int gridRow, int column) const;
    void setTextMatrix(int gridRow, int column, const QString& text);
    QStringList rowTexts(int gridRow) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QStringList headers_;
    QList<Qt::Alignment> alignments_;
    QList<QStringList> data_;
};

}  // namespace vpub
