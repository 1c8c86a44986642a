#pragma once

// A statement on the ODBC C API behind QSqlQuery. Prepared once, it keeps its handle, its column
// description and its bound buffers for every further execution; a forward-only walk holds one
// row at a time.

#include <QSqlResult>
#include <memory>

#include "database/odbc_columns.h"
#include "database/odbc_params.h"

namespace vpub::detail {

class OdbcResult final : public QSqlResult {
public:
    OdbcResult(const QSqlDriver* driver, std::shared_ptr<odbc::Link> link);
    ~OdbcResult() override;
    OdbcResult(const OdbcResult&) = delete;
    OdbcResult& operator=(const OdbcResult&) = delete;

protected:
    QVariant data(int i) override;
    bool isNull(int i) override;
    bool reset(const QString& sql) override;
    bool prepare(const QString& sql) override;
    bool exec() override;
    bool fetch(int i) override;
    bool fetchNext() override;
    bool fetchFirst() override;
    bool fetchLast() override;
    int size() override { return -1; }
    int numRowsAffected() override { return static_cast<int>(rowsAffected_); }
    QSqlRecord record() const override;
    void detachFromResultSet() override;
    QVariant handle() const override;

private:
    void freeStatement();
    bool fail(const char* context, QSqlError::ErrorType type = QSqlError::StatementError);
    bool readRow();  // the statement's next row into row_ (and the cache when scrollable)

    std::shared_ptr<odbc::Link> link_;
    SQLHSTMT statement_ = nullptr;
    odbc::Parameters parameters_;
    odbc::ResultColumns columns_;
    bool described_ = false;
    SQLLEN rowsAffected_ = -1;
    QVariantList row_;
    QList<QVariantList> rows_;  // rows read so far, kept only when the query may scroll back
    bool cursorAtEnd_ = false;
};

}  // namespace vpub::detail
