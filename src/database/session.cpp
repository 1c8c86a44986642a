/*
 * Manages one database connection, the statements kept prepared on it and a cache of its tables
 * and columns. open() registers a fresh Qt connection through the backend; run() and runKept()
 * then execute SQL already in the backend's dialect, which render() produces from Access text.
 * close() undoes this in a fixed order: live readers, kept statements, the database, then its Qt
 * registration. Qt errors from statements pass through fail(), which masks the password before
 * they are thrown.
 */
#include "database/session.h"

#include <atomic>

#include "database/identifiers.h"

namespace vpub::detail {

namespace {

QString nextQtConnectionName() {
    // Qt connection names are global to the process, so each opening takes a new number; the
    // atomic counter keeps them distinct across threads.
    static std::atomic<unsigned> counter{0};
    return QStringLiteral("vpub-db-%1").arg(++counter);
}

std::unique_ptr<Backend> makeBackend(BackendKind kind) {
    return kind == BackendKind::Sqlite ? makeSqliteBackend() : makeOdbcBackend();
}

}  // namespace

Session::Session(ConnectionSpec spec) : spec_(std::move(spec)), backend_(makeBackend(spec_.kind)) {}

Session::~Session() {
    close();
}

void Session::setSpec(ConnectionSpec spec) {
    // Closing comes first because the old backend and its Qt connection belong to the old spec.
    // The session stays closed until open() is called again.
    close();
    if (spec.kind != spec_.kind) backend_ = makeBackend(spec.kind);
    spec_ = std::move(spec);
}

QSqlDatabase Session::database() const {
    return QSqlDatabase::database(qtName_, false);
}

void Session::open() {
    if (open_)
        throw DbError(DbErrorKind::General, QStringLiteral("The connection is already open"));
    invalidateCatalogue();
    qtName_ = nextQtConnectionName();
    try {
        backend_->open(spec_, qtName_);
    } catch (const DbError& e) {
        // The failed attempt's registration is removed and the name cleared, so that a later
        // close() finds nothing to undo and open() can be tried again.
        QSqlDatabase::removeDatabase(qtName_);
        qtName_.clear();
        throw masked(e);
    }
    open_ = true;
}

void Session::close() {
    // Every statement still reading must be finished before its database closes.
    while (!live_.empty()) {
        LiveQuery* q = *live_.begin();
        // Erased before release(), so the loop advances whether or not the query untracks itself.
        live_.erase(live_.begin());
        q->release();
    }
    forgetKeptStatements();
    if (qtName_.isEmpty()) return;
    {
        // The handle lives in its own block because Qt wants no QSqlDatabase copy in existence
        // when removeDatabase runs.
        QSqlDatabase db = database();
        if (db.isValid()) db.close();
    }
    QSqlDatabase::removeDatabase(qtName_);
    qtName_.clear();
    open_ = false;
    invalidateCatalogue();
}

void Session::requireOpen() const {
    if (!open_)
        throw DbError(DbErrorKind::Closed,
                      QStringLiteral("Operation is not allowed when the connection is closed"));
}

QSqlQuery Session::run(const QString& backendSql, const QVariantList& bound, bool forwardOnly) {
    requireOpen();
    QSqlQuery q(database());
    q.setForwardOnly(forwardOnly);
    if (!q.prepare(backendSql)) throw fail(q.lastError(), backendSql);
    for (const QVariant& v : bound) q.addBindValue(v);
    if (!q.exec()) throw fail(q.lastError(), backendSql);
    return q;
}

KeptQuery& KeptQuery::operator=(KeptQuery&& other) noexcept {
    if (this != &other) {
        // The statement held so far is finished and unleased first; a plain pointer move would
        // leave it marked as leased.
        release();
        s_ = std::move(other.s_);
    }
    return *this;
}

void KeptQuery::release() {
    if (!s_) return;
    s_->query.finish();
    s_->leased = false;
    s_.reset();
}

namespace {

constexpr qsizetype kMaxKeptStatements = 64;

}  // namespace

std::shared_ptr<KeptStatement> Session::prepareKept(const QString& backendSql) {
    auto s = std::make_shared<KeptStatement>();
    s->query = QSqlQuery(database());
    s->query.setForwardOnly(true);
    if (!s->query.prepare(backendSql)) throw fail(s->query.lastError(), backendSql);
    return s;
}

KeptQuery Session::runKept(const QString& backendSql, const QVariantList& bound) {
    requireOpen();
    std::shared_ptr<KeptStatement> s = kept_.value(backendSql);
    // A leased statement is still being read, and running it again would destroy that result. A
    // nested run of the same text therefore gets a private statement, which is not stored and dies
    // with its KeptQuery.
    if (!s || s->leased) {
        const bool keep = !s;
        s = prepareKept(backendSql);
        if (keep) {
            // At 64 entries all idle statements are dropped at once. Leased ones stay, so the
            // limit can be exceeded while many are in use.
            if (kept_.size() >= kMaxKeptStatements)
                kept_.removeIf([](const auto& entry) { return !entry.value()->leased; });
            kept_.insert(backendSql, s);
        }
    }
    s->leased = true;
    // Created before exec(), so that a throw below still finishes the statement and clears its
    // lease.
    KeptQuery use(s);
    for (qsizetype i = 0; i < bound.size(); ++i) s->query.bindValue(static_cast<int>(i), bound[i]);
    if (!s->query.exec()) {
        const DbError e = fail(s->query.lastError(), backendSql);
        // The comparison keeps a failing private statement from evicting the kept one with the
        // same text.
        if (kept_.value(backendSql) == s) kept_.remove(backendSql);  // prepared afresh next time
        throw e;
    }
    return use;
}

void Session::forgetKeptStatements() {
    // Statements still in use live on with their user, which finishes them.
    kept_.clear();
}

QString Session::render(const QString& accessSql) {
    requireOpen();
    return backend_->render(sql::tokenize(accessSql), *this);
}

QVariantList Session::bind(const QVariantList& params) const {
    QVariantList out;
    out.reserve(params.size());
    for (const QVariant& v : params) out.append(backend_->toBound(v, -1));
    return out;
}

QStringList Session::tables() {
    requireOpen();
    if (!tables_) tables_ = backend_->tables(*this);
    return *tables_;
}

std::optional<QString> Session::findTable(const QString& name) {
    for (const QString& t : tables())
        if (t.compare(name, Qt::CaseInsensitive) == 0) return t;
    return std::nullopt;
}

const QList<ColumnInfo>& Session::columns(const QString& table) {
    const QString key = table.toLower();
    auto it = columns_.find(key);
    if (it != columns_.end()) return *it;
    const std::optional<QString> actual = findTable(table);
    if (!actual)
        throw DbError(DbErrorKind::TableNotFound,
                      QStringLiteral("The table '%1' does not exist").arg(table));
    // The reference points into the cache: use it before another columns() call inserts an entry
    // or invalidateCatalogue() clears them.
    return *columns_.insert(key, backend_->columns(*this, *actual));
}

void Session::invalidateCatalogue() {
    // A schema change may change what a kept statement reads.
    forgetKeptStatements();
    tables_.reset();
    columns_.clear();
}

DbError Session::masked(const DbError& e) const {
    // Both steps are needed: one masks connection strings, the other the password wherever else it
    // appears in the text. Provider messages get the same treatment as the main description.
    auto hide = [this](const QString& s) {
        return maskSecret(maskConnectionString(s), spec_.password);
    };
    QList<ProviderError> providers;
    for (const ProviderError& p : e.providerErrors())
        providers.append({p.number, hide(p.description)});
    return DbError(e.kind(), hide(e.description()), providers);
}

DbError Session::fail(const QSqlError& error, const QString& context) const {
    return masked(backend_->error(error, context));
}

}  // namespace vpub::detail
