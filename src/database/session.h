#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <memory>
#include <optional>
#include <set>

#include "database/backend.h"

namespace vpub::detail {

// A statement that is still reading from its database. The session releases it (finishing the
// Qt query) before the database is closed.
class LiveQuery {
public:
    virtual void release() = 0;

protected:
    ~LiveQuery() = default;
};

// A prepared statement that a session keeps for its next run with the same text.
struct KeptStatement {
    QSqlQuery query;
    bool leased = false;  // in use: a second run of the same text prepares one of its own
};

// The use of a kept statement. Letting go of it (release or destruction) finishes the query,
// so that no read stays open and the statement is free for the next run.
class KeptQuery {
public:
    KeptQuery() = default;
    explicit KeptQuery(std::shared_ptr<KeptStatement> statement) : s_(std::move(statement)) {}
    KeptQuery(KeptQuery&& other) noexcept = default;
    KeptQuery& operator=(KeptQuery&& other) noexcept;
    KeptQuery(const KeptQuery&) = delete;
    KeptQuery& operator=(const KeptQuery&) = delete;
    ~KeptQuery() { release(); }

    QSqlQuery& operator*() const { return s_->query; }
    QSqlQuery* operator->() const { return &s_->query; }
    explicit operator bool() const { return s_ != nullptr; }
    void release();

private:
    std::shared_ptr<KeptStatement> s_;
};

// The shared inside of a Connection: its backend, its Qt connection and the catalogue cache.
// Record sets hold it too, so a record set outliving its connection fails cleanly.
class Session {
public:
    explicit Session(ConnectionSpec spec);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void open();
    void close();
    bool isOpen() const { return open_; }
    const ConnectionSpec& spec() const { return spec_; }
    void setSpec(ConnectionSpec spec);
    Backend& backend() { return *backend_; }
    QSqlDatabase database() const;

    void track(LiveQuery* query) { live_.insert(query); }
    void untrack(LiveQuery* query) { live_.erase(query); }

    // Prepares and runs a statement already in the backend's dialect. Throws DbError.
    QSqlQuery run(const QString& backendSql, const QVariantList& bound, bool forwardOnly);
    // The same, forward-only, on a statement kept prepared from an earlier run of the same
    // text: a request walk runs the same few statements for every row.
    KeptQuery runKept(const QString& backendSql, const QVariantList& bound);
    // Tokenizes and renders a caller's statement.
    QString render(const QString& accessSql);
    QVariantList bind(const QVariantList& params) const;

    // Catalogue, cached until a schema change through this session.
    QStringList tables();
    std::optional<QString> findTable(const QString& name);
    const QList<ColumnInfo>& columns(const QString& table);
    void invalidateCatalogue();

    // A DbError from a Qt error, with the password masked.
    DbError fail(const QSqlError& error, const QString& context) const;
    DbError masked(const DbError& error) const;
    void requireOpen() const;

private:
    ConnectionSpec spec_;
    std::unique_ptr<Backend> backend_;
    QString qtName_;
    bool open_ = false;
    std::set<LiveQuery*> live_;
    std::shared_ptr<KeptStatement> prepareKept(const QString& backendSql);
    void forgetKeptStatements();

    QHash<QString, std::shared_ptr<KeptStatement>> kept_;
    std::optional<QStringList> tables_;
    QHash<QString, QList<ColumnInfo>> columns_;  // by lower-case table name
};

}  // namespace vpub::detail
