/*
 * Turns the current row of an ODBC result set into Qt values. setUp describes each column, picks a
 * Qt type and a C type for it, and decides whether its value lands in a bound buffer or is fetched
 * with SQLGetData later. After each SQLFetch by the caller, read walks the columns from left to
 * right and fills the row from both sources. The driver keeps raw addresses inside the column
 * buffers and indicators_, so neither may be reallocated while a fetch can still follow.
 */
#include "database/odbc_columns.h"

#include <QDateTime>
#include <QSqlField>
#include <cstring>

namespace vpub::detail::odbc {

namespace {

// Text columns up to this many characters come in bound buffers; longer ones are read after
// the fetch, so that a TEXT column does not cost megabytes of buffer per statement.
constexpr SQLULEN kLongestBoundText = 1024;

// The type chosen here also drives the switch in setUp: a new Qt type needs a case there too, or
// its column is read as binary. DECIMAL and NUMERIC become double, which keeps about 15
// significant digits. A type not listed comes as raw bytes.
QMetaType metaTypeFor(SQLSMALLINT sqlType) {
    switch (sqlType) {
        case SQL_DECIMAL:
        case SQL_NUMERIC:
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
            return QMetaType::fromType<double>();
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIT:
        case SQL_TINYINT:
            return QMetaType::fromType<int>();
        case SQL_BIGINT:
            return QMetaType::fromType<qlonglong>();
        case SQL_TYPE_DATE:
        case SQL_DATE:
            return QMetaType::fromType<QDate>();
        case SQL_TYPE_TIME:
        case SQL_TIME:
            return QMetaType::fromType<QTime>();
        case SQL_TYPE_TIMESTAMP:
        case SQL_TIMESTAMP:
            return QMetaType::fromType<QDateTime>();
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_LONGVARCHAR:
        case SQL_WCHAR:
        case SQL_WVARCHAR:
        case SQL_WLONGVARCHAR:
        case SQL_GUID:
            return QMetaType::fromType<QString>();
        default:
            return QMetaType::fromType<QByteArray>();
    }
}

// Copies the bytes, since reading a char buffer through a T pointer would break the aliasing
// rules. T must be the type whose size setUp gave the buffer.
template <typename T>
T load(const std::vector<char>& buffer) {
    T value;
    std::memcpy(&value, buffer.data(), sizeof value);
    return value;
}

// Empty text stays text: it must not read as a Null.
QString nonNull(QString s) {
    return s.isNull() ? QStringLiteral("") : s;
}

// The length is in bytes for both encodings; 10 bytes of UTF-16 make 5 code units.
QString decodeText(const char* data, qsizetype bytes, bool utf8) {
    if (utf8) return nonNull(QString::fromUtf8(data, bytes));
    return nonNull(
        fromWide(reinterpret_cast<const SQLWCHAR*>(data), bytes / qsizetype(sizeof(SQLWCHAR))));
}

}  // namespace

bool ResultColumns::describe(SQLHSTMT s, SQLUSMALLINT number, Column& c) {
    std::vector<SQLWCHAR> name(256);
    SQLSMALLINT nameLength = 0, nullable = SQL_NULLABLE_UNKNOWN;
    SQLRETURN rc = SQLDescribeColW(s, number, name.data(), static_cast<SQLSMALLINT>(name.size()),
                                   &nameLength, &c.sqlType, &c.size, &c.digits, &nullable);
    // The reported length leaves out the terminator, so a length equal to the buffer size already
    // means a cut name. A name of 300 characters overflows the 256 units, the buffer grows to 301,
    // and the second call gets it whole.
    if (SQL_SUCCEEDED(rc) && nameLength >= static_cast<SQLSMALLINT>(name.size())) {
        name.resize(static_cast<size_t>(nameLength) + 1);
        rc = SQLDescribeColW(s, number, name.data(), static_cast<SQLSMALLINT>(name.size()),
                             &nameLength, &c.sqlType, &c.size, &c.digits, &nullable);
    }
    if (!SQL_SUCCEEDED(rc)) return false;
    c.name = fromWide(name.data(), nameLength);
    // Unknown nullability counts as nullable, so that record() marks a column as required only
    // when the driver rules Nulls out.
    c.nullable = nullable != SQL_NO_NULLS;
    c.type = metaTypeFor(c.sqlType);
    return true;
}

bool ResultColumns::setUp(SQLHSTMT s, const Link& link) {
    columns_.clear();
    textAsUtf8_ = link.textAsUtf8;
    SQLSMALLINT n = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(s, &n))) return false;
    // Bindings of an earlier set-up point into the buffers just cleared; a fetch must not write
    // there.
    SQLFreeStmt(s, SQL_UNBIND);
    columns_.resize(static_cast<size_t>(n));
    // Sized before the loop, because SQLBindCol passes on the address of each element and later
    // growth would move them.
    indicators_.assign(static_cast<size_t>(n), 0);
    bool mayBind = true;  // without SQLGetData on any column, nothing is bound after a long one
    for (SQLUSMALLINT i = 0; i < n; ++i) {
        Column& c = columns_[i];
        if (!describe(s, i + 1, c)) return false;
        std::size_t bytes = 0;
        switch (c.type.id()) {
            case QMetaType::Int:
                c.cType = SQL_C_SLONG;
                bytes = sizeof(SQLINTEGER);
                break;
            case QMetaType::LongLong:
                c.cType = SQL_C_SBIGINT;
                bytes = sizeof(SQLBIGINT);
                break;
            case QMetaType::Double:
                c.cType = SQL_C_DOUBLE;
                bytes = sizeof(double);
                break;
            case QMetaType::QDate:
                c.cType = SQL_C_TYPE_DATE;
                bytes = sizeof(SQL_DATE_STRUCT);
                break;
            case QMetaType::QTime:
                c.cType = SQL_C_TYPE_TIME;
                bytes = sizeof(SQL_TIME_STRUCT);
                break;
            case QMetaType::QDateTime:
                c.cType = SQL_C_TYPE_TIMESTAMP;
                bytes = sizeof(SQL_TIMESTAMP_STRUCT);
                break;
            case QMetaType::QString:
                // A VARCHAR(100) gets 404 bytes. A size of 0 (unknown) or above the limit leaves
                // bytes at 0, and the column stays unbound.
                c.cType = textAsUtf8_ ? SQL_C_CHAR : SQL_C_WCHAR;
                // A character takes at most four bytes in UTF-8 and in UTF-16 (a pair).
                if (c.size > 0 && c.size <= kLongestBoundText) bytes = 4 * c.size + 4;
                break;
            default:
                // No size is set, so binary columns are never bound, however short.
                c.cType = SQL_C_BINARY;
                break;
        }
        c.bound = mayBind && bytes > 0;
        if (!c.bound) {
            // For the columns int, long text, int, a driver with the any-column extension binds
            // the first and the third. Without it only the first is bound: SQLGetData then works
            // only behind the last bound column.
            mayBind = link.getDataAnyColumn;
            continue;
        }
        c.buffer.assign(bytes, 0);
        if (!SQL_SUCCEEDED(SQLBindCol(s, i + 1, c.cType, c.buffer.data(),
                                      static_cast<SQLLEN>(bytes), &indicators_[i])))
            return false;
    }
    return true;
}

