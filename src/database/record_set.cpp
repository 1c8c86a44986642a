/*
 * Puts a record set over one of two row sources and forwards walking, reading and editing to it. A
 * read-only open streams a query's rows; other lock types and whole-table opens get an updatable
 * source over a single table. An open first closes what was there and sets the new source last, so
 * a failed open leaves the record set closed. Columns are found by name through a position map
 * that the first lookup builds and closing clears. Use without a source throws DbError(Closed).
 */
#include "database/record_set.h"

#include "database/connection.h"
#include "database/identifiers.h"
#include "database/row_source.h"

namespace vpub {

// Defaulted here rather than inline because destroying the owned source needs its complete type,
// which row_source.h supplies.
RecordSet::RecordSet() = default;
RecordSet::~RecordSet() = default;
RecordSet::RecordSet(RecordSet&&) noexcept = default;
RecordSet& RecordSet::operator=(RecordSet&&) noexcept = default;

namespace {

std::unique_ptr<detail::RowSource> openUpdatable(const std::shared_ptr<detail::Session>& s,
                                                 const sql::SimpleSelect& select,
                                                 const QVariantList& params) {
    detail::Backend& b = s->backend();
    const std::optional<QString> table = s->findTable(select.table);
    if (!table)
        throw DbError(DbErrorKind::TableNotFound,
                      QStringLiteral("The table '%1' does not exist").arg(select.table));
    detail::UpdatableSource::Query q;
    // The catalogue's spelling of the table name is used from here on, whatever letter case the
    // statement had.
    q.table = *table;
    q.columns = select.columns;
    // The clauses are rendered without their FROM: their names are the table's columns.
    q.where = select.where.isEmpty() ? QString() : b.render(select.where, *s, *table).trimmed();
    q.orderBy =
        select.orderBy.isEmpty() ? QString() : b.render(select.orderBy, *s, *table).trimmed();
    q.bound = s->bind(params);
    return std::make_unique<detail::UpdatableSource>(s, std::move(q), true);
}

std::unique_ptr<detail::RowSource> openStream(const std::shared_ptr<detail::Session>& s,
                                              const sql::Tokens& tokens,
                                              const std::optional<sql::SimpleSelect>& select,
                                              const QVariantList& params) {
    detail::Backend& b = s->backend();
    const QString rendered = b.render(tokens, *s);
    QList<ColumnInfo> catalogue;
    QString count;
    // A table the catalogue does not know is no error here: the column list stays empty and the
    // count is taken from the whole statement instead.
    if (select && s->findTable(select->table)) catalogue = s->columns(select->table);
    // A negative top means the statement has no TOP. "SELECT [A] FROM [T] WHERE [B] = ? ORDER BY
    // [A]" is counted as "SELECT COUNT(*) FROM [T] WHERE [B] = ?", without the cost of sorting.
    // With TOP 5 this form would also count the rows past the fifth, so such statements go to
    // countSql.
    if (select && select->top < 0 && !catalogue.isEmpty()) {
        sql::Tokens c = sql::tokenize(QLatin1String("SELECT COUNT(*) FROM [") + select->table +
                                      QLatin1Char(']'));
        if (!select->where.isEmpty()) {
            c.append({sql::Token::Space, QStringLiteral(" ")});
            // The parsed condition does not include its keyword, so it is added here.
            c.append({sql::Token::Word, QStringLiteral("WHERE")});
            c.append(select->where);
        }
        count = b.render(c, *s);
    } else {
        count = b.countSql(rendered);
    }
    return std::make_unique<detail::StreamSource>(s, rendered, s->bind(params), catalogue, count);
}

}  // namespace

// The lock type alone picks the source; the cursor type has no effect.
void RecordSet::open(Connection& connection, const QString& sql, const QVariantList& params,
                     CursorType, LockType lock) {
    close();
    const std::shared_ptr<detail::Session> s = connection.session();
    s->requireOpen();
    const sql::Tokens tokens = sql::tokenize(sql);
    const std::optional<sql::SimpleSelect> select = sql::parseSimpleSelect(tokens);
    if (lock == LockType::ReadOnly) {
        source_ = openStream(s, tokens, select, params);
        return;
    }
    // Changes must lead back to rows of one table, so joins and other complex queries are refused,
    // and so is TOP.
    if (!select || select->top >= 0)
        throw DbError(DbErrorKind::Unsupported,
                      QStringLiteral("Only a query of one table can be opened for changes: ") +
                          sql.left(200));
    source_ = openUpdatable(s, *select, params);
}

void RecordSet::openTable(Connection& connection, const QString& table) {
    close();
    const std::shared_ptr<detail::Session> s = connection.session();
    s->requireOpen();
    // A malformed name throws BadIdentifier before the catalogue is searched.
    const std::optional<QString> actual = s->findTable(checkedIdentifier(table));
    if (!actual)
        throw DbError(DbErrorKind::TableNotFound,
                      QStringLiteral("The table '%1' does not exist").arg(table));
    detail::UpdatableSource::Query q;
    q.table = *actual;
    source_ = std::make_unique<detail::UpdatableSource>(s, std::move(q), false);
}

void RecordSet::close() {
    source_.reset();
    // Positions belong to the closed source's columns; kept, they would make names point at the
    // wrong columns of the next one.
    positions_.clear();
}

// The reference holds only until the record set is closed or opened again.
detail::RowSource& RecordSet::source() const {
    if (!source_)
        throw DbError(DbErrorKind::Closed,
                      QStringLiteral("Operation is not allowed when the record set is closed"));
    return *source_;
}

bool RecordSet::eof() const {
    return source().eof();
}
void RecordSet::moveNext() {
    source().moveNext();
}
void RecordSet::moveLast() {
    source().moveLast();
}
int RecordSet::recordCount() {
    return source().recordCount();
}
const QList<ColumnInfo>& RecordSet::fields() const {
    return source().columns();
}

// Returns -1 for an unknown name. Columns "Id", "Name", "ID" give id 0 and name 1, so the third
// can't be reached by name.
int RecordSet::indexOf(const QString& name) const {
    const QList<ColumnInfo>& cols = source().columns();
    if (positions_.isEmpty()) {
        // The first of equal names wins, as a search from the left would find it.
        for (int i = 0; i < cols.size(); ++i) {
            const QString key = cols[i].name.toCaseFolded();
            if (!positions_.contains(key)) positions_.insert(key, i);
        }
    }
    return positions_.value(name.toCaseFolded(), -1);
}

// An unknown name gives nullopt here, where value() and type() throw.
std::optional<ColumnInfo> RecordSet::field(const QString& name) const {
    const int i = indexOf(name);
    if (i < 0) return std::nullopt;
    return source().columns()[i];
}

namespace {

// Being noreturn, it lets callers use the index or the optional right after their check.
[[noreturn]] void noSuchField(const QString& name) {
    throw DbError(DbErrorKind::ColumnNotFound,
                  QStringLiteral("Item cannot be found in the collection corresponding to the "
                                 "requested name or ordinal: %1")
                      .arg(name));
}

}  // namespace

QVariant RecordSet::value(const QString& name) const {
    const int i = indexOf(name);
    if (i < 0) noSuchField(name);
    return source().valueAt(i);
}

// Null comes back as a null QString, so isEmpty() does not tell it from empty text. Date-times
// take the layer's fixed form, not QVariant's own.
QString RecordSet::text(const QString& name) const {
    const QVariant v = value(name);
    if (v.isNull()) return QString();
    if (v.typeId() == QMetaType::QDateTime) return dateTimeText(v.toDateTime());
    return v.toString();
}

int RecordSet::type(const QString& name) const {
    const auto f = field(name);
    if (!f) noSuchField(name);
    return f->type;
}

int RecordSet::definedSize(const QString& name) const {
    const auto f = field(name);
    if (!f) noSuchField(name);
    return f->definedSize;
}

void RecordSet::setValue(const QString& name, const QVariant& value) {
    const int i = indexOf(name);
    if (i < 0) noSuchField(name);
    source().setValue(i, value);
}

void RecordSet::addNew() {
    source().addNew();
}
void RecordSet::update() {
    source().update();
}
void RecordSet::cancelUpdate() {
    source().cancelUpdate();
}
void RecordSet::deleteCurrent() {
    source().deleteCurrent();
}

RowState RecordSet::resync() {
    return source().resync();
}

RecordSet::Bookmark RecordSet::bookmark() const {
    return source().bookmark();
}

void RecordSet::moveTo(const Bookmark& row) {
    // An empty bookmark is refused before the source is asked for, so even a closed record set
    // reports NoCurrentRow here rather than Closed.
    if (!row) detail::throwNoCurrentRow();
    source().moveTo(*row);
}

void RecordSet::returnToWalk() {
    source().returnToWalk();
}

}  // namespace vpub
