#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

#include "database/column_types.h"
#include "database/db_error.h"

namespace vpub {

class Connection;

namespace detail {
class RowSource;
struct RowMark;
}  // namespace detail

enum class CursorType { ForwardOnly, Static, Keyset, Dynamic };
enum class LockType { ReadOnly, Optimistic };
// What reading the current row again found.
enum class RowState { Unchanged, Changed, Gone };

// Rows of a query, one current row at a time. A read-only set streams its rows from the
// driver; an optimistic (updatable) set must select from one table and walks it in pages by a
// row locator (SQLite rowid, the primary key, PostgreSQL ctid), so that neither holds a large
// table in memory. Fields are found by name without regard to letter case. Failures throw
// DbError.
class RecordSet {
public:
    RecordSet();
    ~RecordSet();
    RecordSet(RecordSet&&) noexcept;
    RecordSet& operator=(RecordSet&&) noexcept;

    // Opens a query. SQL is written Access style ([names], "?" for every value). The set is
    // on its first row, or at EOF when the result is empty.
    void open(Connection& connection, const QString& sql, const QVariantList& params = {},
              CursorType cursor = CursorType::ForwardOnly, LockType lock = LockType::ReadOnly);
    // Opens a table for appending rows (no rows are read; EOF is true).
    void openTable(Connection& connection, const QString& table);
    void close();
    bool isOpen() const { return source_ != nullptr; }

    bool eof() const;
    void moveNext();
    void moveLast();
    // The number of rows of the query, counted when first asked and kept up to date with the
    // rows this set appends and deletes.
    int recordCount();

    const QList<ColumnInfo>& fields() const;
    std::optional<ColumnInfo> field(const QString& name) const;
    bool hasField(const QString& name) const { return field(name).has_value(); }
    // The current row's value: null for a Null, QDateTime for date columns, -1/0 for
    // Booleans. Throws DbError(ColumnNotFound) for a name the set does not have.
    QVariant value(const QString& name) const;
    // The value as text; a Null reads as "".
    QString text(const QString& name) const;
    bool isNull(const QString& name) const { return value(name).isNull(); }
    int type(const QString& name) const;         // 7 = date
    int definedSize(const QString& name) const;  // characters of a text column

    // Updatable sets only. A text longer than the column's defined size is refused with
    // DbError(ValueTooLong); a value of the wrong kind with DbError(TypeMismatch).
    void setValue(const QString& name, const QVariant& value);
    void addNew();
    // Writes the appended row, or the changes of the current row. Moving to another row saves
    // pending changes first.
    void update();
    void cancelUpdate();
    // Deletes the current row only; the set stays on it until MoveNext.
    void deleteCurrent();
    // Reads the current row again (updatable sets only): another program may have changed it
    // since its page was read, or deleted it or changed it so that it no longer matches the
    // query (Gone: the set stays on it until MoveNext, and it has no values). Pending changes
    // are dropped.
    RowState resync();

    // A row of an updatable set to come back to once the walk has moved past it.
    using Bookmark = std::shared_ptr<const detail::RowMark>;
    Bookmark bookmark() const;
    // Makes the bookmarked row current (to read, change or delete it) until returnToWalk()
    // makes the walk's own row current again; MoveNext returns to the walk first. The row is
    // as it was when bookmarked: changes made to it since through the walk are not seen.
    void moveTo(const Bookmark& row);
    // Saves pending changes of the bookmarked row and goes back to the walk's row.
    void returnToWalk();

private:
    int indexOf(const QString& name) const;
    detail::RowSource& source() const;
    std::unique_ptr<detail::RowSource> source_;
    // Field positions by case-folded name, made on the first look-up by name.
    mutable QHash<QString, int> positions_;
};

}  // namespace vpub