QVariant ResultColumns::boundValue(const Column& c, SQLLEN indicator, QString& error) const {
    // The indicator must be checked first: for a Null the driver leaves the buffer as it was,
    // possibly with the previous row's value.
    if (indicator == SQL_NULL_DATA) return QVariant(c.type);
    switch (c.cType) {
        case SQL_C_SLONG:
            return load<SQLINTEGER>(c.buffer);
        case SQL_C_SBIGINT:
            return qlonglong(load<SQLBIGINT>(c.buffer));
        case SQL_C_DOUBLE:
            return load<double>(c.buffer);
        case SQL_C_TYPE_DATE: {
            const auto d = load<SQL_DATE_STRUCT>(c.buffer);
            return QDate(d.year, d.month, d.day);
        }
        case SQL_C_TYPE_TIME: {
            const auto t = load<SQL_TIME_STRUCT>(c.buffer);
            return QTime(t.hour, t.minute, t.second);
        }
        case SQL_C_TYPE_TIMESTAMP: {
            const auto t = load<SQL_TIMESTAMP_STRUCT>(c.buffer);
            // The fraction is in nanoseconds and QTime keeps milliseconds: 123456789 becomes 123.
            return QDateTime(QDate(t.year, t.month, t.day),
                             QTime(t.hour, t.minute, t.second, int(t.fraction / 1000000)));
        }
        default:
            break;
    }
    const qsizetype room = qsizetype(c.buffer.size()) - 4;  // less the terminator's room
    // The indicator tells the full length even if the buffer took less. With a described size of
    // 10 the buffer has 44 bytes and room is 40; an indicator of 60 means that the text was cut.
    if (indicator == SQL_NO_TOTAL || indicator > room) {
        // Never hand on a cut value as if it were whole.
        error = QStringLiteral("The value of column '%1' is longer than the server described it")
                    .arg(c.name);
        return {};
    }
    return decodeText(c.buffer.data(), indicator, textAsUtf8_);
}

