/*
 * Loads a data set's row from the DATASET2K table of the desktop database and makes it the current
 * one by writing the workstation file and the provider file. fnChangeDataSet drives the path:
 * subLoadDataSet reads the row, repairs the table once if a column is missing and fills in
 * defaults, then subSaveDataSetFiles checks the values and writes both files. Failures travel as
 * text, in the row's ErrorText or as a non-empty return value, and a caller must test ErrorText
 * before using the row.
 */
#include "environment/data_sets.h"

#include <QFile>
#include <QSaveFile>

#include "config/field_reader.h"
#include "config/number_text.h"
#include "config/text_file.h"
#include "database/record_set.h"
#include "database/schema_checks.h"
#include "environment/provider_file.h"
#include "environment/workstation_files.h"
#include "platform/message_service.h"
#include "reporting/services.h"

namespace vpub {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Trimmed text; text holding a NUL character counts as empty.
QString cleanValue(const QString& value) {
    if (value.contains(QChar(0))) return {};
    return value.trimmed();
}

void showLoadError(const Services& s, const QString& description) {
    s.messages->show(QStringLiteral("Plexora Publisher"),
                     QStringLiteral("Error Loading Dataset ") + description, MsgIcon::Exclamation,
                     MsgButtons::Ok);
}

// The character whose code the column holds (a Null or no number gives code 0).
QString characterFromCode(const QString& text) {
    // Rounding comes before the range check, so 37.4 becomes 37 and gives "%", while 255.5 becomes
    // 256 and is refused. The error is caught in readColumn, which shows it and leaves the field
    // empty for applyDefaults to fill.
    const double code = roundHalfEven(leadingNumber(text).value);
    if (code < 0 || code > 255)
        throw DbError(DbErrorKind::TypeMismatch,
                      QStringLiteral("Invalid procedure call or argument"));
    // From 128 up an ANSI code need not equal the Unicode value, so the byte is decoded as text
    // instead of being cast.
    if (code >= 128)
        return decodeText(QByteArray(1, static_cast<char>(code)));  // the ANSI code page
    return QString(QChar(static_cast<ushort>(code)));
}

// Ties a column name to the row member it fills. The kind decides what a Null does: an error for
// Text, empty text for NullableText, and code 0 for Code.
struct ColumnRead {
    const char* column;
    QString DataSetRow::*field;
    enum { Text, NullableText, Code } how;
};

// Every column listed here must exist in the table. The repair covers only WILDCARD, NUMWILDCARD
// and DATEFORMAT, so if another one is missing the second read fails too and the load ends with an
// error text.
constexpr ColumnRead kColumns[] = {
    {"PROVIDER", &DataSetRow::PROVIDER, ColumnRead::Text},
    {"DATABASE", &DataSetRow::DATABASE, ColumnRead::Text},
    {"DATAPATH", &DataSetRow::DATAPATH, ColumnRead::Text},
    {"CENTRALPATH", &DataSetRow::CENTRALPATH, ColumnRead::Text},
    {"TEMP", &DataSetRow::TEMP, ColumnRead::Text},
    {"REMDRIVE", &DataSetRow::REMDRIVE, ColumnRead::Text},
    {"PRODUCTTYPE", &DataSetRow::PRODUCTTYPE, ColumnRead::Text},
    {"WILDCARD", &DataSetRow::WILDCARD, ColumnRead::Code},
    {"NUMWILDCARD", &DataSetRow::NUMWILDCARD, ColumnRead::Code},
    {"DATEFORMAT", &DataSetRow::DATEFORMAT, ColumnRead::NullableText},
};

// Reads one column into the row. A missing column is passed up (the table is then repaired);
// any other failure is shown and the value stays empty.
void readColumn(const RecordSet& rs, const ColumnRead& c, DataSetRow& row, const Services& s) {
    const QString name = QLatin1String(c.column);
    // Thrown outside the try block on purpose of control flow: the handler below would otherwise
    // swallow it and subLoadDataSet would never start the repair.
    if (!rs.hasField(name))
        throw DbError(DbErrorKind::ColumnNotFound,
                      QStringLiteral("Item not found in this collection: ") + name);
    try {
        const QVariant v = rs.value(name);
        if (c.how == ColumnRead::Text && v.isNull())
            throw DbError(DbErrorKind::TypeMismatch, QStringLiteral("Invalid use of Null"));
        const QString text = v.isNull() ? QString() : rs.text(name);
        row.*c.field = c.how == ColumnRead::Code ? characterFromCode(text) : cleanValue(text);
    } catch (const DbError& e) {
        showLoadError(s, e.description());
    }
}

// A wildcard column holding Null or 0 arrives as a single NUL character, which isEmpty does not
// catch.
bool isEmptyOrNul(const QString& v) {
    return v.isEmpty() || v == QString(QChar(0));
}

// A DATABASE value containing ACCESS in capitals gets "#" and DD/MM/YYYY; any other value, an
// empty one included, gets "'" and MM/DD/YYYY. Values read from the table are kept.
void applyDefaults(DataSetRow& row) {
    const bool access = row.DATABASE.contains(QLatin1String("ACCESS"));
    if (isEmptyOrNul(row.WILDCARD)) row.WILDCARD = QStringLiteral("%");
    if (isEmptyOrNul(row.NUMWILDCARD))
        row.NUMWILDCARD = access ? QStringLiteral("#") : QStringLiteral("'");
    if (row.DATEFORMAT.isEmpty())
        row.DATEFORMAT = access ? QStringLiteral("DD/MM/YYYY") : QStringLiteral("MM/DD/YYYY");
}

// With local set, the row is found by the LOCAL pattern and the name serves only the error text.
// In both cases the first matching row wins, and a missing row is reported through ErrorText
// instead of an exception.
DataSetRow readRow(EnvironmentState& env, const QString& name, bool local, const Services& s) {
    DataSetRow row;
    DataSetConnections& c = env.connections;
    c.subOpenDesktopDB();
    RecordSet rs;
    if (local) {
        rs.open(*c.DesktopConnection,
                QStringLiteral("SELECT * From [DATASET2K] WHERE [NAME] LIKE '%LOCAL%'"));
    } else {
        // Names are compared without regard to letter case (in every alphabet, which the
        // databases' own comparisons do not all do): the table holds a handful of rows.
        rs.open(*c.DesktopConnection, QStringLiteral("SELECT * FROM [DATASET2K]"));
        while (!rs.eof() && rs.text(QStringLiteral("NAME")).compare(name, Qt::CaseInsensitive) != 0)
            rs.moveNext();
    }
    if (rs.eof()) {
        row.ErrorText = QStringLiteral("Data Set ") + name + QStringLiteral(" does not exist");
        return row;
    }
    for (const ColumnRead& col : kColumns) readColumn(rs, col, row, s);
    return row;
}

}  // namespace

