#pragma once

// The inside of a connection: one Backend per kind of database. Everything that differs between
// SQLite and the ODBC servers (quoting, LIMIT/TOP, catalogue queries, row locators, type names,
// error texts) lives in the backends' own files; the rest of the layer only calls this interface.

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <memory>

#include "database/column_types.h"
#include "database/connection_spec.h"
#include "database/db_error.h"
#include "database/sql_tokens.h"

namespace vpub::detail {

class Session;

// How a row of a table is found again for an update or a delete.
struct RowLocator {
    QString expression;  // SQL text selecting the locator ("rowid", "ctid", a quoted key)
    QString paramSql = QStringLiteral("?");  // how a bound locator value is written in SQL
    bool pageable = false;         // stable and ordered: a walk can page with "locator > ?"
    bool changesOnUpdate = false;  // an update gives the row a new locator (read it back)
    // SQL text selecting a value that changes whenever the row is written ("" when the backend
    // has none): tells whether another connection changed a row since it was read.
    QString version;
};

// One page of an updatable walk: rows of `table` matching `where`, after `afterLocator`.
struct PageQuery {
    QString table;        // actual name
    QStringList columns;  // actual names
    QString where;        // rendered condition, may be empty
    QString orderBy;      // rendered, may be empty
    bool afterLocator = false;
    int limit = 0;             // 0: no limit
    bool withVersion = false;  // the row version follows the locator (when the backend has one)
};

class Backend {
public:
    virtual ~Backend() = default;

    virtual void open(const ConnectionSpec& spec, const QString& qtName) = 0;
    virtual QString quote(const QString& name) const = 0;
    // The caller's Access-style statement in this backend's dialect. `table` names the table
    // that the names of a lone clause (a WHERE or ORDER BY without its FROM) belong to.
    virtual QString render(const sql::Tokens& tokens, Session& session,
                           const QString& table = QString()) = 0;
    // A value as it is bound for a column of the given type (-1: unknown).
    virtual QVariant toBound(const QVariant& value, int columnType) const = 0;
    // A stored value as callers see it (dates as QDateTime, Booleans as -1/0).
    virtual QVariant fromStored(const QVariant& raw, int columnType) const = 0;
    virtual DbError error(const QSqlError& e, const QString& context) const = 0;

    // Catalogue.
    virtual QStringList tables(Session& session) = 0;
    virtual QList<ColumnInfo> columns(Session& session, const QString& table) = 0;
    virtual QString columnTypeSql(const ColumnDef& column) const = 0;
    virtual QString addColumnSql(const QString& table, const ColumnDef& column) const = 0;
    virtual QString renameColumnSql(const QString& table, const QString& from,
                                    const QString& to) const = 0;
    virtual QString dropColumnSql(const QString& table, const QString& column) const = 0;
    virtual bool canCreateEmptyTable() const = 0;

    // Updatable record sets.
    virtual RowLocator locator(Session& session, const QString& table) = 0;
    virtual QString pageSql(const PageQuery& page, const RowLocator& locator) const = 0;
    // INSERT that yields the new row's locator: either as a result row or through lastInsertId.
    virtual QString insertSql(const QString& table, const QStringList& columns,
                              const RowLocator& locator) const = 0;
    virtual QVariant insertedLocator(QSqlQuery& query) const = 0;
    // UPDATE of one row by its locator; yields the new locator as a result row when it changes.
    virtual QString updateSql(const QString& table, const QStringList& columns,
                              const RowLocator& locator) const = 0;
    // SELECT COUNT(*) over a rendered query.
    virtual QString countSql(const QString& renderedSelect) const = 0;
};

std::unique_ptr<Backend> makeSqliteBackend();
std::unique_ptr<Backend> makeOdbcBackend();

}  // namespace vpub::detail