// Gathers raw bytes over as many calls as needed and decodes only at the end, so that a character
// split between two pieces comes out intact.
bool ResultColumns::unboundValue(SQLHSTMT s, SQLUSMALLINT number, const Column& c, QVariant& out) {
    const bool text = c.cType != SQL_C_BINARY;
    // The driver ends each text piece with a terminator that takes up buffer space but is not part
    // of the value; binary pieces have none.
    const std::size_t terminator = !text ? 0 : c.cType == SQL_C_CHAR ? 1 : sizeof(SQLWCHAR);
    if (piece_.size() < 4096) piece_.resize(4096);
    QByteArray value;
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(s, number, c.cType, piece_.data(),
                                        static_cast<SQLLEN>(piece_.size()), &indicator);
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) return false;
        if (indicator == SQL_NULL_DATA) {
            out = QVariant(c.type);
            return true;
        }
        const SQLLEN room = static_cast<SQLLEN>(piece_.size() - terminator);
        // The indicator counts what was left before this call, not what was delivered. For 10000
        // bytes of UTF-16 the first call yields 4094, the buffer grows to 5908, and the second
        // call yields the other 5906.
        const SQLLEN got = indicator == SQL_NO_TOTAL || indicator > room ? room : indicator;
        value.append(piece_.data(), got);
        // Success with info can also be a plain warning, so the length decides whether more
        // follows.
        if (rc == SQL_SUCCESS || (indicator != SQL_NO_TOTAL && indicator <= room)) break;
        // Cut: the rest follows on the next call, in one piece when its length is known.
        if (indicator != SQL_NO_TOTAL)
            piece_.resize(std::max(piece_.size(), std::size_t(indicator - got) + terminator));
    }
    if (text)
        out = decodeText(value.constData(), value.size(), c.cType == SQL_C_CHAR);
    else
        out = value;
    return true;
}

// Goes in ascending column order, which SQLGetData needs unless the driver offers more. The error
// text must be empty on entry, as it is what marks a failed bound value.
bool ResultColumns::read(SQLHSTMT s, QVariantList& row, QString& error) {
    row.resize(count());
    for (int i = 0; i < count(); ++i) {
        const Column& c = columns_[static_cast<size_t>(i)];
        if (c.bound) {
            row[i] = boundValue(c, indicators_[static_cast<size_t>(i)], error);
            if (!error.isEmpty()) return false;
        } else if (!unboundValue(s, static_cast<SQLUSMALLINT>(i + 1), c, row[i])) {
            return false;
        }
    }
    return true;
}

QSqlRecord ResultColumns::record() const {
    QSqlRecord r;
    for (const Column& c : columns_) {
        QSqlField f(c.name, c.type);
        // Qt takes -1 for an unknown length; sizes of 0 or beyond the range of int end up there.
        f.setLength(c.size > 0 && c.size <= SQLULEN(INT_MAX) ? int(c.size) : -1);
        f.setPrecision(c.digits);
        f.setRequiredStatus(c.nullable ? QSqlField::Optional : QSqlField::Required);
        r.append(f);
    }
    return r;
}

}  // namespace vpub::detail::odbc
