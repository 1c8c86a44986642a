/*
 * Defines the tables of a data set as column lists, creates them with their lookup indexes, and
 * puts in the first rows. The create functions hand the lists to Connection::createTable and then
 * work on the tables just made, so creation has to come before indexing and filling. newMain() and
 * serverSettings() are used twice, for the table and for its seed rows in FIELDS and
 * SERVERSETTINGS, so a column added to either list reaches both.
 */
#include "environment/dataset_schema.h"

#include "database/connection.h"
#include "database/identifiers.h"
#include "database/record_set.h"
#include "database/server_settings.h"

namespace vpub::schema {

namespace {

// Only text columns carry a length; the helpers below pass 0 for types that need none.
ColumnDef text(const char* name, int size) {
    return {QLatin1String(name), adotype::kVarWChar, size};
}
ColumnDef memo(const char* name) {
    return {QLatin1String(name), adotype::kLongVarWChar, 0};
}
ColumnDef typed(const char* name, int type) {
    return {QLatin1String(name), type, 0};
}
// A key the database assigns: updatable walks page by it on every backend.
ColumnDef autoKey(const char* name) {
    return {QLatin1String(name), adotype::kInteger, 0, false, true, true};
}

}  // namespace

// The order matters beyond the table itself, as fillFields numbers the columns by their place
// here. A column inserted in the middle shifts the FIELDORDER of all those after it.
QList<ColumnDef> newMain() {
    QList<ColumnDef> c = {
        autoKey("ID"),
        text("Use", 10),
        text("Dwgno", 50),
        text("title", 255),
        text("drgno", 50),
        text("FileDesc", 255),
        text("Ext", 10),
        text("PartNo", 50),
        text("issue", 10),
        text("APP", 50),
        memo("Notes"),
        text("Rev", 10),
        text("Revdescription", 20),
        text("Drawingregister", 50),
        text("Sheetno", 10),
        typed("Date", adotype::kDate),
        typed("IssDate", adotype::kDate),
        text("project", 50),
        text("drawnby", 50),
        text("Issueby", 50),
        text("Customer", 50),
        text("Drgtype", 50),
        text("Dsize", 10),
        typed("Nosheet", adotype::kSmallInt),
        text("Approved", 20),
        typed("Irev", adotype::kSmallInt),
        text("TMpos", 20),
        typed("archive", adotype::kBoolean),
        text("Scale", 20),
        text("Location", 100),
        text("Locationnote", 255),
        text("online", 10),
        typed("Timetaken", adotype::kDouble),
        text("SeedFile", 255),
    };
    // Gives Pxuser1 to Pxuser10, without zero padding. With 33 columns besides ID before them,
    // they get FIELDORDER 34 to 43.
    for (int i = 1; i <= 10; ++i)
        c.append({QStringLiteral("Pxuser%1").arg(i), adotype::kVarWChar, 100});
    c << text("Checked", 50) << text("Volume", 50) << text("DBSOURCE", 20);
    return c;
}

// DWGNO and SHEETNO have the same lengths as Dwgno and Sheetno in newMain(), so a document's
// number fits in both tables.
QList<ColumnDef> history() {
    return {text("DWGNO", 50), text("SHEETNO", 10), text("REV", 10),
            typed("REVDATE", adotype::kDate), text("REASON", 255)};
}

QList<ColumnDef> publishRequest() {
    return {autoKey("ID"),
            text("DWGNO", 50),
            text("SHEETNO", 10),
            text("DBSOURCE", 20),
            text("SUBID", 50),
            text("BOID", 50),
            typed("UNPUB", adotype::kBoolean),
            typed("FAILED", adotype::kBoolean),
            text("COMMENT", 255),
            text("PUB_BY", 50),
            typed("PUB_DATE", adotype::kDate)};
}

QList<ColumnDef> fields() {
    return {text("FieldName", 50), typed("FIELDORDER", adotype::kInteger)};
}

// Built from the shared list of setting columns, so that the table follows it. A Flag becomes a
// boolean column, a FlagAsText a text of 10 characters, and any other kind a text of 255.
QList<ColumnDef> serverSettings() {
    QList<ColumnDef> c;
    int n = 0;
    // The call also sets n, the number of entries the loop may read.
    const ServerSettingColumn* cols = serverSettingColumns(n);
    for (int i = 0; i < n; ++i) {
        const SettingKind k = cols[i].kind;
        if (k == SettingKind::Flag)
            c.append(typed(cols[i].name, adotype::kBoolean));
        else
            c.append(text(cols[i].name, k == SettingKind::FlagAsText ? 10 : 255));
    }
    // Added by hand, after the columns from the shared list.
    c.append(typed("PartsEnabled", adotype::kBoolean));
    return c;
}

// addDataSetEntry writes to these columns by name, so rename them in both places. The wildcard
// columns hold codes such as "37", and DATEFORMAT is just long enough for the ten characters of
// MM/DD/YYYY.
QList<ColumnDef> dataSet2k() {
    return {text("NAME", 50),       text("PROVIDER", 255),    text("DATABASE", 20),
            text("DATAPATH", 255),  text("CENTRALPATH", 255), text("TEMP", 255),
            text("REMDRIVE", 10),   text("PRODUCTTYPE", 50),  text("WILDCARD", 5),
            text("NUMWILDCARD", 5), text("DATEFORMAT", 10)};
}

// The field map and publisher settings written for a new data set refer to these columns by name:
// DOCNO, SHEETNO, TITLE, REVISION, PUBDATE, FILENAME and BOID.
QList<ColumnDef> publishTable() {
    return {autoKey("ID"),
            text("DOCNO", 50),
            text("SHEETNO", 10),
            text("TITLE", 255),
            text("REVISION", 20),
            text("FILENAME", 255),
            text("BOID", 50),
            typed("PUBDATE", adotype::kDate),
            typed("PUBLISHSTATUS", adotype::kSmallInt),
            typed("STATUSDATE", adotype::kDate),
            typed("DISPLAY", adotype::kBoolean)};
}

// IDLOG is assigned by the database here; logExportDetail() and logErrors() have a plain integer
// column of the same name to hold it.
QList<ColumnDef> logExport() {
    return {autoKey("IDLOG"), typed("dEventDate", adotype::kDate),
            typed("nFilesExported", adotype::kInteger), typed("dRequestDate", adotype::kDate),
            text("RequestBy", 50)};
}

QList<ColumnDef> logExportDetail() {
    return {autoKey("ID"),
            typed("IDLOG", adotype::kInteger),
            text("DWGNO", 50),
            text("SHEETNO", 10),
            text("FILEFORMAT", 20),
            text("EXPORTTYPE", 10),
            typed("BZIPPED", adotype::kBoolean),
            typed("BEXPORTED", adotype::kBoolean)};
}

QList<ColumnDef> logErrors() {
    return {autoKey("ID"), typed("IDLOG", adotype::kInteger), text("SERROR", 255)};
}

namespace {

// The publish run looks documents, publish rows and log rows up by their numbers: without an
// index every request would read the whole table.
void indexLookup(Connection& db, const QString& table, const QStringList& columns) {
    // Cutting the table name at 40 characters keeps the index name within 3 + 40 + 7 = 50.
    // NEWMAIN-ARCH gives IX_NEWMAIN-ARCH_LOOKUP. Tables that share their first 40 characters would
    // get the same index name.
    db.createIndex(QLatin1String("IX_") + table.left(40) + QLatin1String("_LOOKUP"), table,
                   columns);
}

}  // namespace

// The suffix goes into the table names and through them into the index names, so that several sets
// can live in one server database. With no suffix the tables are plain NEWMAIN and HISTORY.
void createDocumentTables(Connection& db, const QString& suffix) {
    db.createTable(QStringLiteral("NEWMAIN") + suffix, newMain());
    db.createTable(QStringLiteral("HISTORY") + suffix, history());
    indexLookup(db, QStringLiteral("NEWMAIN") + suffix,
                {QStringLiteral("Dwgno"), QStringLiteral("Sheetno")});
    indexLookup(db, QStringLiteral("HISTORY") + suffix,
                {QStringLiteral("DWGNO"), QStringLiteral("SHEETNO")});
}

namespace {

void fillFields(Connection& db) {
    RecordSet rs;
    rs.openTable(db, QStringLiteral("FIELDS"));
    int order = 0;
    for (const ColumnDef& c : newMain()) {
        // ID is assigned by the database and is not a document field, so it gets no row. The other
        // 46 columns do, from Use with 1 to DBSOURCE with 46.
        if (c.autoIncrement) continue;
        rs.addNew();
        rs.setValue(QStringLiteral("FieldName"), c.name);
        rs.setValue(QStringLiteral("FIELDORDER"), ++order);
        rs.update();
    }
}

// Adds the single row of defaults: false for boolean columns, and an empty string rather than null
// for text.
void fillServerSettings(Connection& db) {
    RecordSet rs;
    rs.openTable(db, QStringLiteral("SERVERSETTINGS"));
    rs.addNew();
    for (const ColumnDef& c : serverSettings())
        rs.setValue(c.name, c.type == adotype::kBoolean ? QVariant(false) : QVariant(QString()));
    // Has to follow the loop, which would otherwise overwrite it with an empty string.
    rs.setValue(QStringLiteral("NamedPlots"),
                QStringLiteral("False"));  // read as text, then as true/false
    rs.update();
}

}  // namespace

// The two fill functions open tables by name and need them to exist, so they come last.
void createMainTables(Connection& db) {
    db.createTable(QStringLiteral("PublishRequest"), publishRequest());
    db.createTable(QStringLiteral("FIELDS"), fields());
    db.createTable(QStringLiteral("SERVERSETTINGS"), serverSettings());
    fillFields(db);
    fillServerSettings(db);
}

void createPublishTables(Connection& db, const QString& table) {
    // The publish table's name is chosen by the user and is therefore checked before it goes to
    // the database; the log tables have fixed names.
    db.createTable(checkedIdentifier(table), publishTable());
    db.createTable(QStringLiteral("LOGEXPORT"), logExport());
    db.createTable(QStringLiteral("LOGEXPORTDETAIL"), logExportDetail());
    db.createTable(QStringLiteral("LOGERRORS"), logErrors());
    indexLookup(db, table, {QStringLiteral("DOCNO"), QStringLiteral("SHEETNO")});
    // IDLOG comes first, so the index also serves a search for all the details of one export.
    indexLookup(db, QStringLiteral("LOGEXPORTDETAIL"),
                {QStringLiteral("IDLOG"), QStringLiteral("DWGNO"), QStringLiteral("SHEETNO")});
}

void createDesktopTables(Connection& db) {
    db.createTable(QStringLiteral("DATASET2K"), dataSet2k());
}

// Appends one row to DATASET2K without looking for an existing row of the same name.
void addDataSetEntry(Connection& desktop, const DataSetEntry& e) {
    RecordSet rs;
    rs.openTable(desktop, QStringLiteral("DATASET2K"));
    rs.addNew();
    // Pairs each column with a pointer into the entry, which avoids copying the strings; the entry
    // outlives the array.
    const std::pair<const char*, const QString*> values[] = {{"NAME", &e.NAME},
                                                             {"PROVIDER", &e.PROVIDER},
                                                             {"DATABASE", &e.DATABASE},
                                                             {"DATAPATH", &e.DATAPATH},
                                                             {"CENTRALPATH", &e.CENTRALPATH},
                                                             {"TEMP", &e.TEMP},
                                                             {"REMDRIVE", &e.REMDRIVE},
                                                             {"PRODUCTTYPE", &e.PRODUCTTYPE},
                                                             {"WILDCARD", &e.WILDCARD},
                                                             {"NUMWILDCARD", &e.NUMWILDCARD},
                                                             {"DATEFORMAT", &e.DATEFORMAT}};
    // A column the table lacks is passed over, so a DATASET2K without the newer columns can still
    // take a row.
    for (const auto& [column, value] : values)
        if (rs.hasField(QLatin1String(column))) rs.setValue(QLatin1String(column), *value);
    rs.update();
}

}  // namespace vpub::schema
