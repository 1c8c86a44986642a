/*
 * Copies the user tables of an Access file into a new SQLite file and tells how complete the copy
 * is. importAccessFile reads the table definitions first and, unless it is a dry run, hands them
 * to writeTables, which fills a working file beside the target one table at a time and renames it
 * into place at the end. Each row passes through boundRow on its way to the new table. One
 * AccessImport gathers format, tables, counts and error, and reportAccessImport turns it into text
 * and an exit status.
 */
#include "siteimport/access_import.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "siteimport/access_values.h"
#include "siteimport/sqlite_target.h"

namespace vpub {

namespace {

bool isExactText(AccessType type) {
    return type == AccessType::Currency || type == AccessType::Decimal;
}

// The row as it is bound: Currency and Decimal values as SQLite numbers when those hold them
// exactly, else as the nearest double, counted.
QVariantList boundRow(const AccessTable& table, const QVariantList& values, qint64& inexact) {
    QVariantList out = values;
    for (qsizetype i = 0; i < out.size() && i < table.columns.size(); ++i) {
        // An invalid QVariant stands for a null and stays one; without this test it would become
        // the number 0 or count as inexact.
        if (!isExactText(table.columns[i].type) || !out[i].isValid()) continue;
        const QString text = out[i].toString();
        // "1995.5" is bound as the double 1995.5 and "12" as the integer 12.
        // "922337203685477.5807" has 19 significant digits, more than the 15 exactNumber accepts
        // for a fraction, so it is bound as the nearest double and counted.
        if (const auto number = exactNumber(text)) {
            out[i] = *number;
        } else {
            out[i] = text.toDouble();
            ++inexact;
        }
    }
    return out;
}

QList<SqliteTarget::Column> targetColumns(const AccessTable& table) {
    QList<SqliteTarget::Column> out;
    for (const AccessColumn& c : table.columns) out.append({c.name, sqliteTypeFor(c)});
    return out;
}

QStringList columnNames(const AccessTable& table) {
    QStringList out;
    for (const AccessColumn& c : table.columns) out << c.name;
    return out;
}

// Copies one table; false when the target could not take it at all.
bool copyTable(AccessFile& file, SqliteTarget& target, const AccessTable& table,
               ImportedTable& result, QString& error) {
    result.name = table.name;
    result.storedRows = table.storedRowCount;
    if (!target.createTable(table.name, targetColumns(table)) ||
        !target.beginRows(table.name, columnNames(table))) {
        error = QLatin1String("The table ") + table.name + QLatin1String(" cannot be created: ") +
                target.error();
        return false;
    }
    // The outcome is kept, not acted on at once, because endRows must close the row batch even
    // when reading broke off. Both the reader and boundRow add to the same inexactValues, so the
    // report shows one sum for dates and decimals.
    const bool read = file.readRows(
        table,
        [&](const QVariantList& values) {
            ++result.rowsRead;
            const QString refused = target.addRow(boundRow(table, values, result.inexactValues));
            // A refused row does not end the copy. Only the first reason is kept, and the table
            // shows as incomplete because rowsWritten then falls short of rowsRead.
            if (!refused.isEmpty() && result.firstRowError.isEmpty())
                result.firstRowError = refused;
            return true;
        },
        &result.inexactValues);
    if (!target.endRows()) {
        error = QLatin1String("The rows of ") + table.name + QLatin1String(" cannot be written: ") +
                target.error();
        return false;
    }
    if (!read) {
        error = file.error();
        return false;
    }
    // Counted in the new table itself, not by adding up accepted rows, so complete() compares what
    // was read with what is really there.
    result.rowsWritten = target.rowCount(table.name);
    return true;
}

// A name beside the target that nobody else uses, for the file while it is written.
QString workingName(const QString& target, QString& error) {
    const QFileInfo info(target);
    // The working file lies in the target's own folder so that the final rename stays within one
    // file system. For /data/KORDB.MDB the name is /data/.KORDB.MDB.importing- and six characters
    // chosen by QTemporaryFile.
    QTemporaryFile reserve(info.absolutePath() + QLatin1String("/.") + info.fileName() +
                           QLatin1String(".importing-XXXXXX"));
    // The empty file has to outlive this object: it holds the name until SqliteTarget opens it.
    // writeTables removes it from then on.
    reserve.setAutoRemove(false);
    if (!reserve.open()) {
        error = QLatin1String("Cannot write in ") + info.absolutePath() + QLatin1String(": ") +
                reserve.errorString();
        return {};
    }
    return reserve.fileName();
}

void writeTables(AccessFile& file, AccessImport& result, const QString& target) {
    QString working = workingName(target, result.error);
    if (working.isEmpty()) return;
    {
        // The inner block ends the life of the SqliteTarget before the rename, so the file is no
        // longer held open through it when it gets its final name.
        SqliteTarget sqlite(working);
        if (!sqlite.ok()) result.error = sqlite.error();
        for (const AccessTable& table : result.tables) {
            if (!result.error.isEmpty()) break;
            ImportedTable imported;
            copyTable(file, sqlite, table, imported, result.error);
            // Appended even when copyTable failed, so that the report can show how far the failing
            // table came. The next pass then stops at the error.
            result.imported.append(imported);
        }
    }
    // QFile::rename never replaces a file that appeared at the target meanwhile.
    if (result.error.isEmpty() && !QFile::rename(working, target))
        result.error = QLatin1String("Cannot create ") + target + QLatin1String(": ") +
                       (QFileInfo::exists(target) ? QStringLiteral("the file exists")
                                                  : QStringLiteral("the rename failed"));
    // After a successful rename nothing has this name any more and the call does nothing; after a
    // failure it clears away the partial copy.
    QFile::remove(working);
}

}  // namespace

// Also true for a dry run without error, since no table was imported that could be incomplete.
bool AccessImport::ok() const {
    if (!error.isEmpty()) return false;
    for (const ImportedTable& t : imported)
        if (!t.complete()) return false;
    return true;
}

QString sqliteTypeFor(const AccessColumn& c) {
    switch (c.type) {
        case AccessType::Text:
            // A recorded size of 0 still gives VARCHAR(1).
            return QStringLiteral("VARCHAR(%1)").arg(qMax(c.size, 1));
        case AccessType::Memo:
            return QStringLiteral("TEXT");
        case AccessType::Byte:
            return QStringLiteral("TINYINT");
        case AccessType::Integer:
            return QStringLiteral("SMALLINT");
        case AccessType::Long:
            return c.autoNumber ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")
                                : QStringLiteral("INTEGER");
        case AccessType::Complex:
            return QStringLiteral("INTEGER");
        case AccessType::Single:
            return QStringLiteral("REAL");
        case AccessType::Double:
            return QStringLiteral("DOUBLE");
        case AccessType::Currency:
            return QStringLiteral("DECIMAL(19,4)");
        case AccessType::Decimal:
            return QStringLiteral("DECIMAL(%1,%2)").arg(c.precision).arg(c.scale);
        case AccessType::YesNo:
            return QStringLiteral("BOOLEAN");
        case AccessType::DateTime:
            return QStringLiteral("DATETIME");
        case AccessType::ReplicationId:
            return QStringLiteral("VARCHAR(38)");
        case AccessType::OleObject:
        case AccessType::Binary:
        case AccessType::Unknown:
            // Types without a text or number form fall through to BLOB. There is no default label,
            // so a compiler that checks enum switches can point out a new AccessType.
            break;
    }
    return QStringLiteral("BLOB");
}

AccessImport importAccessFile(const QString& source, const QString& target, bool dryRun) {
    AccessImport result;
    // Tested before the Access file is opened, so a taken target costs no reading. A dry run
    // writes nothing and may name an existing target or none.
    if (!dryRun && QFileInfo::exists(target)) {
        result.error =
            target + QLatin1String(" already exists: an import never writes over a file");
        return result;
    }
    AccessFile file(source);
    result.format = file.formatName();
    result.tables = file.userTables();
    if (!file.error().isEmpty()) {
        result.error = file.error();
        return result;
    }
    if (!dryRun) writeTables(file, result, target);
    return result;
}

int reportAccessImport(const AccessImport& result, const QString& source, bool dryRun,
                       QTextStream& out, QTextStream& err) {
    // An error with no table begun is all there is to say. Once a table was begun, its line is
    // printed first and the error follows at the end.
    if (!result.error.isEmpty() && result.imported.isEmpty()) {
        err << "vpub-dataset: " << result.error << '\n';
        return 1;
    }
    out << source << " (" << result.format << "): " << result.tables.size()
        << (result.tables.size() == 1 ? " table\n" : " tables\n");
    if (dryRun) {
        for (const AccessTable& t : result.tables) {
            out << "Table \"" << t.name << "\": " << t.storedRowCount << " rows\n";
            for (const AccessColumn& c : t.columns)
                out << "  \"" << c.name << "\" " << accessTypeName(c) << " -> " << sqliteTypeFor(c)
                    << '\n';
        }
        return 0;
    }
    for (const ImportedTable& t : result.imported) {
        out << "Table \"" << t.name << "\": " << t.rowsRead << " rows read, " << t.rowsWritten
            << " rows written";
        if (t.rowsRead != t.storedRows) out << " (the table records " << t.storedRows << ")";
        if (t.inexactValues) out << ", " << t.inexactValues << " values not kept exactly";
        out << (t.complete() ? "\n" : " - INCOMPLETE\n");
        if (!t.firstRowError.isEmpty()) out << "  first refused row: " << t.firstRowError << '\n';
    }
    if (!result.error.isEmpty()) err << "vpub-dataset: " << result.error << '\n';
    return result.ok() ? 0 : 1;
}

}  // namespace vpub