namespace {

// Older desktop databases lack the three newer columns of DATASET2K: add them (text 5, 5 and
// 10, empty text allowed).
void repairDataSetTable(EnvironmentState& env, const Services& s) {
    const QString desktop = QStringLiteral("DESKTOP");
    const QString table = QStringLiteral("DATASET2K");
    const std::pair<const char*, int> columns[] = {
        {"WILDCARD", 5}, {"NUMWILDCARD", 5}, {"DATEFORMAT", 10}};
    // All three columns are handled even when just one was found missing, because the exception
    // does not carry the column's name as a separate value.
    for (const auto& [column, size] : columns) {
        fnDoesFieldExist(env.connections, desktop, table, QLatin1String(column),
                         QStringLiteral("STRING"), size, true, 3, s);
        subSetFieldProperty(env.connections, desktop, table, QLatin1String(column),
                            QStringLiteral("Jet OLEDB:Allow Zero Length"), true, s);
    }
}

}  // namespace

DataSetRow subLoadDataSet(EnvironmentState& env, const QString& name, bool local,
                          const Services& services) {
    DataSetRow row;
    // The loop runs at most twice: the continue after a repair sets the flag, so a second missing
    // column goes to the error branch.
    for (bool repaired = false;; repaired = true) {
        try {
            row = readRow(env, name, local, services);
            break;
        } catch (const DbError& e) {
            if (e.kind() == DbErrorKind::ColumnNotFound && !repaired) {
                repairDataSetTable(env, services);  // once, then the row is read again
                continue;
            }
            // Without the row nothing may be written from it: the error text stops the caller.
            showLoadError(services, e.description());
            row = DataSetRow{};
            row.ErrorText = QStringLiteral("Data Set ") + name +
                            QStringLiteral(" could not be read: ") + e.description();
            break;
        }
    }
    // Defaults also go into a row that failed to load, so filled fields do not show that the load
    // worked.
    applyDefaults(row);
    return row;
}

