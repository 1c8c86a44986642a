// SQLite: the database files of an Access-type data set (KORDB.MDB and the others).
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>

#include "database/backend.h"
#include "database/session.h"

namespace vpub::detail {

namespace {

// Builds SQL text, converts values in both directions and sorts driver errors into kinds. It
// declares no fields: each method works from its arguments, and the connection itself lives in
// Qt's registry under the name given to open().
class SqliteBackend final : public Backend {
public:
    void open(const ConnectionSpec& spec, const QString& qtName) override;
    // Brackets, not double quotes: SQLite reads a double-quoted name that matches no column
    // as a string, so a misspelt column would silently compare with its own name.
    QString quote(const QString& name) const override {
        // SQLite has no escape for a closing bracket inside brackets, so it is dropped: a]b gives
        // [ab].
        QString n = name;
        n.remove(QLatin1Char(']'));
        return QLatin1Char('[') + n + QLatin1Char(']');
    }
    QString render(const sql::Tokens& tokens, Session& session, const QString& table) override;
    QVariant toBound(const QVariant& value, int columnType) const override;
    QVariant fromStored(const QVariant& raw, int columnType) const override;
    DbError error(const QSqlError& e, const QString& context) const override;

    QStringList tables(Session& session) override;
    QList<ColumnInfo> columns(Session& session, const QString& table) override;
    QString columnTypeSql(const ColumnDef& c) const override;
    QString addColumnSql(const QString& table, const ColumnDef& c) const override {
        return QLatin1String("ALTER TABLE ") + quote(table) + QLatin1String(" ADD COLUMN ") +
               quote(c.name) + QLatin1Char(' ') + columnTypeSql(c);
    }
    QString renameColumnSql(const QString& table, const QString& from,
                            const QString& to) const override {
        return QLatin1String("ALTER TABLE ") + quote(table) + QLatin1String(" RENAME COLUMN ") +
               quote(from) + QLatin1String(" TO ") + quote(to);
    }
    QString dropColumnSql(const QString& table, const QString& column) const override {
        return QLatin1String("ALTER TABLE ") + quote(table) + QLatin1String(" DROP COLUMN ") +
               quote(column);
    }
    // SQLite's CREATE TABLE needs at least one column.
    bool canCreateEmptyTable() const override { return false; }

    // An ordinary table has a rowid without declaring one, so neither the session nor the table
    // name is consulted. The value is unique and ordered, which lets a reader page on with "rowid
    // > ?".
    RowLocator locator(Session&, const QString&) override {
        return {QStringLiteral("rowid"), QStringLiteral("?"), true, false, QString()};
    }
    QString pageSql(const PageQuery& page, const RowLocator& locator) const override;
    QString insertSql(const QString& table, const QStringList& columns,
                      const RowLocator& locator) const override;
    // SQLite reports the rowid of the connection's latest insert, so this must be asked before
    // another insert runs and while the query is still active.
    QVariant insertedLocator(QSqlQuery& query) const override { return query.lastInsertId(); }
    QString updateSql(const QString& table, const QStringList& columns,
                      const RowLocator& locator) const override;
    // Wrapping the whole select keeps its own filter and limit in force: a select ending in LIMIT
    // 10 over 500 rows counts 10.
    QString countSql(const QString& renderedSelect) const override {
        return QLatin1String("SELECT COUNT(*) FROM (") + renderedSelect +
               QLatin1String(") AS vpub_count");
    }
};

// Registers the connection with Qt under qtName and proves that it can be read. A missing driver
// or an unusable path throws before anything is registered.
void SqliteBackend::open(const ConnectionSpec& spec, const QString& qtName) {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        throw DbError(DbErrorKind::CannotOpen,
                      QStringLiteral("The SQLite driver of Qt SQL is not installed"));
    const QFileInfo file(spec.target);
    // SQLite would create a missing file on opening it, so a mistyped path has to be refused here
    // unless creation was asked for. An empty path and a directory are refused in both cases.
    if (spec.target.isEmpty() || (!file.isFile() && !spec.createIfMissing) || file.isDir())
        throw DbError(DbErrorKind::CannotOpen,
                      QStringLiteral("Could not find file '%1'.").arg(spec.target));
    // SQLite creates the file but not the folders above it.
    if (spec.createIfMissing) QDir().mkpath(file.absolutePath());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), qtName);
    db.setDatabaseName(spec.target);
    // Options take effect when the connection opens, so they are set first. The timeout is how
    // long a statement waits for another connection's lock before it fails as locked.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(spec.busyTimeoutMs));
    if (!db.open()) throw error(db.lastError(), spec.target);
    // SQLite reads the file only on the first statement: make a file that is no database (or
    // one locked by another program) fail here, at the open.
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        // The error is copied out before finish() and close() end the statement it belongs to.
        const DbError e = error(probe.lastError(), spec.target);
        probe.finish();
        db.close();
        // Only the message is replaced, by one that names the file; the kind and the driver's own
        // errors are kept.
        if (e.kind() == DbErrorKind::NotADatabase)
            throw DbError(e.kind(), QStringLiteral("'%1' is not a database file").arg(spec.target),
                          e.providerErrors());
        throw e;
    }
    // Ends the read, so that the probe leaves no lock on the file.
    probe.finish();
}

