#pragma once

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <memory>

#include "database/backend.h"
#include "database/record_set.h"
#include "database/session.h"

namespace vpub::detail {

// A row of an updatable set, as RecordSet::bookmark() keeps it.
struct RowMark {
    QVariant locator;
    QVariantList values;
    QVariant version;
};

// The rows behind a RecordSet.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual bool eof() const = 0;
    virtual void moveNext() = 0;
    virtual void moveLast() = 0;
    virtual int recordCount() = 0;
    virtual const QList<ColumnInfo>& columns() const = 0;
    virtual QVariant valueAt(int index) const = 0;
    virtual void setValue(int index, const QVariant& value);
    virtual void addNew();
    virtual void update();
    virtual void cancelUpdate();
    virtual void deleteCurrent();
    virtual RowState resync();
    virtual std::shared_ptr<const RowMark> bookmark() const;
    virtual void moveTo(const RowMark& row);
    virtual void returnToWalk();
};

[[noreturn]] void throwReadOnly();
[[noreturn]] void throwNoCurrentRow();

// A read-only query streamed from the driver.
class StreamSource final : public RowSource, private LiveQuery {
public:
    StreamSource(std::shared_ptr<Session> session, const QString& sql, const QVariantList& bound,
                 const QList<ColumnInfo>& catalogue, QString countSql);
    ~StreamSource() override;
    bool eof() const override;
    void moveNext() override;
    void moveLast() override;
    int recordCount() override;
    const QList<ColumnInfo>& columns() const override { return columns_; }
    QVariant valueAt(int index) const override;

private:
    void release() override;
    void readRow();
    void requireLive() const;

    std::shared_ptr<Session> session_;
    KeptQuery query_;
    QVariantList bound_;
    QString countSql_;
    QList<ColumnInfo> columns_;
    QVariantList row_;
    bool atEnd_ = false;
    bool released_ = false;
    std::optional<int> count_;
};

// An updatable walk over one table, in pages found again by a row locator.
class UpdatableSource final : public RowSource {
public:
    struct Query {
        QString table;
        QStringList columns;  // empty: all
        QString where;        // rendered
        QString orderBy;      // rendered
        QVariantList bound;   // values for the where clause
    };
    UpdatableSource(std::shared_ptr<Session> session, Query query, bool readRows);
    bool eof() const override;
    void moveNext() override;
    void moveLast() override;
    int recordCount() override;
    const QList<ColumnInfo>& columns() const override { return columns_; }
    QVariant valueAt(int index) const override;
    void setValue(int index, const QVariant& value) override;
    void addNew() override;
    void update() override;
    void cancelUpdate() override;
    void deleteCurrent() override;
    RowState resync() override;
    std::shared_ptr<const RowMark> bookmark() const override;
    void moveTo(const RowMark& row) override;
    void returnToWalk() override;

private:
    struct Row {
        QVariant locator;
        QVariantList values;
        bool deleted = false;
        QVariant version;  // invalid when the backend has no row version
    };
    enum class Edit { None, Changing, Adding };

    void requireOpen() const;
    // Reads rows; rows this set appended are left out (they were current once already).
    QList<Row> fetch(const QString& where, const QVariantList& bound, const QString& orderBy,
                     int limit);
    void loadFirstPage();
    bool loadNextPage();
    void loadKeysetPage(qsizetype firstKey);
    void advance();
    Row* currentRow();
    const Row* currentRow() const;
    void insertRow();
    void updateRow();
    QString combinedWhere(const QString& extra) const;
    QStringList columnNames() const;

    std::shared_ptr<Session> session_;
    Query query_;
    QList<ColumnInfo> columns_;
    RowLocator locator_;
    bool keyset_ = false;
    QVariantList keys_;     // keyset mode: every locator of the result, in order
    qsizetype keyPos_ = 0;  // keyset mode: index of the page's first key
    QList<Row> page_;
    qsizetype pos_ = 0;
    bool lastPage_ = true;
    bool atEnd_ = true;
    std::optional<Row> appended_;   // the row this set appended last, current until MoveNext
    std::optional<Row> revisited_;  // a bookmarked row, current until the set returns to the walk
    QSet<QString> appendedLocators_;
    Edit edit_ = Edit::None;
    QHash<int, QVariant> changes_;
    std::optional<int> count_;
    int deleted_ = 0;
    int lastRawCount_ = 0;  // rows the last fetch read, appended ones included
    QVariant lastLocator_;  // locator of the last row the last fetch read
};

constexpr int kPageSize = 500;

}  // namespace vpub::detail
