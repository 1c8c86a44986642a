/*
 * Creates tables in one SQLite file and fills them through a named Qt connection and one prepared
 * INSERT, both kept in State. A table goes through createTable, beginRows, addRow for its rows and
 * endRows; beginRows opens the transaction that endRows commits. Failures of opening, creating,
 * starting and committing are kept in error_, which a later success does not clear.
 */
#include "siteimport/sqlite_target.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace vpub {

struct SqliteTarget::State {
    QString connectionName;
    QSqlDatabase db;
    std::unique_ptr<QSqlQuery> insert;
};

// Qt finds connections by name across the process, and adding a name again replaces the earlier
// connection; the counter keeps two targets apart ("vpub-import-0", "vpub-import-1").
SqliteTarget::SqliteTarget(const QString& path) : state_(std::make_unique<State>()) {
    static QAtomicInt serial;
    state_->connectionName = QStringLiteral("vpub-import-%1").arg(serial.fetchAndAddRelaxed(1));
    state_->db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), state_->connectionName);
    state_->db.setDatabaseName(path);
    if (!state_->db.open())
        error_ = QLatin1String("Cannot create ") + path + QLatin1String(": ") +
                 state_->db.lastError().text();
}

SqliteTarget::~SqliteTarget() {
    close();
}

// The query and the database handle go before removeDatabase, since Qt expects no user of a
// connection to be left then. The emptied name makes a second call, such as the destructor's, do
// nothing.
void SqliteTarget::close() {
    if (!state_ || state_->connectionName.isEmpty()) return;
    state_->insert.reset();
    state_->db.close();
    state_->db = QSqlDatabase();
    QSqlDatabase::removeDatabase(state_->connectionName);
    state_->connectionName.clear();
}

// Example: a"b becomes "a""b".
QString SqliteTarget::quoted(const QString& name) {
    QString inner = name;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

bool SqliteTarget::run(const QString& sql) {
    QSqlQuery query(state_->db);
    if (query.exec(sql)) return true;
    error_ = query.lastError().text();
    return false;
}

bool SqliteTarget::createTable(const QString& table, const QList<Column>& columns) {
    QStringList parts;
    for (const Column& c : columns) parts << quoted(c.name) + QLatin1Char(' ') + c.declaredType;
    return run(QLatin1String("CREATE TABLE ") + quoted(table) + QLatin1String(" (") +
               parts.join(QLatin1String(", ")) + QLatin1Char(')'));
}

bool SqliteTarget::beginRows(const QString& table, const QStringList& columns) {
    if (!state_->db.transaction()) {
        error_ = state_->db.lastError().text();
        return false;
    }
    QStringList names, marks;
    for (const QString& c : columns) {
        names << quoted(c);
        marks << QStringLiteral("?");
    }
    state_->insert = std::make_unique<QSqlQuery>(state_->db);
    if (state_->insert->prepare(QLatin1String("INSERT INTO ") + quoted(table) +
                                QLatin1String(" (") + names.join(QLatin1String(", ")) +
                                QLatin1String(") VALUES (") + marks.join(QLatin1String(", ")) +
                                QLatin1Char(')')))
        return true;
    error_ = state_->insert->lastError().text();
    // Ends the transaction opened above, so that a later beginRows can start its own.
    state_->db.rollback();
    return false;
}

// Needs a successful beginRows before it. A refused row leaves error_ and the open transaction
// alone.
QString SqliteTarget::addRow(const QVariantList& values) {
    QSqlQuery& insert = *state_->insert;
    for (qsizetype i = 0; i < values.size(); ++i) insert.bindValue(int(i), values[i]);
    if (insert.exec()) return {};
    return insert.lastError().text();
}

bool SqliteTarget::endRows() {
    state_->insert.reset();
    if (state_->db.commit()) return true;
    error_ = state_->db.lastError().text();
    return false;
}

qint64 SqliteTarget::rowCount(const QString& table) {
    QSqlQuery query(state_->db);
    if (!query.exec(QLatin1String("SELECT count(*) FROM ") + quoted(table)) || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

}  // namespace vpub
