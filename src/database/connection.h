#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

#include "database/column_types.h"
#include "database/connection_spec.h"
#include "database/db_error.h"

namespace vpub {

namespace detail {
class Session;
}

// One database connection. SQL text is written Access style: names in [brackets], values as
// "?" placeholders bound from `params` (never pasted into the text). Every failure throws
// DbError. Closing finishes the record sets still open on it first.
class Connection {
public:
    Connection();
    explicit Connection(ConnectionSpec spec);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens with the kept spec, or with a new one (which is then kept).
    void open();
    void open(const ConnectionSpec& spec);
    // Closes when open; harmless otherwise.
    void close();
    // 0 = closed, 1 = open.
    int state() const;
    bool isOpen() const { return state() != 0; }
    const ConnectionSpec& spec() const;
    BackendKind kind() const { return spec().kind; }

    // Runs a statement that returns no rows; the number of rows it changed.
    int execute(const QString& sql, const QVariantList& params = {});
    // The first column of the first row of a query (a null QVariant when there is no row).
    QVariant scalar(const QString& sql, const QVariantList& params = {});

    // Groups statements into one commit (many rows written at once).
    void beginTransaction();
    // A transaction that will write: on SQLite it takes the write lock at once (waiting for it
    // as long as the busy timeout allows), so that it never fails half-way on a lock that
    // another writer holds.
    void beginWriteTransaction();
    void commit();
    void rollback();

    // Catalogue. Names match without regard to letter case; results spell them as stored.
    QStringList tables();
    std::optional<QString> findTable(const QString& name);
    QList<ColumnInfo> columns(const QString& table);  // throws TableNotFound
    std::optional<ColumnInfo> findColumn(const QString& table, const QString& column);
    // Table and column names are checked (plain identifiers only) and quoted by the layer.
    void createTable(const QString& table, const QList<ColumnDef>& columns);
    void addColumn(const QString& table, const ColumnDef& column);
    void renameColumn(const QString& table, const QString& from, const QString& to);
    void dropColumn(const QString& table, const QString& column);
    void dropTable(const QString& table);
    // An index over the columns, for the lookups a table serves (the index name is checked and
    // quoted like a table name).
    void createIndex(const QString& index, const QString& table, const QStringList& columns);
    // Forgets the cached catalogue (after another program changed the schema).
    void refreshCatalogue();

    std::shared_ptr<detail::Session> session() const { return session_; }

private:
    void runDdl(const QString& backendSql);
    std::shared_ptr<detail::Session> session_;
};

}  // namespace vpub
