// ODBC: the server database of a server data set. The dialect is found at the open:
// PostgreSQL (the test server) or SQL Server (the sites); a server that is neither gets plain
// SQL-92 and fails loudly where that is not enough.
#include <QRegularExpression>
#include <QSqlDatabase>
#include <limits>

#include "database/backend.h"
#include "database/connection_string.h"
#include "database/odbc_driver.h"
#include "database/session.h"

namespace vpub::detail {

namespace {

// Other is also the value before the probe in open() has run. Where the code only asks for
// SqlServer, Other shares the PostgreSQL form, such as double-quoted names and LIMIT.
enum class Dialect { PostgreSql, SqlServer, Other };

bool hasKey(const QString& connectionString, const char* key) {
    // The key has to stand at the start or after a ";", so "PWD" is not found in "OLDPWD=x". It
    // goes into the pattern unescaped and must hold no special characters.
    const QRegularExpression re(QStringLiteral("(^|;)\\s*%1\\s*=").arg(QLatin1String(key)),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(connectionString).hasMatch();
}

// ODBC values holding ";" or braces are written in braces, a "}" doubled.
QString odbcValue(const QString& value) {
    QString v = value;
    v.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + v + QLatin1Char('}');
}

// The connection string with the user and password added when it names none of its own.
QString fullConnectionString(const ConnectionSpec& spec) {
    // Closing semicolons are cut so that the entries added below are joined by exactly one.
    QString s = spec.target.trimmed();
    while (s.endsWith(QLatin1Char(';'))) s.chop(1);
    // A target without "=" is taken as a data source name: "sales" with the user "a" becomes
    // "DSN=sales;UID={a}".
    const bool isDsnOnly = !s.contains(QLatin1Char('='));
    if (isDsnOnly) s = QLatin1String("DSN=") + s;
    // An entry in the target wins over the spec. User and password are judged separately, so the
    // target may supply one and the spec the other.
    if (!spec.user.isEmpty() && !hasKey(s, "UID") && !hasKey(s, "USER"))
        s += QLatin1String(";UID=") + odbcValue(spec.user);
    if (!spec.password.isEmpty() && !hasKey(s, "PWD") && !hasKey(s, "PASSWORD"))
        s += QLatin1String(";PWD=") + odbcValue(spec.password);
    return fnWithoutDriverLogs(s) + QLatin1Char(';');
}

// VPUB_ODBC_CLIENT=qt goes through Qt's own ODBC driver instead of the project's client on the
// ODBC C API: slower (it describes the columns at every execution and fetches text as
// UTF-16), kept for comparison and as a way round a driver that the client does not suit.
bool usesQtClient() {
    // An unset variable reads as an empty string, which selects the project's client.
    return qEnvironmentVariable("VPUB_ODBC_CLIENT")
               .compare(QLatin1String("qt"), Qt::CaseInsensitive) == 0;
}

// The driver's text without the driver manager's trailer.
QString cleanText(const QSqlError& e) {
    // The general text is only the fallback for a driver that reported none of its own. The first
    // line is trimmed before the test for ";", so a blank after it does not hide it: "syntax
    // error; " gives "syntax error".
    QString t = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    t = t.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (t.endsWith(QLatin1Char(';'))) t.chop(1);
    return t;
}

// Writes SQL in the dialect of one server and translates its values and errors. open() sets
// dialect_ and the other methods read it, so open() has to come first. locator() describes how a
// row is found again, and pageSql(), insertSql() and updateSql() build their text around such a
// description.
class OdbcBackend final : public Backend {
public:
    void open(const ConnectionSpec& spec, const QString& qtName) override;
    QString quote(const QString& name) const override;
    QString render(const sql::Tokens& tokens, Session& session, const QString& table) override;
    QVariant toBound(const QVariant& value, int columnType) const override;
    QVariant fromStored(const QVariant& raw, int columnType) const override;
    DbError error(const QSqlError& e, const QString& context) const override;

    QStringList tables(Session& session) override;
    QList<ColumnInfo> columns(Session& session, const QString& table) override;
    QString columnTypeSql(const ColumnDef& c) const override;
    QString addColumnSql(const QString& table, const ColumnDef& c) const override {
        // SQL Server takes ADD without the word COLUMN, while its DROP below needs it.
        const QString add = dialect_ == Dialect::SqlServer ? QStringLiteral(" ADD ")
                                                           : QStringLiteral(" ADD COLUMN ");
        return QLatin1String("ALTER TABLE ") + quote(table) + add + quote(c.name) +
               QLatin1Char(' ') + columnTypeSql(c);
    }
    QString renameColumnSql(const QString& table, const QString& from,
                            const QString& to) const override;
    QString dropColumnSql(const QString& table, const QString& column) const override {
        return QLatin1String("ALTER TABLE ") + quote(table) + QLatin1String(" DROP COLUMN ") +
               quote(column);
    }
    // PostgreSQL accepts a CREATE TABLE with no columns; SQL Server wants at least one.
    bool canCreateEmptyTable() const override { return dialect_ == Dialect::PostgreSql; }

    RowLocator locator(Session& session, const QString& table) override;
    QString pageSql(const PageQuery& page, const RowLocator& locator) const override;
    QString insertSql(const QString& table, const QStringList& columns,
                      const RowLocator& locator) const override;
    QVariant insertedLocator(QSqlQuery& query) const override {
        // The counterpart of insertSql(): its OUTPUT or RETURNING clause makes the INSERT yield a
        // row whose first column is the new locator. Without such a row the result is an invalid
        // QVariant. The call moves the query forward, so it works once for an execution.
        return query.isSelect() && query.next() ? query.value(0) : QVariant();
    }
    QString updateSql(const QString& table, const QStringList& columns,
                      const RowLocator& locator) const override;
    QString countSql(const QString& renderedSelect) const override {
        // The select is nested whole, so its own DISTINCT, grouping or row limit still counts. It
        // must not end in ";", and SQL Server insists on the alias.
        return QLatin1String("SELECT COUNT(*) FROM (") + renderedSelect +
               QLatin1String(") AS vpub_count");
    }

private:
    // This is an SQL call that the server evaluates, so it is joined into the catalogue queries
    // and cannot be bound as a value. It keeps tables of the same name in other schemas out of the
    // results.
    QString currentSchema() const {
        return dialect_ == Dialect::SqlServer ? QStringLiteral("SCHEMA_NAME()")
                                              : QStringLiteral("current_schema()");
    }
    QStringList primaryKey(Session& session, const QString& table);
    QString resolve(const sql::Token& tok, const QStringList& tables, Session& session);

    Dialect dialect_ = Dialect::Other;
};

void OdbcBackend::open(const ConnectionSpec& spec, const QString& qtName) {
    QSqlDatabase db;
    if (usesQtClient()) {
        // Asking first gives a clear error, since addDatabase() only warns about a missing driver
        // and returns a connection that cannot open.
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
            throw DbError(DbErrorKind::CannotOpen,
                          QStringLiteral("The ODBC driver of Qt SQL is not installed"));
        db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), qtName);
    } else {
        db = QSqlDatabase::addDatabase(new OdbcDriver, qtName);  // owned by Qt's registry
    }
    db.setDatabaseName(fullConnectionString(spec));
    if (!db.open()) {
        const QSqlError e = db.lastError();
        // The description is the shortened text; the provider entry keeps the driver's full
        // message with its native code.
        throw DbError(DbErrorKind::CannotOpen, cleanText(e),
                      {{e.nativeErrorCode(), e.databaseText().trimmed()}});
    }
    // The server is identified by what it answers. SQL Server has no version() function, so the
    // first probe fails there and the second one runs. When neither succeeds, dialect_ keeps its
    // initial Other.
    QSqlQuery probe(db);
    if (probe.exec(QStringLiteral("SELECT version()")) && probe.next() &&
        probe.value(0).toString().contains(QLatin1String("PostgreSQL"))) {
        dialect_ = Dialect::PostgreSql;
    } else if (probe.exec(QStringLiteral("SELECT @@VERSION")) && probe.next()) {
        dialect_ = Dialect::SqlServer;
    }
    // Ends the probe's result set before the connection serves other statements.
    probe.finish();
}

QString OdbcBackend::quote(const QString& name) const {
    QString n = name;
    // Only the closing delimiter needs doubling: a]b becomes [a]]b] here, and a"b becomes "a""b"
    // in the other dialects.
    if (dialect_ == Dialect::SqlServer) {
        n.replace(QLatin1Char(']'), QLatin1String("]]"));
        return QLatin1Char('[') + n + QLatin1Char(']');
    }
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// A bracketed name spelled as the server stores it: PostgreSQL compares quoted names exactly,
// the callers' names match without regard to case.
QString OdbcBackend::resolve(const sql::Token& tok, const QStringList& tables, Session& session) {
    // Tables are tried before columns, so a name that is both gets the table's spelling. Columns
    // are searched only in the tables the statement refers to, and the first match wins: [NAME]
    // becomes "name" if the server stores it so. A name found nowhere, such as an alias, stays as
    // the caller wrote it.
    if (const auto t = session.findTable(tok.text)) return *t;
    for (const QString& table : tables)
        for (const ColumnInfo& c : session.columns(table))
            if (c.name.compare(tok.text, Qt::CaseInsensitive) == 0) return c.name;
    return tok.text;
}

// Works in two passes, because a column can stand before the table it belongs to, as in SELECT [a]
// FROM [t]: the first pass gathers the tables, the second writes the text. A table passed by the
// caller is searched first.
QString OdbcBackend::render(const sql::Tokens& tokens, Session& session, const QString& table) {
    sql::Tokens t = tokens;
    sql::dropDeleteStar(t);
    // SQL Server understands TOP, so there it stays among the tokens, and -1 means that no LIMIT
    // is added at the end.
    const int top = dialect_ == Dialect::SqlServer ? -1 : sql::takeTop(t);
    QStringList referenced;
    if (!table.isEmpty()) referenced.append(table);
    for (qsizetype i = 0; i < t.size(); ++i) {
        const qsizetype prev = i >= 2 ? i - 2 : -1;  // "FROM" + blank + name
        const bool afterTableWord =
            prev >= 0 && (t[prev].isWord("FROM") || t[prev].isWord("UPDATE") ||
                          t[prev].isWord("INTO") || t[prev].isWord("JOIN"));
        // A bracketed name is looked up wherever it stands, a bare word only after one of the
        // table words, so a bare column that shares a table's name is not taken for the table.
        if (t[i].kind == sql::Token::Ident || (afterTableWord && t[i].kind == sql::Token::Word))
            if (const auto name = session.findTable(t[i].text)) referenced.append(*name);
    }
    QString out;
    for (const sql::Token& tok : t) {
        // Only bracketed names are resolved and quoted. A bare word keeps its spelling and follows
        // the server's own case rules.
        if (tok.kind == sql::Token::Ident)
            out += quote(resolve(tok, referenced, session));
        else if (dialect_ == Dialect::PostgreSql && tok.isWord("LIKE"))
            out += QStringLiteral("ILIKE");  // LIKE ignores letter case in the other dialects
        else
            out += tok.text;
    }
    // LIMIT has to follow the whole statement, including any ORDER BY, whereas TOP stood near its
    // start.
    if (top >= 0) out += QLatin1String(" LIMIT ") + QString::number(top);
    return out;
}

QVariant OdbcBackend::toBound(const QVariant& value, int columnType) const {
    // Coercion comes first, because the tests below go by the type it yields.
    QVariant v = coerceForColumn(value, columnType);
    if (v.typeId() == QMetaType::QDateTime && !v.isNull()) {
        QDateTime d = v.toDateTime();
        // Rebuilding the time from hour, minute and second drops the milliseconds: 10:20:30.456
        // becomes 10:20:30. fromStored() does the same, so fractions cannot make a written value
        // differ from the one read back.
        d.setTime(QTime(d.time().hour(), d.time().minute(), d.time().second()));
        return d;
    }
    // Whole numbers go as 32-bit where they fit; a larger one keeps its 64 bits rather than
    // being cut to a different number.
    if (v.typeId() == QMetaType::LongLong && !v.isNull() && columnType != adotype::kBigInt &&
        v.toLongLong() >= std::numeric_limits<int>::min() &&
        v.toLongLong() <= std::numeric_limits<int>::max())
        return v.toInt();
    return v;
}

QVariant OdbcBackend::fromStored(const QVariant& raw, int columnType) const {
    if (raw.typeId() == QMetaType::QDateTime) {
        QDateTime d = raw.toDateTime();
        d.setTime(QTime(d.time().hour(), d.time().minute(), d.time().second()));
        return d;
    }
    // A driver may deliver a date column as text. Text that cannot be parsed is returned
    // unchanged, so the stored content is not lost.
    if (columnType == adotype::kDate && raw.typeId() == QMetaType::QString) {
        const QDateTime d = parseDateTimeText(raw.toString());
        if (d.isValid()) return d;
    }
    return raw;
}

DbError OdbcBackend::error(const QSqlError& e, const QString&) const {
    // The kind is found from the wording of the message, with phrases of PostgreSQL and SQL Server
    // side by side. The first match wins, so the order of the tests matters: "Invalid object name
    // 't'" gives TableNotFound at once. A text that matches nothing, as a translated message may,
    // stays General.
    const QString text = cleanText(e);
    QList<ProviderError> providers{{e.nativeErrorCode(), text}};
    auto has = [&](const char* s) { return text.contains(QLatin1String(s), Qt::CaseInsensitive); };
    DbErrorKind kind = DbErrorKind::General;
    if ((has("relation") && has("does not exist")) || has("Invalid object name"))
        kind = DbErrorKind::TableNotFound;
    else if ((has("column") && has("does not exist")) || has("Invalid column name"))
        kind = DbErrorKind::ColumnNotFound;
    else if (has("value too long") || has("would be truncated"))
        kind = DbErrorKind::ValueTooLong;
    else if (has("lock") || has("deadlock"))
        kind = DbErrorKind::Locked;
    else if (has("invalid input syntax") || has("conversion failed"))
        kind = DbErrorKind::TypeMismatch;
    return DbError(kind, text, providers);
}

QStringList OdbcBackend::tables(Session& session) {
    QStringList out;
    if (dialect_ == Dialect::Other) {
        // With no known catalogue to query, the list comes from the Qt driver.
        out = session.database().tables();
        return out;
    }
    // This catalogue view lists views along with base tables, so both are returned.
    QSqlQuery q = session.run(
        QLatin1String("SELECT table_name FROM information_schema.tables WHERE table_schema = ") +
            currentSchema() + QLatin1String(" ORDER BY table_name"),
        {}, true);
    while (q.next()) out.append(q.value(0).toString());
    return out;
}

QStringList OdbcBackend::primaryKey(Session& session, const QString& table) {
    QStringList out;
    if (dialect_ == Dialect::Other) return out;
    // The join compares the table name too, because PostgreSQL lets two tables of a schema use the
    // same constraint name. The result follows the order within the key, which can differ from the
    // order in the table.
    QSqlQuery q = session.run(
        QLatin1String(
            "SELECT k.column_name FROM information_schema.table_constraints t "
            "JOIN information_schema.key_column_usage k ON k.constraint_name = t.constraint_name "
            "AND k.table_schema = t.table_schema AND k.table_name = t.table_name "
            "WHERE t.constraint_type = 'PRIMARY KEY' AND t.table_name = ? AND t.table_schema = ") +
            currentSchema() + QLatin1String(" ORDER BY k.ordinal_position"),
        {table}, true);
    while (q.next()) out.append(q.value(0).toString());
    return out;
}

QList<ColumnInfo> OdbcBackend::columns(Session& session, const QString& table) {
    if (dialect_ == Dialect::Other)
        throw DbError(DbErrorKind::Unsupported,
                      QStringLiteral("This server's catalogue cannot be read"));
    // PostgreSQL numbers rows through identity columns or through a default that calls nextval, as
    // serial columns have; both count. Either dialect's expression yields 1 for such a column,
    // which is what the loop below tests.
    const QString identity = dialect_ == Dialect::PostgreSql
                                 ? QStringLiteral(
                                       "CASE WHEN is_identity = 'YES' OR column_default LIKE "
                                       "'nextval%' THEN 1 ELSE 0 END")
                                 : QStringLiteral(
                                       "COLUMNPROPERTY(OBJECT_ID(table_schema + '.' + table_name), "
                                       "column_name, 'IsIdentity')");
    QSqlQuery q = session.run(
        QLatin1String("SELECT column_name, data_type, character_maximum_length, is_nullable, ") +
            identity +
            QLatin1String(
                " FROM information_schema.columns WHERE table_name = ? AND table_schema = ") +
            currentSchema() + QLatin1String(" ORDER BY ordinal_position"),
        {table}, true);
    QList<ColumnInfo> out;
    while (q.next()) {
        ColumnInfo c;
        c.name = q.value(0).toString();
        // The length is NULL for types without one, and SQL Server reports -1 for its MAX types,
        // so only a positive length is written out: "varchar" with 50 becomes "varchar(50)", the
        // form from which type and size are then read.
        const int length = q.isNull(2) ? 0 : q.value(2).toInt();
        c.declaredType =
            q.value(1).toString() + (length > 0 ? QStringLiteral("(%1)").arg(length) : QString());
        const TypeAndSize ts = typeFromDeclared(c.declaredType);
        c.type = ts.type;
        c.definedSize = ts.size;
        c.nullable = q.value(3).toString().compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
        c.autoIncrement = q.value(4).toInt() == 1;
        out.append(c);
    }
    // The first result is closed before primaryKey() sends its own query, since an ODBC connection
    // may allow only one open result at a time.
    q.finish();
    const QStringList keys = primaryKey(session, table);
    // Every column of a compound key is marked, and locator() relies on that to tell it from a
    // single-column key.
    for (ColumnInfo& c : out) c.primaryKey = keys.contains(c.name);
    return out;
}

QString OdbcBackend::columnTypeSql(const ColumnDef& c) const {
    const bool ss = dialect_ == Dialect::SqlServer;
    // An auto-number column ignores the given type, size and nullability. The text already
    // declares the primary key, so a table can have only one such column and no separate key
    // clause beside it.
    if (c.autoIncrement)
        return ss ? QStringLiteral("INT IDENTITY(1,1) PRIMARY KEY")
                  : QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    QString t;
    switch (c.type) {
        case adotype::kVarWChar:
            // A size of 50 gives NVARCHAR(50) or VARCHAR(50); zero or less means text without a
            // set limit.
            t = c.size > 0 ? QStringLiteral("%1(%2)")
                                 .arg(ss ? QLatin1String("NVARCHAR") : QLatin1String("VARCHAR"))
                                 .arg(c.size)
                           : (ss ? QStringLiteral("NVARCHAR(MAX)") : QStringLiteral("TEXT"));
            break;
        case adotype::kLongVarWChar:
            t = ss ? QStringLiteral("NVARCHAR(MAX)") : QStringLiteral("TEXT");
            break;
        case adotype::kSmallInt:
        case adotype::kBoolean:
            t = QStringLiteral("SMALLINT");
            break;  // Booleans hold -1 and 0
        case adotype::kInteger:
            t = QStringLiteral("INTEGER");
            break;
        case adotype::kBigInt:
            t = QStringLiteral("BIGINT");
            break;
        case adotype::kDate:
            t = ss ? QStringLiteral("DATETIME") : QStringLiteral("TIMESTAMP");
            break;
        case adotype::kDouble:
            t = ss ? QStringLiteral("FLOAT") : QStringLiteral("DOUBLE PRECISION");
            break;
        case adotype::kBinary:
            t = ss ? QStringLiteral("VARBINARY(MAX)") : QStringLiteral("BYTEA");
            break;
        default:
            // An unknown type stops here, before a statement with a wrong column type can reach
            // the server.
            throw DbError(DbErrorKind::Unsupported,
                          QStringLiteral("Unknown column type %1").arg(c.type));
    }
    if (!c.nullable) t += QLatin1String(" NOT NULL");
    return t;
}

QString OdbcBackend::renameColumnSql(const QString& table, const QString& from,
                                     const QString& to) const {
    // SQL Server renames columns through a stored procedure, not through ALTER TABLE.
    if (dialect_ == Dialect::SqlServer)
        throw DbError(DbErrorKind::Unsupported,
                      QStringLiteral("Columns of this server cannot be renamed here"));
    return QLatin1String("ALTER TABLE ") + quote(table) + QLatin1String(" RENAME COLUMN ") +
           quote(from) + QLatin1String(" TO ") + quote(to);
}

RowLocator OdbcBackend::locator(Session& session, const QString& table) {
    QStringList keys;
    for (const ColumnInfo& c : session.columns(table))
        if (c.primaryKey) keys.append(c.name);
    // PostgreSQL gives every written row version a new xmin.
    const QString version =
        dialect_ == Dialect::PostgreSql ? QStringLiteral("CAST(xmin AS text)") : QString();
    // A locator is one expression compared with one parameter, so a key of two columns does not
    // qualify and is treated like no key.
    if (keys.size() == 1) return {quote(keys.first()), QStringLiteral("?"), true, false, version};
    // Without a one-column key PostgreSQL still finds a row by its physical address, which
    // moves when the row is updated.
    if (dialect_ == Dialect::PostgreSql)
        return {QStringLiteral("ctid"), QStringLiteral("CAST(? AS tid)"), false, true, version};
    // Reached when there is no one-column key and the server is not PostgreSQL. insertSql() takes
    // the empty expression as a sign to return nothing, but pageSql() and updateSql() write it
    // into their text as it is, so callers must check for it before using those two.
    return {};
}

QString OdbcBackend::pageSql(const PageQuery& page, const RowLocator& locator) const {
    // The result columns have a fixed order: the locator, the version if it is asked for and
    // exists, then the page's columns. The first of these is therefore at index 2 with a version
    // and at index 1 without.
    QString s = QStringLiteral("SELECT ");
    // The row limit stands right after SELECT here and at the very end in the other dialects. Zero
    // or less means no limit.
    if (page.limit > 0 && dialect_ == Dialect::SqlServer)
        s += QStringLiteral("TOP %1 ").arg(page.limit);
    s += locator.expression + QLatin1String(" AS vpub_locator");
    if (page.withVersion && !locator.version.isEmpty())
        s += QLatin1String(", ") + locator.version + QLatin1String(" AS vpub_version");
    for (const QString& c : page.columns) s += QLatin1String(", ") + quote(c);
    s += QLatin1String(" FROM ") + quote(page.table);
    // The condition and the sort order are inserted as given, so they must already be in this
    // server's dialect.
    if (!page.where.isEmpty()) s += QLatin1String(" WHERE ") + page.where;
    if (!page.orderBy.isEmpty()) s += QLatin1String(" ORDER BY ") + page.orderBy;
    if (page.limit > 0 && dialect_ != Dialect::SqlServer)
        s += QLatin1String(" LIMIT ") + QString::number(page.limit);
    return s;
}

QString OdbcBackend::insertSql(const QString& table, const QStringList& columns,
                               const RowLocator& locator) const {
    QStringList names, marks;
    for (const QString& c : columns) {
        names.append(quote(c));
        marks.append(QStringLiteral("?"));
    }
    const QString into = QLatin1String("INSERT INTO ") + quote(table);
    // SQL Server wants its clause before VALUES and PostgreSQL at the end, hence two strings, of
    // which at most one is filled. The prefix INSERTED. works because the locator on SQL Server is
    // a plain quoted column: INSERTED.[id].
    QString output, returning;
    if (!locator.expression.isEmpty()) {
        if (dialect_ == Dialect::SqlServer)
            output = QLatin1String(" OUTPUT INSERTED.") + locator.expression;
        else if (dialect_ == Dialect::PostgreSql)
            returning = QLatin1String(" RETURNING ") + locator.expression;
    }
    // An empty column list in parentheses is not valid SQL, so a row of defaults needs its own
    // form.
    if (columns.isEmpty()) return into + output + QLatin1String(" DEFAULT VALUES") + returning;
    return into + QLatin1String(" (") + names.join(QLatin1String(", ")) + QLatin1Char(')') +
           output + QLatin1String(" VALUES (") + marks.join(QLatin1String(", ")) +
           QLatin1Char(')') + returning;
}

QString OdbcBackend::updateSql(const QString& table, const QStringList& columns,
                               const RowLocator& locator) const {
    QStringList sets;
    // The values are bound in the order of the columns, with the locator last: UPDATE "t" SET "a"
    // = ?, "b" = ? WHERE "id" = ?. An empty column list would leave SET without content, so at
    // least one column is required.
    for (const QString& c : columns) sets.append(quote(c) + QLatin1String(" = ?"));
    QString s = QLatin1String("UPDATE ") + quote(table) + QLatin1String(" SET ") +
                sets.join(QLatin1String(", ")) + QLatin1String(" WHERE ") + locator.expression +
                QLatin1String(" = ") + locator.paramSql;
    // The old address no longer finds the row after this update, so the statement returns the new
    // one for the caller to keep.
    if (locator.changesOnUpdate) s += QLatin1String(" RETURNING ") + locator.expression;
    return s;
}

}  // namespace

std::unique_ptr<Backend> makeOdbcBackend() {
    // Each connection needs its own object, because the dialect found at the open is stored in it.
    return std::make_unique<OdbcBackend>();
}

}  // namespace vpub::detail
