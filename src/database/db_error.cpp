/*
 * Gives each failure kind the number callers compare with and builds the exception that carries
 * both. The constructor derives the number from the kind, so the two cannot disagree.
 */
#include "database/db_error.h"

namespace vpub {

long defaultErrorNumber(DbErrorKind kind) {
    // Without a default label a compiler can warn when a new kind has no case; the return after
    // the switch covers values outside the enumerators.
    switch (kind) {
        case DbErrorKind::General:
            return dberr::kGeneral;
        case DbErrorKind::CannotOpen:
            return dberr::kCannotOpen;
        case DbErrorKind::NotADatabase:
            return dberr::kNotADatabase;
        case DbErrorKind::Locked:
            return dberr::kLocked;
        case DbErrorKind::TableNotFound:
            return dberr::kTableNotFound;
        case DbErrorKind::ColumnNotFound:
            return dberr::kItemNotFound;
        case DbErrorKind::ValueTooLong:
            return dberr::kMultipleStep;
        case DbErrorKind::TypeMismatch:
            return dberr::kTypeMismatch;
        case DbErrorKind::BadIdentifier:
            return dberr::kBadIdentifier;
        case DbErrorKind::BadStatement:
            return dberr::kInvalidArgument;
        case DbErrorKind::Unsupported:
            return dberr::kUnsupported;
        case DbErrorKind::Closed:
            return dberr::kClosed;
        case DbErrorKind::NoCurrentRow:
            return dberr::kNoCurrentRow;
    }
    return dberr::kGeneral;
}

// The UTF-8 bytes are kept because what() returns a pointer into them. They are made from the
// member, as the parameter has been moved from, so description_ must stay declared before what_.
DbError::DbError(DbErrorKind kind, QString description, QList<ProviderError> providerErrors)
    : kind_(kind),
      number_(defaultErrorNumber(kind)),
      description_(std::move(description)),
      providerErrors_(std::move(providerErrors)),
      what_(description_.toUtf8()) {}

}  // namespace vpub
