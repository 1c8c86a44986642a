/*
 * Maps declared column types to type numbers with sizes, and brings values into the form a column
 * of such a type takes. coerceForColumn is the centre: it settles Nulls first, then hands dates
 * and integers to asDate and asInteger and converts the rest itself. Dates and numbers that cannot
 * be read end in a DbError of kind TypeMismatch. Dates have one text form, written by dateTimeText
 * and read back by parseDateTimeText, to the whole second.
 */
#include "database/column_types.h"

#include <QRegularExpression>

#include "database/db_error.h"

namespace vpub {

namespace {

// Takes the first number after a parenthesis, so DECIMAL(10,2) gives 10. No number, as in
// VARCHAR(MAX), or one too large for an int gives 0.
int sizeInParentheses(const QString& declared) {
    static const QRegularExpression size(QStringLiteral(R"(\(\s*(\d+))"));
    const auto m = size.match(declared);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

bool startsWithAny(const QString& upper, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (upper.startsWith(QLatin1String(name))) return true;
    return false;
}

}  // namespace

// Names are compared as prefixes, so the order of the tests decides: LONGTEXT has to be met before
// LONG, and INT2 and INT8 before INT.
TypeAndSize typeFromDeclared(const QString& declared) {
    const QString t = declared.trimmed().toUpper();
    // TEXT is listed with its parenthesis so that TEXT(50) becomes sized text of 50, while a plain
    // TEXT goes on to the long text test below.
    if (startsWithAny(t, {"VARCHAR", "NVARCHAR", "CHARACTER VARYING", "CHAR", "NCHAR", "CHARACTER",
                          "TEXT(", "STRING"})) {
        const int n = sizeInParentheses(t);
        if (n > 0) return {adotype::kVarWChar, n};
        // Without a usable length the varying types count as long text, and the others, such as
        // CHAR, get a size of 255.
        if (startsWithAny(t, {"CHARACTER VARYING", "VARCHAR", "NVARCHAR"}))
            return {adotype::kLongVarWChar, kLongTextSize};
        return {adotype::kVarWChar, 255};
    }
    if (startsWithAny(t, {"TEXT", "MEMO", "CLOB", "LONGTEXT", "NTEXT", "LONGCHAR"}))
        return {adotype::kLongVarWChar, kLongTextSize};
    if (startsWithAny(t, {"DATE", "TIMESTAMP", "SMALLDATETIME", "TIME"}))
        return {adotype::kDate, 8};
    if (startsWithAny(t, {"BOOL", "BIT", "YESNO", "LOGICAL"})) return {adotype::kBoolean, 2};
    if (startsWithAny(t, {"SMALLINT", "SHORT", "INT2", "TINYINT"})) return {adotype::kSmallInt, 2};
    if (startsWithAny(t, {"BIGINT", "INT8"})) return {adotype::kBigInt, 8};
    if (startsWithAny(t, {"INT", "LONG", "COUNTER", "AUTOINCREMENT", "SERIAL"}))
        return {adotype::kInteger, 4};
    if (startsWithAny(t, {"REAL", "DOUBLE", "FLOAT", "NUMERIC", "DECIMAL", "CURRENCY", "MONEY"}))
        return {adotype::kDouble, 8};
    if (startsWithAny(t, {"BLOB", "BYTEA", "BINARY", "VARBINARY", "IMAGE"}))
        return {adotype::kBinary, kLongTextSize};
    return {adotype::kLongVarWChar, kLongTextSize};  // SQLite columns without a declared type
}

namespace {

// Digits at [from, from + count) of the text; -1 when one is not a digit.
int digitsAt(const QString& text, qsizetype from, qsizetype count) {
    int n = 0;
    // The range must lie within the text; the caller has checked the length. Only ASCII digits
    // count, so digits of other scripts give -1.
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

// The stored form "yyyy-MM-dd HH:mm:ss" read directly: the general parser costs more than the
// statement that read the value. Anything else (or an invalid date) is left to it.
QDateTime storedFormDateTime(const QString& t) {
    // The length is tested first, which keeps every index here and in digitsAt within the text.
    if (t.size() != 19 || t[4] != u'-' || t[7] != u'-' || t[10] != u' ' || t[13] != u':' ||
        t[16] != u':')
        return {};
    const int year = digitsAt(t, 0, 4), month = digitsAt(t, 5, 2), day = digitsAt(t, 8, 2);
    const int hour = digitsAt(t, 11, 2), minute = digitsAt(t, 14, 2), second = digitsAt(t, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0) return {};
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // Digits alone do not make a date: 2023-02-30 gets this far and is rejected here.
    if (!date.isValid() || !time.isValid()) return {};
    return QDateTime(date, time);
}

}  // namespace

QString dateTimeText(const QDateTime& value) {
    const QDate d = value.date();
    // Years outside 1 to 9999 do not fit the four-digit pattern. An invalid date has year 0 and so
    // also comes here, where toString gives an empty text.
    if (d.year() < 1 || d.year() > 9999)
        return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QTime t = value.time();
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(),
                             t.hour(), t.minute(), t.second());
}

// Gives an invalid QDateTime when no form fits, without throwing; asDate turns that into a type
// mismatch.
QDateTime parseDateTimeText(const QString& text) {
    const QString t = text.trimmed();
    if (const QDateTime stored = storedFormDateTime(t); stored.isValid()) return stored;
    for (const char* format :
         {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        // A format has to match the whole text, so the order of the list does not change the
        // result; a date alone gets midnight.
        const QDateTime d = QDateTime::fromString(t, QLatin1String(format));
        if (d.isValid()) return d;
    }
    // Fractions of a second or a zone (as some drivers write them) are read and then dropped.
    QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (d.isValid()) d.setTime(QTime(d.time().hour(), d.time().minute(), d.time().second()));
    return d;
}

// The type of a typed Null. Booleans are among the integer types and so map to qlonglong; types
// not named here map to text.
QMetaType metaTypeFor(int type) {
    if (isIntegerType(type)) return QMetaType::fromType<qlonglong>();
    if (type == adotype::kDouble) return QMetaType::fromType<double>();
    if (type == adotype::kDate) return QMetaType::fromType<QDateTime>();
    if (type == adotype::kBinary) return QMetaType::fromType<QByteArray>();
    return QMetaType::fromType<QString>();
}

namespace {

// Quotes at most 80 characters of the value, so that a long text does not swamp the message.
[[noreturn]] void mismatch(const QVariant& value, int type) {
    throw DbError(DbErrorKind::TypeMismatch,
                  QStringLiteral("Type mismatch: '%1' does not fit a column of type %2")
                      .arg(value.toString().left(80))
                      .arg(type));
}

bool isBool(const QVariant& v) {
    return v.typeId() == QMetaType::Bool;
}

QVariant asDate(const QVariant& value, int type) {
    if (value.typeId() == QMetaType::QDateTime) return value;
    if (value.typeId() == QMetaType::QDate) return QDateTime(value.toDate(), QTime(0, 0));
    const QDateTime d = parseDateTimeText(value.toString());
    if (!d.isValid()) mismatch(value, type);
    return d;
}

QVariant asInteger(const QVariant& value, int type) {
    // True is -1 for every integer type, not only for Boolean columns.
    if (isBool(value)) return qlonglong(value.toBool() ? -1 : 0);
    // The words are accepted for Boolean columns alone; for other integer types they fail as
    // numbers below.
    if (type == adotype::kBoolean) {
        const QString t = value.toString().trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return qlonglong(-1);
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return qlonglong(0);
    }
    bool ok = false;
    // Read as a double so that text with a fraction is accepted and rounded: " 3.7 " becomes 4. An
    // empty text is a mismatch, not a zero.
    const double d = value.toString().trimmed().toDouble(&ok);
    if (!ok) mismatch(value, type);
    // Any number other than 0 becomes -1, so a stored 1 and a stored -1 read as the same truth
    // value.
    if (type == adotype::kBoolean) return qlonglong(d != 0 ? -1 : 0);
    return qlonglong(qRound64(d));
}

}  // namespace

namespace {

// Text as stored: an empty text stays an empty text, never a Null.
QString nonNullText(const QString& text) {
    // The literal is empty but not null, whereas a default-made QString is null and could be bound
    // as a Null.
    return text.isNull() ? QStringLiteral("") : text;
}

}  // namespace

// A negative type means the column is unknown. A Null keeps a type even then, text in that case,
// and otherwise the type metaTypeFor gives.
QVariant coerceForColumn(const QVariant& value, int type) {
    const bool text = value.typeId() == QMetaType::QString;
    // Only a value that holds nothing is a Null; an empty QString is empty text.
    if (!value.isValid() || (value.isNull() && !text))
        return type < 0 ? QVariant(QMetaType::fromType<QString>()) : QVariant(metaTypeFor(type));
    // With no type to aim for, only the forms that need it change: Booleans become -1 or 0, a
    // QDate becomes midnight of that day and a null string becomes empty text.
    if (type < 0) {
        if (isBool(value)) return qlonglong(value.toBool() ? -1 : 0);
        if (value.typeId() == QMetaType::QDate) return QDateTime(value.toDate(), QTime(0, 0));
        return text ? QVariant(nonNullText(value.toString())) : value;
    }
    if (type == adotype::kDate) return asDate(value, type);
    if (isIntegerType(type)) return asInteger(value, type);
    if (type == adotype::kDouble) {
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        if (!ok) mismatch(value, type);
        return d;
    }
    if (type == adotype::kBinary) return value.toByteArray();
    // A date in a text column takes the form that parseDateTimeText reads by its fast path.
    if (value.typeId() == QMetaType::QDateTime) return dateTimeText(value.toDateTime());
    if (isBool(value)) return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return nonNullText(value.toString());
}

bool isTextType(int type) {
    return type == adotype::kVarWChar || type == adotype::kLongVarWChar;
}

// Boolean belongs here because it is held as -1 or 0; coerceForColumn and metaTypeFor both rely on
// that.
bool isIntegerType(int type) {
    return type == adotype::kSmallInt || type == adotype::kInteger || type == adotype::kBigInt ||
           type == adotype::kBoolean;
}

}  // namespace vpub
