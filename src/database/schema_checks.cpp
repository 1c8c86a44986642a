/*
 * Checks that tables and fields exist in the application's logical databases, and adds, renames,
 * copies or resizes columns where asked. The work runs inside withCatalog, which attaches the
 * connection for a logical name, runs the caller's code and then releases it according to the
 * state found beforehand, so a connection that was already open stays open. Database failures are
 * mostly logged, shown or swallowed here, and callers learn the outcome from the return value.
 * Resizing is built from the other operations: rename the old column, add a new one, copy the
 * values, drop the old one.
 */
#include "database/schema_checks.h"

#include "database/database_type.h"
#include "database/identifiers.h"
#include "database/record_set.h"
#include "database/table_access.h"
#include "platform/message_service.h"
#include "reporting/reporter.h"
#include "reporting/services.h"

namespace vpub {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

void log(const Services& s, const QString& procedure, const DbError& e, const QString& detail) {
    // Without a reporter the failure is dropped silently.
    if (s.reporter)
        s.reporter->subWriteErrorLog(procedure, ErrorInfo{e.number(), e.description()}, detail);
}

// The table's name on the attached connection (forced to the server's name on the server).
QString tableOn(const CatalogAttachment& a, const QString& logicalName, const QString& table) {
    // The attachment's flag decides, not the data set's type: the desktop database is local even
    // in a server data set, and its tables keep their plain names.
    return a.server ? fnServerTableName(QString(), logicalName, table, true) : table;
}

// Attaches, runs, releases; the attachment's connection may be null.
template <typename F>
auto withCatalog(DataSetConnections& c, const QString& logicalName, const Services& s, F&& body) {
    // The guard is built only after attaching has succeeded, and it releases on return as well as
    // on an exception from the body. Calls may nest: if the outer one opened the archive, the
    // inner one finds a nonzero state and leaves it open for the outer one to close.
    const CatalogAttachment a = subAttachCatalog(c, logicalName, c.DatabaseType, s);
    struct Release {
        DataSetConnections& c;
        const QString& name;
        int state;
        ~Release() {
            // A destructor is noexcept by default, so a DbError leaving it would end the program,
            // even during a normal return.
            try {
                subReleaseCatalog(c, c.DatabaseType, name, state);
            } catch (const DbError&) {
            }
        }
    } release{c, logicalName, a.stateBefore};
    return body(a);
}

// Type names are compared without regard to case, and an unknown one becomes long text. Only
// STRING uses the size: "String" with 50 gives a text column of 50, with 0 or less one of 255,
// while "Long" with 50 gives an integer with size 0.
ColumnDef columnFor(const QString& name, const QString& typeName, int size) {
    ColumnDef d{name, adotype::kLongVarWChar, 0};
    const QString t = typeName.toUpper();
    if (t == QLatin1String("STRING")) {
        d.type = adotype::kVarWChar;
        d.size = size > 0 ? size : 255;
    } else if (t == QLatin1String("LONG") || t == QLatin1String("INTEGER")) {
        d.type = adotype::kInteger;
    } else if (t == QLatin1String("BOOLEAN")) {
        d.type = adotype::kBoolean;
    } else if (t == QLatin1String("DATE")) {
        d.type = adotype::kDate;
    }
    return d;
}

// A general error is taken as a failed attempt to add the field; it is shown with the details
// needed to add it by hand and is not logged. Other errors are shown as a failed check and also
// logged. The message service is used without a test, so it must be set.
void reportFieldFailure(const Services& s, const DbError& e, const QString& table,
                        const QString& column, const QString& typeName, int size) {
    if (e.number() == dberr::kGeneral) {
        s.messages->show(
            QString(),
            QStringLiteral("An attempt to add Field ") + column + kCrLf +
                QStringLiteral("to table ") + table + kCrLf + QStringLiteral("of Type ") +
                typeName + kCrLf + QStringLiteral("Length ") + QString::number(size) + kCrLf +
                QStringLiteral(
                    "failed. As this could not be performed you may need to add it manually"),
            MsgIcon::Exclamation, MsgButtons::Ok);
        return;
    }
    s.messages->show(QString(),
                     QStringLiteral("Error checking if field ") + column +
                         QStringLiteral(" from Table ") + table + QStringLiteral(" Exists") +
                         kCrLf + e.description(),
                     MsgIcon::None, MsgButtons::Ok);
    log(s, QStringLiteral("fnDoesFieldExist"), e, QStringLiteral("Resuming next"));
}

// A failing step is reported and the next one still runs.
template <typename F>
void step(F&& f, const std::function<void(const DbError&)>& onFailure) {
    // Only DbError is held back here; other exceptions pass through and stop the remaining steps.
    // Whatever the failed step was to assign keeps its earlier value.
    try {
        f();
    } catch (const DbError& e) {
        onFailure(e);
    }
}

}  // namespace