// The values are passed by position, so their order must follow the fields of WorkstationConfig.
WorkstationConfig workstationFromRow(const QString& localPath, const DataSetRow& row) {
    return {localPath, row.CENTRALPATH, row.DATAPATH, row.PRODUCTTYPE,
            row.TEMP,  row.REMDRIVE,    row.DATABASE};
}

namespace {

std::optional<QByteArray> fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

// QSaveFile writes to a temporary file and replaces the target on commit, so a failed write keeps
// the old content. The fallback writes straight into the target where no temporary file can be
// created, and that protection is then lost.
bool writeBytes(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

}  // namespace

QString subSaveDataSetFiles(EnvironmentState& env, const DataSetRow& row, const Services& s) {
    const QString cfgPath = env.workstationConfigPath;
    const QString providerPath = providerFilePath(env.workstation.LocalPath);
    const WorkstationConfig ws = workstationFromRow(env.workstation.LocalPath, row);
    // The values for both files are checked before either file is written, so a refused value
    // leaves the two files as they were.
    for (const QString& value : {ws.LocalPath, ws.CentralPath, ws.DataPath, ws.ProductType,
                                 ws.TempPath, ws.RemovableDrive, ws.DatabaseType})
        if (!fieldText(value))
            return QStringLiteral("A value of the data set cannot be written to ") + cfgPath +
                   QStringLiteral(": ") + value;
    for (const QString& value : {row.PROVIDER, row.WILDCARD, row.NUMWILDCARD, row.DATEFORMAT})
        if (!fitsProviderLine(value))
            return QStringLiteral(
                       "A value of the data set holds a line break and cannot be "
                       "written to ") +
                   providerPath;
    // The old content must be read before the save overwrites it. It is empty when the file could
    // not be opened, and then there is nothing to put back.
    const std::optional<QByteArray> cfgBefore = fileBytes(cfgPath);
    if (!subSaveWorkstationConfig(cfgPath, ws))
        return QStringLiteral("Path/File access error: ") + cfgPath;
    if (fnSaveProvider(env.workstation.LocalPath, row.PROVIDER, row.WILDCARD, row.NUMWILDCARD,
                       row.DATEFORMAT, s.reporter))
        return {};
    // The workstation file goes back to the data set the provider file still describes.
    if (cfgBefore) writeBytes(cfgPath, *cfgBefore);
    return QStringLiteral("Path/File access error: ") + providerPath;
}

bool fnChangeDataSet(EnvironmentState& env, const QString& name, const Services& services) {
    const DataSetRow row = subLoadDataSet(env, name, false, services);
    // This test has to come before the save, since a failed row still carries default values that
    // would be written.
    if (!row.ErrorText.isEmpty()) {
        services.messages->show(QString(),
                                QStringLiteral("Error Changing Data Sets") + kCrLf + row.ErrorText,
                                MsgIcon::Exclamation, MsgButtons::Ok);
        return false;
    }
    const QString why = subSaveDataSetFiles(env, row, services);
    if (!why.isEmpty()) {
        services.messages->show(QString(), QStringLiteral("ErrfnChangeDataSet") + why,
                                MsgIcon::Exclamation, MsgButtons::Ok);
        return false;
    }
    // Set only after both files are written, so a failed change keeps the wildcard in use.
    env.Wildcard = row.WILDCARD;
    return true;
}

}  // namespace vpub
