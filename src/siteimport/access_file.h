#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

namespace vpub {

// The column types of an Access table.
enum class AccessType {
    YesNo,
    Byte,
    Integer,
    Long,
    Currency,
    Single,
    Double,
    DateTime,
    Binary,
    Text,
    OleObject,
    Memo,
    ReplicationId,
    Decimal,
    Complex,  // an attachment or multi-value field: the row holds the key of its entries
    Unknown
};

struct AccessColumn {
    QString name;  // as the file spells it
    AccessType type = AccessType::Unknown;
    int size = 0;  // Text: characters
    int precision = 0;
    int scale = 0;  // Decimal: digits after the point
    bool autoNumber = false;
};

struct AccessTable {
    QString name;
    QList<AccessColumn> columns;
    qint64 storedRowCount = 0;  // the row count the table's definition records
};

// The type as Access names it ("Text (50)", "Long Integer", "AutoNumber").
QString accessTypeName(const AccessColumn& column);

// One Access database file (Jet 3 or Jet 4 .mdb, ACE .accdb), opened read-only through the
// mdbtools library. Values come as the data layer stores them: QString for text, memo, date-times
// ("YYYY-MM-DD HH:MM:SS") and replication ids; qlonglong for whole numbers and Yes/No (-1, 0);
// double for Single and Double; exact decimal text for Currency and Decimal; QByteArray for OLE
// and binary data; an invalid QVariant for a Null.
class AccessFile {
public:
    explicit AccessFile(const QString& path);
    ~AccessFile();
    AccessFile(const AccessFile&) = delete;
    AccessFile& operator=(const AccessFile&) = delete;

    bool isOpen() const;
    // Why the file could not be opened or read; "" while all is well.
    QString error() const { return error_; }
    QString formatName() const;  // "Jet 3", "Jet 4", "ACE"

    // The user tables (no system tables), in catalogue order.
    QList<AccessTable> userTables();

    // Calls `row` with each row's values, in column order, until it returns false. False (and
    // error() set) when the table cannot be read. A value the file holds in a form that names no
    // value of its type (a date outside the years 1 to 9999) comes as a Null and is counted in
    // `unreadable` when given.
    bool readRows(const AccessTable& table, const std::function<bool(const QVariantList&)>& row,
                  qint64* unreadable = nullptr);

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    QString path_;
    QString error_;
};

}  // namespace vpub