// True means the caller may go on. A server data set has nothing to open here, so it returns true
// without touching VantixConnection, which may then be null. The connection object is made once
// and reused, and state 0 means it still has to be opened.
bool OpenVantix(DataSetConnections& c, const Services& s) {
    if (c.isServer()) return true;
    try {
        if (!c.VantixConnection)
            c.VantixConnection = DataSetConnections::sqliteConnection(c.paths.VantixDbPath);
        if (c.VantixConnection->state() == 0) c.VantixConnection->open();
        return true;
    } catch (const DbError& e) {
        s.messages->show(
            QStringLiteral("Plexora Error"),
            QStringLiteral("OpenVantix:") + e.description() + kCrLf + QString::number(e.number()),
            MsgIcon::Information, MsgButtons::Ok);
        return false;
    }
}

// The state is recorded before anything is opened, because subReleaseCatalog uses it to tell a
// connection opened here from one that was already in use. A null connection in the result means
// there is nothing to work on, and callers must test for it.
CatalogAttachment subAttachCatalog(DataSetConnections& c, const QString& logicalName,
                                   const QString& type, const Services& s) {
    CatalogAttachment a;
    a.server = isServerType(type);
    const QString n = logicalName.toUpper();
    // MAINDB is matched here, without regard to case, before the general name look-up is asked.
    const LogicalDb db =
        n == QLatin1String("MAINDB") ? LogicalDb::Main : logicalDatabase(logicalName);
    // A missing connection counts as state 0, the same as a closed one.
    auto attach = [&](Connection* conn) {
        a.connection = conn;
        a.stateBefore = conn ? conn->state() : 0;
    };
    // This must come before the server branch, otherwise a server data set would send desktop
    // tables to the server. The connection is attached in whatever state it is; it is not opened
    // here.
    if (db == LogicalDb::Desktop) {
        a.server = false;
        attach(c.DesktopConnection.get());
        return a;
    }
    // The remaining logical databases share one server connection, created on first use. Their
    // tables are told apart by the name that tableOn builds.
    if (a.server) {
        if (!c.ServerConnection) c.ServerConnection = c.serverConnection();
        attach(c.ServerConnection.get());
        if (a.stateBefore == 0) c.ServerConnection->open();
        return a;
    }
    switch (db) {
        case LogicalDb::Main:
            // The main connection is taken as it stands and is not opened here.
            attach(c.MainConnection.get());
            break;
        case LogicalDb::Archive:
            attach(c.ArchiveConnection.get());
            if (a.stateBefore == 0) c.subOpenArchiveDB();
            break;
        case LogicalDb::Scan:
            attach(c.ScanConnection.get());
            if (a.stateBefore == 0) c.subOpenScanDB();
            break;
        case LogicalDb::Log:
            attach(c.LogConnection.get());
            if (a.stateBefore == 0) c.subOpenLogDB();
            break;
        case LogicalDb::Vantix:
            // OpenVantix may create the connection, so the state is taken before the call and the
            // pointer after it. If opening fails, the user has been told and the attachment stays
            // without a connection.
            a.stateBefore = c.VantixConnection ? c.VantixConnection->state() : 0;
            if (OpenVantix(c, s)) a.connection = c.VantixConnection.get();
            break;
        default:
            break;  // the parts database and unknown names stay unattached
    }
    return a;
}

void subReleaseCatalog(DataSetConnections& c, const QString& type, const QString& logicalName,
                       int stateBefore) {
    // A nonzero earlier state means someone else opened the connection, so it is left alone. For
    // server types the shared connection stays open for later calls. Example: an archive found at
    // state 0 is closed again, one found at 1 is not.
    if (stateBefore != 0 || isServerType(type)) return;
    switch (logicalDatabase(logicalName)) {
        case LogicalDb::Archive:
            c.subCloseArchiveDB();
            break;
        case LogicalDb::Scan:
            c.subCloseScanDB();
            break;
        case LogicalDb::Log:
            c.subCloseLogDB();
            break;
        case LogicalDb::Vantix:
            c.subCloseVantixDB();
            break;
        default:
            break;
    }
}