// Joins the tokens without adding separators, so they must carry their own spacing. Only
// identifiers are rewritten, into brackets. The work is done on a copy because both helpers change
// the list.
QString SqliteBackend::render(const sql::Tokens& tokens, Session&, const QString&) {
    sql::Tokens t = tokens;
    sql::dropDeleteStar(t);
    const int top = sql::takeTop(t);
    QString out;
    for (const sql::Token& tok : t)
        out += tok.kind == sql::Token::Ident ? quote(tok.text) : tok.text;
    // SQLite takes its row limit at the end of the statement. A negative number means that there
    // is none, while zero gives LIMIT 0 and so no rows.
    if (top >= 0) out += QLatin1String(" LIMIT ") + QString::number(top);
    return out;
}

QVariant SqliteBackend::toBound(const QVariant& value, int columnType) const {
    const QVariant v = coerceForColumn(value, columnType);
    // Nulls leave before the date test, so a null date-time is stored as null and not as text.
    if (v.isNull()) return v;
    // One fixed text form for date-times, so that text comparisons and sorting work.
    if (v.typeId() == QMetaType::QDateTime) return dateTimeText(v.toDateTime());
    return v;
}

// Undoes the text form that toBound() gives to date-times. Text that does not parse is returned as
// it stands, so an odd entry in a date column can still be read.
QVariant SqliteBackend::fromStored(const QVariant& raw, int columnType) const {
    if (columnType == adotype::kDate && raw.typeId() == QMetaType::QString) {
        const QDateTime d = parseDateTimeText(raw.toString());
        if (d.isValid()) return d;
    }
    return raw;
}

DbError SqliteBackend::error(const QSqlError& e, const QString& context) const {
    // Failures raised by Qt itself carry no database text, hence the second source.
    const QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    const QString code = e.nativeErrorCode();
    QList<ProviderError> providers{{code, text}};
    auto make = [&](DbErrorKind kind) { return DbError(kind, text, providers); };
    // SQLite reports a missing table or column under its general error code, so these two can be
    // told apart only by the message.
    if (text.startsWith(QLatin1String("no such table"))) return make(DbErrorKind::TableNotFound);
    if (text.startsWith(QLatin1String("no such column"))) return make(DbErrorKind::ColumnNotFound);
    // The codes are compared exactly; the word in the message catches locks that arrive under
    // another number, such as an extended code.
    if (code == QLatin1String("5") || code == QLatin1String("6") ||
        text.contains(QLatin1String("locked")))
        return make(DbErrorKind::Locked);
    if (code == QLatin1String("26")) return make(DbErrorKind::NotADatabase);
    if (code == QLatin1String("14"))
        return DbError(DbErrorKind::CannotOpen,
                       QStringLiteral("Cannot open '%1': %2").arg(context, text), providers);
    return make(DbErrorKind::General);
}

// The underscore is a wildcard in LIKE. Unescaped, the filter for SQLite's internal tables would
// also hide a user's table named sqlitedata. Views are listed along with tables.
QStringList SqliteBackend::tables(Session& session) {
    QSqlQuery q = session.run(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') "
                       "AND name NOT LIKE 'sqlite!_%' ESCAPE '!' ORDER BY name COLLATE NOCASE"),
        {}, true);
    QStringList out;
    while (q.next()) out.append(q.value(0).toString());
    return out;
}

