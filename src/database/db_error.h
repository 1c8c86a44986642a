#pragma once

#include <QList>
#include <QString>
#include <exception>

namespace vpub {

// What went wrong, in terms the callers test for. The numbers are the ones the callers show in
// messages and compare with (they follow the desktop database engine's own error numbers).
enum class DbErrorKind {
    General,         // any other failure of the database or the driver
    CannotOpen,      // the database file or server cannot be reached
    NotADatabase,    // the file is not a database of the expected kind
    Locked,          // another program holds a lock that did not go away in time
    TableNotFound,   // the statement names a table the database does not have
    ColumnNotFound,  // a column name that the table or record set does not have
    ValueTooLong,    // a text longer than the column's defined size
    TypeMismatch,    // a value that does not fit the column's type
    BadIdentifier,   // a table or column name that is not a plain identifier
    BadStatement,    // SQL text the layer refuses (several statements, comments)
    Unsupported,     // an operation this backend or this record set cannot do
    Closed,          // the connection or record set is not open
    NoCurrentRow,    // EOF, or the current row was deleted
};

// Error numbers callers compare with.
namespace dberr {
constexpr long kGeneral = -2147467259;            // 0x80004005
constexpr long kInvalidArgument = -2147024809;    // 0x80070057
constexpr long kMultipleStep = -2147217887;       // 0x80040E21
constexpr long kTableMissingOleDb = -2147217865;  // 0x80040E37
constexpr long kTableNotFound = 3078;
constexpr long kItemNotFound = 3265;
constexpr long kCannotOpen = 3024;
constexpr long kNotADatabase = 3343;
constexpr long kLocked = 3218;
constexpr long kTypeMismatch = 13;
constexpr long kBadIdentifier = 3125;
constexpr long kUnsupported = 3251;
constexpr long kClosed = 3704;
constexpr long kNoCurrentRow = 3021;
}  // namespace dberr

long defaultErrorNumber(DbErrorKind kind);

// One error of the provider's list (number and text as the driver reported them).
struct ProviderError {
    QString number;
    QString description;
};

// Thrown by every operation of the database layer that fails. The description never holds a
// password: connection strings are masked before they reach it.
class DbError : public std::exception {
public:
    DbError(DbErrorKind kind, QString description, QList<ProviderError> providerErrors = {});
    DbErrorKind kind() const { return kind_; }
    long number() const { return number_; }
    const QString& description() const { return description_; }
    const QList<ProviderError>& providerErrors() const { return providerErrors_; }
    const char* what() const noexcept override { return what_.constData(); }

private:
    DbErrorKind kind_;
    long number_;
    QString description_;
    QList<ProviderError> providerErrors_;
    QByteArray what_;
};

}  // namespace vpub