// The result says whether the table was there before the call, so it is false even when create has
// just made it. False also covers a missing connection and a failed look-up, which the caller
// cannot tell apart.
bool DoesTableExist(DataSetConnections& c, const QString& logicalName, const QString& table,
                    bool create, const Services& s) {
    return withCatalog(c, logicalName, s, [&](const CatalogAttachment& a) {
        if (!a.connection) return false;  // nothing to look in: ends quietly
        try {
            const QString name = tableOn(a, logicalName, table);
            if (a.connection->findTable(name)) return true;
            if (create) a.connection->createTable(name, {});
        } catch (const DbError& e) {
            // An invalid-argument error gives the same false result but leaves no log entry.
            if (e.number() != dberr::kInvalidArgument)
                log(s, QStringLiteral("pxDBFunctions.DoesTableExist"), e,
                    QStringLiteral("Checking for table ") + table + QStringLiteral(" in ") +
                        logicalName);
        }
        return false;
    });
}

// Returns whether the field was there before the call, so a field added by this very call still
// gives false.
bool fnDoesFieldExist(DataSetConnections& c, const QString& logicalName, const QString& table,
                      const QString& column, const QString& typeName, int size, bool add, int,
                      const Services& s) {
    // This runs with its own attach and release, before the one below. When it is false, the
    // column look-up is skipped and adding a field means creating the table.
    const bool tableThere = DoesTableExist(c, logicalName, table, false, s);
    return withCatalog(c, logicalName, s, [&](const CatalogAttachment& a) {
        if (!a.connection) return false;
        const QString name = tableOn(a, logicalName, table);
        auto onFailure = [&](const DbError& e) {
            reportFieldFailure(s, e, table, column, typeName, size);
        };
        bool found = false;
        std::optional<ColumnInfo> existing;
        // A look-up that fails is reported and leaves existing empty, which counts as not found
        // from here on.
        step([&] { existing = tableThere ? a.connection->findColumn(name, column) : std::nullopt; },
             onFailure);
        found = existing.has_value();
        // The size is compared only when one was given, and changed only when add is set. A field
        // of 50 checked with size 80 and add is resized; with size 0 it is left as it is. The
        // outcome of resizing does not alter the result, which stays true.
        if (found && size > 0 && size != existing->definedSize && add)
            fnRedefineFieldSize(c, logicalName, table, column, size, s);
        if (!found && add) {
            // A missing table is made together with its column: SQLite has no empty tables.
            step(
                [&] {
                    if (tableThere)
                        a.connection->addColumn(name, columnFor(column, typeName, size));
                    else
                        a.connection->createTable(name, {columnFor(column, typeName, size)});
                },
                onFailure);
        }
        return found;
    });
}

// Neither the property nor the value is written anywhere; the column is looked up and the answer
// dropped, so the schema stays as it was.
void subSetFieldProperty(DataSetConnections& c, const QString& logicalName, const QString& table,
                         const QString& column, const QString& property, const QVariant&,
                         const Services& s) {
    withCatalog(c, logicalName, s, [&](const CatalogAttachment& a) {
        if (!a.connection) return;
        try {
            a.connection->findColumn(tableOn(a, logicalName, table), column);
        } catch (const DbError&) {
        }
        // "Jet OLEDB:Allow Zero Length": these databases always store empty text. Other
        // properties cannot be changed here; like every failure of this procedure, ignored.
        Q_UNUSED(property);
    });
}

namespace {

// Throws instead of reporting, so that each caller can choose: subRenameField swallows the error,
// fnRedefineFieldSize logs it. A missing connection is made an error too, since returning quietly
// would look like a successful rename.
void renameOnCatalog(DataSetConnections& c, const QString& logicalName, const QString& table,
                     const QString& column, const QString& newName, const Services& s) {
    withCatalog(c, logicalName, s, [&](const CatalogAttachment& a) {
        if (!a.connection)
            throw DbError(DbErrorKind::Closed, QStringLiteral("No connection for ") + logicalName);
        a.connection->renameColumn(tableOn(a, logicalName, table), column, newName);
    });
}

}  // namespace

void subRenameField(DataSetConnections& c, const QString& logicalName, const QString& table,
                    const QString& column, const QString& newName, const Services& s) {
    try {
        renameOnCatalog(c, logicalName, table, column, newName, s);
    } catch (const DbError&) {
        // The column keeps its name.
    }
}

namespace {

// The longest text of the column, read row by row (no dialect's length function needed).
int longestValue(Connection& db, const QString& table, const QString& column) {
    // The default open is a read-only stream, so a large table is not held in memory. A Null reads
    // as empty text and counts 0, as does a table without rows. Lengths are in UTF-16 units, as
    // QString counts them.
    RecordSet rs;
    rs.open(db, QStringLiteral("SELECT %1 FROM %2").arg(sqlIdent(column), sqlIdent(table)));
    int longest = 0;
    for (; !rs.eof(); rs.moveNext()) longest = std::max<int>(longest, rs.text(column).size());
    return longest;
}

}  // namespace

