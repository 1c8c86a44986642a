/*
 * Carries out a connection's work through one shared Session, which holds the spec, the open state
 * and the cached catalogue. Callers' SQL is rendered for the backend, its parameters are bound,
 * and then it runs; the schema methods build backend SQL themselves and pass it to runDdl, which
 * does not render it. Those methods first turn the caller's names into the stored spelling.
 * Transactions and schema changes need an open connection, and a schema change drops the cached
 * catalogue so that later lookups read it afresh.
 */
#include "database/connection.h"

#include "database/identifiers.h"
#include "database/session.h"

namespace vpub {

// An ODBC string can hold a password in its own text, so it is masked; a SQLite target is just a
// file path and is shown as it is.
QString ConnectionSpec::displayName() const {
    return kind == BackendKind::Odbc ? maskConnectionString(target) : target;
}

Connection::Connection() : Connection(ConnectionSpec{}) {}

Connection::Connection(ConnectionSpec spec)
    : session_(std::make_shared<detail::Session>(std::move(spec))) {}

// Closes explicitly because session() hands out shared ownership: another holder can keep the
// session alive, and letting go of the pointer alone would then leave the database open.
Connection::~Connection() {
    session_->close();
}

void Connection::open() {
    session_->open();
}

void Connection::open(const ConnectionSpec& spec) {
    // A new spec set under an open session would make spec() and kind() describe a database other
    // than the one in use, so the caller must close first.
    if (session_->isOpen())
        throw DbError(DbErrorKind::General, QStringLiteral("The connection is already open"));
    session_->setSpec(spec);
    session_->open();
}

void Connection::close() {
    session_->close();
}

int Connection::state() const {
    return session_->isOpen() ? 1 : 0;
}

const ConnectionSpec& Connection::spec() const {
    return session_->spec();
}

int Connection::execute(const QString& sql, const QVariantList& params) {
    const QString rendered = session_->render(sql);
    QSqlQuery q = session_->run(rendered, session_->bind(params), true);
    // Read before finish() ends the statement. Qt reports -1 when the driver cannot tell the
    // count, and that value is passed on unchanged.
    const int n = q.numRowsAffected();
    q.finish();
    // The first word decides whether the schema may have changed: "create table [T] ..." gives
    // "CREATE", and the cached catalogue is dropped.
    const QString head = rendered.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
    if (head == QLatin1String("CREATE") || head == QLatin1String("ALTER") ||
        head == QLatin1String("DROP"))
        session_->invalidateCatalogue();
    return n;
}

QVariant Connection::scalar(const QString& sql, const QVariantList& params) {
    // Kept prepared: a run asks the same few questions once or twice a request.
    detail::KeptQuery q = session_->runKept(session_->render(sql), session_->bind(params));
    // Stays a null QVariant both when there is no row and when the first column is NULL, so a
    // caller cannot tell the two apart. The -1 stands for an unknown column type.
    QVariant v;
    if (q->next() && !q->isNull(0)) v = session_->backend().fromStored(q->value(0), -1);
    return v;
}

void Connection::beginTransaction() {
    session_->requireOpen();
    QSqlDatabase db = session_->database();
    if (!db.transaction()) throw session_->fail(db.lastError(), QStringLiteral("BEGIN"));
}

void Connection::beginWriteTransaction() {
    // SQLite's plain BEGIN takes no write lock until the first write, so the statement is sent as
    // SQL here instead of through Qt's transaction(). Other backends use the ordinary transaction.
    if (kind() != BackendKind::Sqlite) return beginTransaction();
    session_->requireOpen();
    QSqlQuery q = session_->run(QStringLiteral("BEGIN IMMEDIATE"), {}, true);
    q.finish();
}

void Connection::commit() {
    session_->requireOpen();
    QSqlDatabase db = session_->database();
    // Also ends a transaction begun with BEGIN IMMEDIATE, since Qt's SQLite driver sends an
    // ordinary COMMIT.
    if (!db.commit()) throw session_->fail(db.lastError(), QStringLiteral("COMMIT"));
}

void Connection::rollback() {
    session_->requireOpen();
    QSqlDatabase db = session_->database();
    if (!db.rollback()) throw session_->fail(db.lastError(), QStringLiteral("ROLLBACK"));
}

QStringList Connection::tables() {
    return session_->tables();
}

std::optional<QString> Connection::findTable(const QString& name) {
    return session_->findTable(name);
}

QList<ColumnInfo> Connection::columns(const QString& table) {
    return session_->columns(table);
}

// A missing column gives nullopt, while a missing table throws from columns(). The result carries
// the stored spelling, which the schema methods put into their SQL.
std::optional<ColumnInfo> Connection::findColumn(const QString& table, const QString& column) {
    for (const ColumnInfo& c : session_->columns(table))
        if (c.name.compare(column, Qt::CaseInsensitive) == 0) return c;
    return std::nullopt;
}

void Connection::runDdl(const QString& backendSql) {
    // Dropped before the statement so that a failure cannot leave old entries in use, and again
    // afterwards so that anything cached while it ran goes too.
    session_->invalidateCatalogue();
    QSqlQuery q = session_->run(backendSql, {}, true);
    q.finish();
    session_->invalidateCatalogue();
}

namespace {

// Checks the name before looking it up, then returns the catalogue's spelling: asking for "orders"
// gives "Orders" if that is how it is stored.
QString actualTable(detail::Session& s, const QString& table) {
    checkedIdentifier(table);
    if (const auto t = s.findTable(table)) return *t;
    throw DbError(DbErrorKind::TableNotFound,
                  QStringLiteral("The table '%1' does not exist").arg(table));
}

}  // namespace

void Connection::createTable(const QString& table, const QList<ColumnDef>& columns) {
    session_->requireOpen();
    detail::Backend& b = session_->backend();
    checkedIdentifier(table);
    if (columns.isEmpty() && !b.canCreateEmptyTable())
        throw DbError(DbErrorKind::Unsupported,
                      QStringLiteral("A table of this database needs at least one column"));
    QStringList parts;
    for (const ColumnDef& c : columns)
        parts.append(b.quote(checkedIdentifier(c.name)) + QLatin1Char(' ') + b.columnTypeSql(c));
    // Plain keys A and B become one clause, PRIMARY KEY (A, B), with both quoted. An
    // auto-increment key stays out of it; columnTypeSql receives the whole ColumnDef and can treat
    // that column itself.
    QStringList keys;
    for (const ColumnDef& c : columns)
        if (c.primaryKey && !c.autoIncrement) keys.append(b.quote(c.name));
    if (!keys.isEmpty())
        parts.append(QLatin1String("PRIMARY KEY (") + keys.join(QLatin1String(", ")) +
                     QLatin1Char(')'));
    runDdl(QLatin1String("CREATE TABLE ") + b.quote(table) + QLatin1String(" (") +
           parts.join(QLatin1String(", ")) + QLatin1Char(')'));
}

void Connection::addColumn(const QString& table, const ColumnDef& column) {
    session_->requireOpen();
    const QString t = actualTable(*session_, table);
    checkedIdentifier(column.name);
    runDdl(session_->backend().addColumnSql(t, column));
}

void Connection::renameColumn(const QString& table, const QString& from, const QString& to) {
    session_->requireOpen();
    const QString t = actualTable(*session_, table);
    const auto c = findColumn(t, checkedIdentifier(from));
    if (!c)
        throw DbError(DbErrorKind::ColumnNotFound,
                      QStringLiteral("The column '%1' does not exist").arg(from));
    // The new name is checked but not looked up, so a clash with an existing column is left for
    // the database to refuse.
    runDdl(session_->backend().renameColumnSql(t, c->name, checkedIdentifier(to)));
}

void Connection::dropColumn(const QString& table, const QString& column) {
    session_->requireOpen();
    const QString t = actualTable(*session_, table);
    const auto c = findColumn(t, checkedIdentifier(column));
    if (!c)
        throw DbError(DbErrorKind::ColumnNotFound,
                      QStringLiteral("The column '%1' does not exist").arg(column));
    runDdl(session_->backend().dropColumnSql(t, c->name));
}

void Connection::dropTable(const QString& table) {
    session_->requireOpen();
    const QString t = actualTable(*session_, table);
    runDdl(QLatin1String("DROP TABLE ") + session_->backend().quote(t));
}

void Connection::createIndex(const QString& index, const QString& table,
                             const QStringList& columns) {
    session_->requireOpen();
    detail::Backend& b = session_->backend();
    const QString t = actualTable(*session_, table);
    checkedIdentifier(index);
    QStringList names;
    // The caller's order becomes the order of the index's columns. The first unknown column throws
    // before any SQL is run.
    for (const QString& column : columns) {
        const auto c = findColumn(t, checkedIdentifier(column));
        if (!c)
            throw DbError(DbErrorKind::ColumnNotFound,
                          QStringLiteral("The column '%1' does not exist").arg(column));
        names.append(b.quote(c->name));
    }
    runDdl(QLatin1String("CREATE INDEX ") + b.quote(index) + QLatin1String(" ON ") + b.quote(t) +
           QLatin1String(" (") + names.join(QLatin1String(", ")) + QLatin1Char(')'));
}

void Connection::refreshCatalogue() {
    session_->invalidateCatalogue();
}

}  // namespace vpub
