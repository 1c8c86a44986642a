#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <memory>

namespace vpub {

// A new SQLite file that imported tables are written into. It keeps names exactly as the source
// spells them (blanks, digits first, any punctuation), which the data layer's plain-name checks
// would refuse: every name is quoted here as a whole, never pasted into SQL as it stands, and
// every value is bound.
class SqliteTarget {
public:
    struct Column {
        QString name;
        QString declaredType;  // "VARCHAR(50)", "INTEGER PRIMARY KEY AUTOINCREMENT", ...
    };

    // Opens (creating) the file; error() says why not.
    explicit SqliteTarget(const QString& path);
    ~SqliteTarget();
    SqliteTarget(const SqliteTarget&) = delete;
    SqliteTarget& operator=(const SqliteTarget&) = delete;

    QString error() const { return error_; }
    bool ok() const { return error_.isEmpty(); }

    bool createTable(const QString& table, const QList<Column>& columns);
    // Starts the rows of one table: they are written in one transaction.
    bool beginRows(const QString& table, const QStringList& columns);
    // One row, values in the order beginRows named the columns; "" when it was written, else why
    // not (the import goes on with the next row).
    QString addRow(const QVariantList& values);
    bool endRows();
    // The rows the table holds now; -1 when it cannot be counted.
    qint64 rowCount(const QString& table);
    void close();

    // A name as one SQLite identifier: in double quotes, inner double quotes doubled.
    static QString quoted(const QString& name);

private:
    bool run(const QString& sql);

    struct State;
    std::unique_ptr<State> state_;
    QString error_;
};

}  // namespace vpub