namespace {

// The rows the copy changed, or std::nullopt when it failed.
std::optional<int> copyValues(DataSetConnections& c, const QString& logicalName,
                              const QString& table, const QString& source, const QString& target,
                              const Services& s) {
    // Failure and "no rows" are kept apart on purpose of the callers: resizing a column of an
    // empty table changes 0 rows and is still a success, whereas std::nullopt stops it.
    DbTable t(c, table, logicalName, s);
    if (!t.ok()) return std::nullopt;
    try {
        const auto to = t.connection().findColumn(t.name(), target);
        if (!to) return std::nullopt;
        // Checked before the update so that a value too long stops the copy with no row changed.
        // With a target of 50 and a longest value of 63 nothing is written. Targets of long text
        // size skip the check, and with it the walk over all rows.
        if (isTextType(to->type) && to->definedSize < kLongTextSize &&
            longestValue(t.connection(), t.name(), source) > to->definedSize)
            return std::nullopt;  // the values would not fit: the copy fails, nothing is cut
        // There is no condition, so the target is overwritten in every row, with Null where the
        // source is Null.
        return t.connection().execute(QStringLiteral("UPDATE %1 SET %2 = %3")
                                          .arg(t.sqlName(), sqlIdent(target), sqlIdent(source)));
    } catch (const DbError&) {
        return std::nullopt;
    }
}

}  // namespace

bool fnCopyFieldValues(DataSetConnections& c, const QString& logicalName, const QString& table,
                       const QString& source, const QString& target, const Services& s) {
    // Unlike resizing, this needs at least one changed row: a failed copy and an empty table both
    // give false.
    return copyValues(c, logicalName, table, source, target, s).value_or(0) > 0;
}

// Resizes by replacing the column. For Title at size 80, Title becomes Title_Old, a new Title of
// 80 is added, the values are copied across and Title_Old is dropped. The order matters: the new
// column can take the name only after the rename, and the old one is the sole holder of the values
// until the copy is done.
bool fnRedefineFieldSize(DataSetConnections& c, const QString& logicalName, const QString& table,
                         const QString& column, int newSize, const Services& s) {
    const QString detail = QStringLiteral("Resizing ") + logicalName + QLatin1Char('-') + table +
                           QLatin1Char('-') + column;
    auto onFailure = [&](const DbError& e) {
        log(s, QStringLiteral("fnRedefineFieldSize"), e, detail);
    };
    if (isServerType(c.DatabaseType)) {
        // No exception is thrown; the error object is built only to give the log entry its number
        // and text.
        onFailure(DbError(DbErrorKind::Unsupported,
                          QStringLiteral("Columns of a server data set are not resized")));
        return false;
    }
    const QString old = column + QStringLiteral("_Old");
    // A failure here is logged and the next step is still tried; the copy further down decides
    // whether the old column may go.
    step([&] { renameOnCatalog(c, logicalName, table, column, old, s); }, onFailure);
    step(
        [&] {
            withCatalog(c, logicalName, s, [&](const CatalogAttachment& a) {
                if (!a.connection)
                    throw DbError(DbErrorKind::Closed,
                                  QStringLiteral("No connection for ") + logicalName);
                // The new column takes over whether Null is allowed. If the old column is not
                // found, Null is allowed. The table name is used as given, because server data
                // sets have already returned above.
                const auto was = a.connection->findColumn(table, old);
                ColumnDef d{column, adotype::kVarWChar, newSize};
                d.nullable = !was || was->nullable;
                a.connection->addColumn(table, d);
            });
        },
        onFailure);
    // Shrinking ends here when a value does not fit: for a new size of 20 and a longest value of
    // 35 the function returns false, and the values remain in the _Old column.
    if (!copyValues(c, logicalName, table, old, column, s)) {
        onFailure(DbError(
            DbErrorKind::ValueTooLong,
            QStringLiteral("The values were not copied; ") + old + QStringLiteral(" is kept")));
        return false;
    }
    // By now the values are in the new column, so a failed drop is only logged and the result is
    // still true; the _Old column then stays in the table.
    step(
        [&] {
            withCatalog(c, logicalName, s, [&](const CatalogAttachment& a) {
                if (a.connection) a.connection->dropColumn(table, old);
            });
        },
        onFailure);
    return true;
}

}  // namespace vpub
