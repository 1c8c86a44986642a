#pragma once

#include <QList>
#include <QString>
#include <QTextStream>

#include "siteimport/access_file.h"

namespace vpub {

// How one table came over.
struct ImportedTable {
    QString name;
    qint64 storedRows = 0;   // what the Access table's definition records
    qint64 rowsRead = 0;     // rows the Access file gave
    qint64 rowsWritten = 0;  // rows the new table holds
    // Values that could not be carried exactly: a date that names no calendar day, a
    // Currency or Decimal value with more significant digits than the SQLite file keeps.
    qint64 inexactValues = 0;
    QString firstRowError;  // why the first row that could not be written was refused
    bool complete() const {
        return rowsRead == storedRows && rowsWritten == rowsRead && inexactValues == 0;
    }
};

struct AccessImport {
    QString format;  // "Jet 4"
    QList<AccessTable> tables;
    QList<ImportedTable> imported;  // empty for a dry run
    QString error;                  // the import could not be done at all
    bool ok() const;
};

// The SQLite column type an Access column is written as: Text (n) as VARCHAR(n), Memo as TEXT,
// Byte/Integer/Long as TINYINT/SMALLINT/INTEGER, the AutoNumber as the table's integer key,
// Single/Double as REAL/DOUBLE, Currency and Decimal as DECIMAL(p,s), Yes/No as BOOLEAN (-1, 0),
// Date/Time as DATETIME (text "YYYY-MM-DD HH:MM:SS"), OLE and binary data as BLOB.
QString sqliteTypeFor(const AccessColumn& column);

// Copies every user table of the Access file `source` into the new SQLite file `target`, which
// must not exist. The file appears at `target` only once every table has been written; a
// failure leaves nothing there. With `dryRun` the tables are listed and nothing is written.
AccessImport importAccessFile(const QString& source, const QString& target, bool dryRun);

// What an import prints: one line per table (rows read, rows written), or with a dry run each
// table's columns and their types. Returns the tool's exit status (0 only when every table came
// over whole).
int reportAccessImport(const AccessImport& result, const QString& source, bool dryRun,
                       QTextStream& out, QTextStream& err);

}  // namespace vpub
