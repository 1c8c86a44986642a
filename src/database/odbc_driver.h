#pragma once

// A Qt SQL driver on the ODBC C API (unixODBC). Text travels as UTF-8 when the server's
// client encoding is UTF-8 (PostgreSQL), as UTF-16 otherwise; statements keep their column
// bindings across executions (see OdbcResult).

#include <QSqlDriver>
#include <memory>

#include "database/odbc_link.h"

namespace vpub::detail {

class OdbcDriver final : public QSqlDriver {
public:
    OdbcDriver();
    ~OdbcDriver() override;
    OdbcDriver(const OdbcDriver&) = delete;
    OdbcDriver& operator=(const OdbcDriver&) = delete;

    bool hasFeature(DriverFeature feature) const override;
    // `connectionString` is the whole ODBC connection string; the other values are not used.
    bool open(const QString& connectionString, const QString& user, const QString& password,
              const QString& host, int port, const QString& options) override;
    void close() override;
    QSqlResult* createResult() const override;
    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;
    QStringList tables(QSql::TableType type) const override;

private:
    bool fail(const QString& context, QSqlError::ErrorType type, SQLSMALLINT handleType,
              SQLHANDLE handle);
    bool setAutoCommit(bool on);
    bool endTransaction(SQLSMALLINT completion, const char* context);
    void readCapabilities();
    QString singleText(const QString& sql) const;

    SQLHENV env_ = nullptr;
    std::shared_ptr<odbc::Link> link_ = std::make_shared<odbc::Link>();
};

}  // namespace vpub::detail
