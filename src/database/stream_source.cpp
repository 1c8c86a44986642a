/*
 * Supplies the rows of a read-only query straight from the driver, and the default answers for row
 * sources that cannot be edited. The constructor runs the statement, describes its columns and
 * reads the first row, so the source starts either on a row or at EOF. Moving on replaces the
 * single buffered row, and values are converted from that buffer when asked for. The session is
 * told about the running statement and can release it; after that, moving, counting and reading
 * values throw, while eof() reports true.
 */
#include <QSqlField>
#include <QSqlRecord>

#include "database/row_source.h"

namespace vpub::detail {

void RowSource::setValue(int, const QVariant&) {
    throwReadOnly();
}
void RowSource::addNew() {
    throwReadOnly();
}
void RowSource::update() {
    throwReadOnly();
}
// Does nothing rather than throw: a source without edits has no pending changes to drop. The same
// goes for returnToWalk(), since moveTo() throws here and the walk's row is never left.
void RowSource::cancelUpdate() {}
void RowSource::deleteCurrent() {
    throwReadOnly();
}
RowState RowSource::resync() {
    throwReadOnly();
}
std::shared_ptr<const RowMark> RowSource::bookmark() const {
    throwReadOnly();
}
void RowSource::moveTo(const RowMark&) {
    throwReadOnly();
}
void RowSource::returnToWalk() {}

void throwReadOnly() {
    throw DbError(DbErrorKind::Unsupported,
                  QStringLiteral("The record set is read-only: its rows cannot be changed"));
}

void throwNoCurrentRow() {
    throw DbError(
        DbErrorKind::NoCurrentRow,
        QStringLiteral("Either BOF or EOF is True, or the current record has been deleted"));
}

namespace {

// Describes a result column that matches no catalogue name, going by the driver's value type
// alone. A type not listed falls to long text.
ColumnInfo derivedColumn(const QSqlField& f) {
    ColumnInfo c;
    c.name = f.name();
    switch (f.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
            c.type = adotype::kInteger;
            c.definedSize = 4;
            break;
        case QMetaType::Short:
            c.type = adotype::kSmallInt;
            c.definedSize = 2;
            break;
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            c.type = adotype::kBigInt;
            c.definedSize = 8;
            break;
        case QMetaType::Double:
            c.type = adotype::kDouble;
            c.definedSize = 8;
            break;
        case QMetaType::Bool:
            c.type = adotype::kBoolean;
            c.definedSize = 2;
            break;
        case QMetaType::QDate:
        case QMetaType::QDateTime:
            c.type = adotype::kDate;
            c.definedSize = 8;
            break;
        default:
            c.type = adotype::kLongVarWChar;
            c.definedSize = kLongTextSize;
            break;
    }
    return c;
}

}  // namespace

StreamSource::StreamSource(std::shared_ptr<Session> session, const QString& sql,
                           const QVariantList& bound, const QList<ColumnInfo>& catalogue,
                           QString countSql)
    : session_(std::move(session)), bound_(bound), countSql_(std::move(countSql)) {
    query_ = session_->runKept(sql, bound);
    const QSqlRecord record = query_->record();
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField f = record.field(i);
        // For a catalogue of id, name, date and a query selecting only date, position 0 holds id,
        // so the search by name finds date.
        auto same = [&](const ColumnInfo& c) {
            return c.name.compare(f.name(), Qt::CaseInsensitive) == 0;
        };
        // "SELECT *" returns the columns in the catalogue's order: look there first.
        auto known = i < catalogue.size() && same(catalogue[i])
                         ? catalogue.begin() + i
                         : std::find_if(catalogue.begin(), catalogue.end(), same);
        columns_.append(known != catalogue.end() ? *known : derivedColumn(f));
    }
    session_->track(this);
    readRow();
}

StreamSource::~StreamSource() {
    // After release() the source no longer untracks itself.
    if (!released_) session_->untrack(this);
}

void StreamSource::release() {
    query_.release();
    released_ = true;
    atEnd_ = true;
    row_.clear();
}

void StreamSource::requireLive() const {
    if (released_)
        throw DbError(DbErrorKind::Closed,
                      QStringLiteral("The record set's connection was closed"));
}

void StreamSource::readRow() {
    // After MoveLast the statement is finished already: there is no row after the last.
    if (!query_ || !query_->next()) {
        atEnd_ = true;
        row_.clear();
        // Finished early: the statement's locks on the database go now, not at close.
        query_.release();
        return;
    }
    row_.clear();
    // A Null is stored as an invalid QVariant, because a driver's typed null would count as valid
    // and slip past the check in valueAt().
    for (int i = 0; i < columns_.size(); ++i)
        row_.append(query_->isNull(i) ? QVariant() : query_->value(i));
}

bool StreamSource::eof() const {
    return atEnd_;
}

void StreamSource::moveNext() {
    requireLive();
    if (atEnd_) throwNoCurrentRow();
    readRow();
}

void StreamSource::moveLast() {
    requireLive();
    // Reading past the end clears row_, so a copy trails one step behind. From A in A, B, C the
    // copy ends as C, which is put back as the current row. An empty result, or a set already at
    // EOF, stays at EOF.
    QVariantList last = row_;
    while (!atEnd_) {
        last = row_;
        readRow();
    }
    if (last.isEmpty()) return;
    row_ = last;
    atEnd_ = false;
}

int StreamSource::recordCount() {
    requireLive();
    // Counts with a separate statement using the same bound values, so the walk keeps its place;
    // the result is kept for later calls.
    if (!count_) {
        KeptQuery q = session_->runKept(countSql_, bound_);
        count_ = q->next() ? q->value(0).toInt() : 0;
    }
    return *count_;
}

QVariant StreamSource::valueAt(int index) const {
    requireLive();
    if (atEnd_) throwNoCurrentRow();
    // Values are kept as read and converted when asked for.
    const QVariant stored = row_.value(index);
    // Covers a Null and also an index outside the row, so columns_ is only indexed for a stored
    // value.
    if (!stored.isValid()) return stored;
    return session_->backend().fromStored(stored, columns_[index].type);
}

}  // namespace vpub::detail