QList<ColumnInfo> SqliteBackend::columns(Session& session, const QString& table) {
    QSqlQuery q = session.run(QLatin1String("PRAGMA table_info(") + quote(table) + QLatin1Char(')'),
                              {}, true);
    QList<ColumnInfo> out;
    while (q.next()) {
        ColumnInfo c;
        c.name = q.value(1).toString();
        c.declaredType = q.value(2).toString();
        const TypeAndSize ts = typeFromDeclared(c.declaredType);
        c.type = ts.type;
        c.definedSize = ts.size;
        c.nullable = q.value(3).toInt() == 0;
        // This field holds the column's place in the key, counted from 1, so each part of a
        // composite key is marked.
        c.primaryKey = q.value(5).toInt() > 0;
        // SQLite numbers rows by itself only through a key declared exactly INTEGER; one declared
        // INT or BIGINT gets no numbers.
        c.autoIncrement =
            c.primaryKey && c.declaredType.trimmed().toUpper() == QLatin1String("INTEGER");
        out.append(c);
    }
    return out;
}

// SQLite keeps the declared type as written, so VARCHAR(50) comes back from columns() with its
// type and size, although SQLite does not enforce the length.
QString SqliteBackend::columnTypeSql(const ColumnDef& c) const {
    // AUTOINCREMENT is accepted only in this exact form, so the requested type and nullability are
    // ignored.
    if (c.autoIncrement) return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    QString t;
    switch (c.type) {
        case adotype::kVarWChar:
            t = c.size > 0 ? QStringLiteral("VARCHAR(%1)").arg(c.size) : QStringLiteral("TEXT");
            break;
        case adotype::kLongVarWChar:
            t = QStringLiteral("TEXT");
            break;
        case adotype::kSmallInt:
            t = QStringLiteral("SMALLINT");
            break;
        case adotype::kInteger:
            t = QStringLiteral("INTEGER");
            break;
        case adotype::kBigInt:
            t = QStringLiteral("BIGINT");
            break;
        case adotype::kBoolean:
            t = QStringLiteral("BOOLEAN");
            break;
        case adotype::kDate:
            t = QStringLiteral("DATETIME");
            break;
        case adotype::kDouble:
            t = QStringLiteral("DOUBLE");
            break;
        case adotype::kBinary:
            t = QStringLiteral("BLOB");
            break;
        default:
            throw DbError(DbErrorKind::Unsupported,
                          QStringLiteral("Unknown column type %1").arg(c.type));
    }
    if (!c.nullable) t += QLatin1String(" NOT NULL");
    return t;
}

// The locator comes first and the columns follow in the order given, which is how
// UpdatableSource::fetch() reads them. With no columns only locators are selected. The filter and
// order go in as they are: column A with filter "A = ?" and limit 20 gives SELECT rowid AS
// vpub_locator, [A] FROM [T] WHERE A = ? LIMIT 20.
QString SqliteBackend::pageSql(const PageQuery& page, const RowLocator& locator) const {
    QString s = QLatin1String("SELECT ") + locator.expression + QLatin1String(" AS vpub_locator");
    for (const QString& c : page.columns) s += QLatin1String(", ") + quote(c);
    s += QLatin1String(" FROM ") + quote(page.table);
    if (!page.where.isEmpty()) s += QLatin1String(" WHERE ") + page.where;
    if (!page.orderBy.isEmpty()) s += QLatin1String(" ORDER BY ") + page.orderBy;
    if (page.limit > 0) s += QLatin1String(" LIMIT ") + QString::number(page.limit);
    return s;
}

QString SqliteBackend::insertSql(const QString& table, const QStringList& columns,
                                 const RowLocator&) const {
    // An empty column list in parentheses is not valid SQL.
    if (columns.isEmpty())
        return QLatin1String("INSERT INTO ") + quote(table) + QLatin1String(" DEFAULT VALUES");
    QStringList names, marks;
    for (const QString& c : columns) {
        names.append(quote(c));
        marks.append(QStringLiteral("?"));
    }
    return QLatin1String("INSERT INTO ") + quote(table) + QLatin1String(" (") +
           names.join(QLatin1String(", ")) + QLatin1String(") VALUES (") +
           marks.join(QLatin1String(", ")) + QLatin1Char(')');
}

// The caller binds the new values in column order and the locator last. At least one column is
// needed, since SET cannot be empty.
QString SqliteBackend::updateSql(const QString& table, const QStringList& columns,
                                 const RowLocator& locator) const {
    QStringList sets;
    for (const QString& c : columns) sets.append(quote(c) + QLatin1String(" = ?"));
    return QLatin1String("UPDATE ") + quote(table) + QLatin1String(" SET ") +
           sets.join(QLatin1String(", ")) + QLatin1String(" WHERE ") + locator.expression +
           QLatin1String(" = ") + locator.paramSql;
}

}  // namespace

std::unique_ptr<Backend> makeSqliteBackend() {
    return std::make_unique<SqliteBackend>();
}

}  // namespace vpub::detail
