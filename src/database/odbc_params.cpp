/*
 * Hands the values of one execution to an ODBC statement. bind makes one slot per value, and
 * bindOne converts the value into its slot and gives the driver the slot's address, type and
 * indicator. SQLExecute reads through those addresses later, so the slots must neither move nor
 * change between bind and the execution.
 */
#include "database/odbc_params.h"

#include <QDateTime>

namespace vpub::detail::odbc {

namespace {

// The buffer length is passed as 0 because ODBC ignores it for C types of fixed size. The value
// and the indicator must both live in the slot, not in a local variable.
SQLRETURN bindFixed(SQLHSTMT s, SQLUSMALLINT n, SQLSMALLINT cType, SQLSMALLINT sqlType,
                    SQLULEN size, SQLSMALLINT digits, void* value, SQLLEN* indicator) {
    return SQLBindParameter(s, n, SQL_PARAM_INPUT, cType, sqlType, size, digits, value, 0,
                            indicator);
}

}  // namespace

bool Parameters::bind(SQLHSTMT statement, const QVariantList& values, bool textAsUtf8) {
    // Drops the addresses of the previous execution's slots before assign destroys what they hold.
    SQLFreeStmt(statement, SQL_RESET_PARAMS);
    // Sized once: the driver holds pointers into the slots until the statement has run.
    slots_.assign(static_cast<size_t>(values.size()), Slot{});
    for (qsizetype i = 0; i < values.size(); ++i) {
        // Markers count from 1, slots from 0. The first failure ends the loop, leaving the later
        // markers unbound.
        const SQLRETURN rc = bindOne(statement, static_cast<SQLUSMALLINT>(i + 1), values[i],
                                     slots_[static_cast<size_t>(i)], textAsUtf8);
        if (!SQL_SUCCEEDED(rc)) return false;
    }
    return true;
}

SQLRETURN Parameters::bindOne(SQLHSTMT s, SQLUSMALLINT n, const QVariant& v, Slot& slot,
                              bool textAsUtf8) {
    // A Null keeps the C type of its kind of value, as a non-Null value of that kind would have.
    const bool null = v.isNull();
    // For fixed-size types only the Null mark matters and the 0 is ignored; text and binary values
    // put their byte length here below.
    slot.indicator = null ? SQL_NULL_DATA : 0;
    auto& f = slot.fixed;
    // The value is converted even for a Null, but the driver does not look at it then. A variant
    // without a type falls through to the text branch and is bound as a Null text.
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            f.integer = v.toInt();
            return bindFixed(s, n, SQL_C_SLONG, SQL_INTEGER, 0, 0, &f.integer, &slot.indicator);
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
            f.bigint = v.toLongLong();
            return bindFixed(s, n, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &f.bigint, &slot.indicator);
        case QMetaType::Double:
        case QMetaType::Float:
            f.real = v.toDouble();
            return bindFixed(s, n, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &f.real, &slot.indicator);
        case QMetaType::Bool:
            f.bit = v.toBool() ? 1 : 0;
            return bindFixed(s, n, SQL_C_BIT, SQL_BIT, 1, 0, &f.bit, &slot.indicator);
        case QMetaType::QDate: {
            const QDate d = v.toDate();
            f.date = {static_cast<SQLSMALLINT>(d.year()), static_cast<SQLUSMALLINT>(d.month()),
                      static_cast<SQLUSMALLINT>(d.day())};
            // The size is the length of the written form: 10 characters for 2024-05-17, as 8 for
            // 14:30:05 below.
            return bindFixed(s, n, SQL_C_TYPE_DATE, SQL_TYPE_DATE, 10, 0, &f.date, &slot.indicator);
        }
        case QMetaType::QTime: {
            const QTime t = v.toTime();
            // The ODBC time structure has no fraction, so milliseconds are dropped.
            f.time = {static_cast<SQLUSMALLINT>(t.hour()), static_cast<SQLUSMALLINT>(t.minute()),
                      static_cast<SQLUSMALLINT>(t.second())};
            return bindFixed(s, n, SQL_C_TYPE_TIME, SQL_TYPE_TIME, 8, 0, &f.time, &slot.indicator);
        }
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            // Date and time are taken as the value shows them, without a conversion between time
            // zones.
            const QDate d = dt.date();
            const QTime t = dt.time();
            f.stamp = {
                static_cast<SQLSMALLINT>(d.year()),           static_cast<SQLUSMALLINT>(d.month()),
                static_cast<SQLUSMALLINT>(d.day()),           static_cast<SQLUSMALLINT>(t.hour()),
                static_cast<SQLUSMALLINT>(t.minute()),        static_cast<SQLUSMALLINT>(t.second()),
                static_cast<SQLUINTEGER>(t.msec()) * 1000000u};
            // Sent with a fraction only if there is one. 14:30:05 gives size 19 and no digits;
            // 14:30:05.250 gives size 23, 3 digits and a fraction of 250000000 nanoseconds.
            const bool millis = t.msec() != 0;
            return bindFixed(s, n, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, millis ? 23 : 19,
                             millis ? 3 : 0, &f.stamp, &slot.indicator);
        }
        case QMetaType::QByteArray: {
            slot.bytes = v.toByteArray();
            if (!null) slot.indicator = slot.bytes.size();
            // A column size of 0 is not valid for a varying type, so an empty value declares 1.
            // Its indicator is still 0, so it arrives empty.
            return SQLBindParameter(s, n, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_VARBINARY,
                                    std::max<SQLULEN>(1, slot.bytes.size()), 0, slot.bytes.data(),
                                    slot.bytes.size(), &slot.indicator);
        }
        default:
            break;
    }
    // Text, and whatever else reads as text.
    const QString text = v.toString();
    if (textAsUtf8) {
        slot.bytes = text.toUtf8();
    } else {
        // A deep copy into the slot, since the local text is gone before the statement runs.
        slot.bytes = QByteArray(reinterpret_cast<const char*>(text.utf16()),
                                text.size() * qsizetype(sizeof(char16_t)));
    }
    if (!null) slot.indicator = slot.bytes.size();
    const SQLULEN characters = std::max<SQLULEN>(1, static_cast<SQLULEN>(text.size()));
    // The size counts bytes for UTF-8 and UTF-16 units otherwise, while the buffer length and the
    // indicator are always in bytes. "für" has size 4 and 4 bytes in UTF-8, but size 3 and 6 bytes
    // in UTF-16.
    return SQLBindParameter(s, n, SQL_PARAM_INPUT, textAsUtf8 ? SQL_C_CHAR : SQL_C_WCHAR,
                            textAsUtf8 ? SQL_VARCHAR : SQL_WVARCHAR,
                            textAsUtf8 ? std::max<SQLULEN>(1, slot.bytes.size()) : characters, 0,
                            slot.bytes.data(), slot.bytes.size(), &slot.indicator);
}

}  // namespace vpub::detail::odbc
