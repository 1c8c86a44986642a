#pragma once

// The values of one execution, bound with their own C types. The storage stays put until the
// statement has run: the driver reads the values only then.

#include <QByteArray>
#include <QVariant>
#include <vector>

#include "database/odbc_link.h"

namespace vpub::detail::odbc {

class Parameters {
public:
    // Binds every value to its marker (1, 2, ...). False on a driver failure.
    bool bind(SQLHSTMT statement, const QVariantList& values, bool textAsUtf8);

private:
    struct Slot {
        union {
            SQLINTEGER integer;
            SQLBIGINT bigint;
            double real;
            unsigned char bit;
            SQL_DATE_STRUCT date;
            SQL_TIME_STRUCT time;
            SQL_TIMESTAMP_STRUCT stamp;
        } fixed{};
        QByteArray bytes;  // text and binary values
        SQLLEN indicator = 0;
    };
    SQLRETURN bindOne(SQLHSTMT statement, SQLUSMALLINT number, const QVariant& value, Slot& slot,
                      bool textAsUtf8);

    std::vector<Slot> slots_;
};

}  // namespace vpub::detail::odbc
