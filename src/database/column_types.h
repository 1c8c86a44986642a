#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

namespace vpub {

// Column type codes, as the callers know them from the record-set interface.
namespace adotype {
constexpr int kSmallInt = 2;
constexpr int kInteger = 3;
constexpr int kDouble = 5;
constexpr int kDate = 7;
constexpr int kBoolean = 11;
constexpr int kBigInt = 20;
constexpr int kVarWChar = 202;      // text of a declared size
constexpr int kLongVarWChar = 203;  // long text (memo)
constexpr int kBinary = 205;
}  // namespace adotype

// Defined size the layer reports for long text.
constexpr int kLongTextSize = 1073741823;

// One column as the catalogue reports it.
struct ColumnInfo {
    QString name;  // as the database spells it
    int type = adotype::kVarWChar;
    int definedSize = 0;  // characters for text, bytes for other types
    bool nullable = true;
    bool primaryKey = false;
    bool autoIncrement = false;
    QString declaredType;  // the backend's own type text
};

// A column to create: type is one of the adotype codes.
struct ColumnDef {
    QString name;
    int type = adotype::kVarWChar;
    int size = 0;  // text columns: characters (0: long text); ignored for other types
    bool nullable = true;
    bool primaryKey = false;
    bool autoIncrement = false;  // an integer key the database assigns, increasing
};

// The type code and size of a declared SQL type ("VARCHAR(50)", "DATETIME", "INTEGER", ...).
struct TypeAndSize {
    int type;
    int size;
};
TypeAndSize typeFromDeclared(const QString& declared);

// Fixed text form of date-times stored as text: "YYYY-MM-DD HH:MM:SS".
QString dateTimeText(const QDateTime& value);
// Reads the text forms a date column may hold; an invalid QDateTime when it is none.
QDateTime parseDateTimeText(const QString& text);

// A value made fit for a column of the given type (-1: unknown): QDateTime for dates, qlonglong
// for integers and Booleans (true is -1), double, QString for text; an invalid QVariant becomes
// a Null of the column's type, while a null or empty QString is empty text. Throws
// DbError(TypeMismatch) for a value that does not fit (empty text in a number or date column
// included).
QVariant coerceForColumn(const QVariant& value, int type);
QMetaType metaTypeFor(int type);

bool isTextType(int type);
bool isIntegerType(int type);

}  // namespace vpub
