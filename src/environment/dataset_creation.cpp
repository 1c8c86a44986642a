/*
 * Creates an empty data set below one folder, as SQLite files or, when the request carries an ODBC
 * string, with its tables in a server database. createDataSet runs a Builder, whose build() checks
 * the request, fixes names and paths in out_ and then calls the writing steps in order, with later
 * steps reading what earlier ones left in out_. Files are claimed in layout_ before they are made,
 * so when a step throws Failure or DbError the rollback deletes what this run claimed and nothing
 * else.
 */
#include "environment/dataset_creation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "config/file_types.h"
#include "config/list_files.h"
#include "config/settings_file.h"
#include "config/text_file.h"
#include "database/connection.h"
#include "database/database_type.h"
#include "database/identifiers.h"
#include "environment/database_password.h"
#include "environment/dataset_layout.h"
#include "environment/dataset_schema.h"
#include "environment/provider_file.h"
#include "environment/workstation_files.h"

namespace vpub {

namespace {

// Recorded as the provider string of a data set without a server, although sqliteFile opens its
// files through the SQLite backend.
const QString kJetProvider = QStringLiteral("Microsoft.Jet.OLEDB.4.0");

// Thrown by the build steps with a text for the user; createDataSet turns it into the result's
// error.
struct Failure {
    QString text;
};

// Serves one request. The claims and out_ build up during build(), so a second build() on the same
// object would be refused at the first file.
class Builder {
public:
    explicit Builder(const DataSetRequest& r)
        : request_(r), server_(!r.odbc.trimmed().isEmpty()), layout_(r.folder) {}
    CreatedDataSet build();
    void rollback();

private:
    QString root(const char* sub) const { return layout_.path(sub); }
    QString data(const char* file) const { return layout_.dataFile(QLatin1String(file)); }
    void claim(const QString& path);
    void makeFolders();
    Connection& sqliteFile(Connection& c, const QString& path);
    void buildSqliteDatabases();
    void buildServerDatabase();
    void writeDesktop();
    void writeWorkstationFiles();
    void writeIniFiles();

    // A reference, so the caller's request must outlive the Builder.
    const DataSetRequest& request_;
    // Fixed at construction: an ODBC string of blanks only counts as none and gives SQLite files.
    const bool server_;
    DataSetLayout layout_;
    CreatedDataSet out_;
    // Kept apart from out_.providerString, which is written to several files. The password goes
    // only to the server connection and the password file.
    QString password_;
};

// Must run before the file is created, because an existing file is refused. A refused file is not
// added to the claims, so the rollback leaves it alone.
void Builder::claim(const QString& path) {
    if (!layout_.claim(path))
        throw Failure{path +
                      QStringLiteral(" already exists: a data set is not created over another")};
}

void Builder::makeFolders() {
    const QString notMade = layout_.makeFolders();
    if (!notMade.isEmpty()) throw Failure{QStringLiteral("Cannot create the folder ") + notMade};
}

// Returns the caller's own connection, so that the call can stand as the argument of a schema
// function.
Connection& Builder::sqliteFile(Connection& c, const QString& path) {
    claim(path);
    ConnectionSpec spec;
    spec.kind = BackendKind::Sqlite;
    spec.target = path;
    spec.createIfMissing = true;
    c.open(spec);
    c.execute(
        QStringLiteral("PRAGMA user_version = 1"));  // a real database header, not an empty file
    return c;
}

void Builder::buildSqliteDatabases() {
    {
        Connection main;
        sqliteFile(main, data("KORDB.MDB"));
        // A server data set stops here with KORDB.MDB holding no tables; publishLocation stays
        // empty.
        if (server_) return;
        main.beginTransaction();
        schema::createDocumentTables(main);
        schema::createMainTables(main);
        main.commit();
    }
    for (const char* file : {"ARCHDB.MDB", "SCANDB.MDB"}) {
        Connection c;
        schema::createDocumentTables(sqliteFile(c, data(file)));
    }
    for (const char* file : {"KORPART.MDB", "KORLOG.MDB"}) {
        Connection c;
        sqliteFile(c, data(file));
    }
    Connection publish;
    schema::createPublishTables(sqliteFile(publish, data("VPUBLISH.MDB")), request_.publishTable);
    // Read later by seededSettings, so this step has to run before writeIniFiles.
    out_.publishLocation = data("VPUBLISH.MDB");
}

void Builder::buildServerDatabase() {
    ConnectionSpec spec;
    spec.kind = BackendKind::Odbc;
    // The provider string has already lost its password, which is why the password is handed over
    // separately.
    spec.target = out_.providerString;
    spec.password = password_;
    Connection db(spec);
    db.open();
    // The tables that the schema calls below create, with the document tables under three
    // suffixes. A table added to the schema needs its name here as well, or a clash is found only
    // when some tables have been made.
    const QStringList names = {QStringLiteral("NEWMAIN"),        QStringLiteral("HISTORY"),
                               QStringLiteral("NEWMAIN-ARCH"),   QStringLiteral("HISTORY-ARCH"),
                               QStringLiteral("NEWMAIN-SCAN"),   QStringLiteral("HISTORY-SCAN"),
                               QStringLiteral("PublishRequest"), QStringLiteral("FIELDS"),
                               QStringLiteral("SERVERSETTINGS"), request_.publishTable,
                               QStringLiteral("LOGEXPORT"),      QStringLiteral("LOGEXPORTDETAIL"),
                               QStringLiteral("LOGERRORS")};
    // All names are looked up before the first table is created, so a clash leaves the server
    // database as it was.
    for (const QString& n : names)
        if (db.findTable(n))
            throw Failure{QStringLiteral("The server database already holds the table ") + n};
    schema::createDocumentTables(db);
    schema::createDocumentTables(db, QStringLiteral("-ARCH"));
    schema::createDocumentTables(db, QStringLiteral("-SCAN"));
    schema::createMainTables(db);
    schema::createPublishTables(db, request_.publishTable);
    out_.publishLocation.clear();
}

void Builder::writeDesktop() {
    Connection desktop;
    sqliteFile(desktop, QDir(root("local")).filePath(QStringLiteral("DESKTOP2000.MDB")));
    schema::createDesktopTables(desktop);
    const WorkstationConfig& w = out_.workstation;
    // The two wildcards are stored as character codes: 37 is %, 39 is a single quote and 35 is #.
    // They must match the characters writeWorkstationFiles puts into Provider.Cfg, as must the
    // date format.
    schema::addDataSetEntry(
        desktop, {request_.name, out_.providerString, w.DatabaseType, w.DataPath, w.CentralPath,
                  w.TempPath, w.RemovableDrive, w.ProductType, QStringLiteral("37"),
                  server_ ? QStringLiteral("39") : QStringLiteral("35"),
                  server_ ? QStringLiteral("MM/DD/YYYY") : QStringLiteral("DD/MM/YYYY")});
}

void Builder::writeWorkstationFiles() {
    claim(out_.workstationConfig);
    if (!subSaveWorkstationConfig(out_.workstationConfig, out_.workstation))
        throw Failure{QStringLiteral("Cannot write ") + out_.workstationConfig};
    const QString local = out_.workstation.LocalPath;
    claim(providerFilePath(local));
    if (!fnSaveProvider(local, out_.providerString, QStringLiteral("%"),
                        server_ ? QStringLiteral("'") : QStringLiteral("#"),
                        server_ ? QStringLiteral("MM/DD/YYYY") : QStringLiteral("DD/MM/YYYY"),
                        nullptr))
        throw Failure{QStringLiteral("Cannot write ") + providerFilePath(local)};
    // Without a password no file is made and passwordFile stays empty, which the tool's report
    // takes as a sign to leave its line out.
    if (!password_.isEmpty()) {
        out_.passwordFile = databasePasswordFile(out_.workstationConfig);
        claim(out_.passwordFile);
        if (!saveDatabasePassword(out_.workstationConfig, password_))
            throw Failure{QStringLiteral("Cannot write ") + out_.passwordFile};
    }
}

// Derives the publisher's first settings from the finished description. mainLocation is the
// provider string for a server and the path of KORDB.MDB otherwise.
PublisherSettings seededSettings(const CreatedDataSet& d, const QString& mainLocation) {
    PublisherSettings s;
    s.SOURCEDB_TYPE = d.workstation.DatabaseType;
    s.SOURCEDB_PROVIDER_STRING = d.providerString;
    s.SOURCEDB_MAINDB_LOCATION = mainLocation;
    s.SOURCEDB_TABLE = QStringLiteral("NEWMAIN");
    s.SOURCEDB_DATE_FIELD = QStringLiteral("Date");
    s.PUBLISHDB_TYPE = d.publishDbType;
    // The backend of the publish type picks the string, so a publish database reached by ODBC
    // shares the data set's own connection string.
    s.PUBLISHDB_PROVIDER_STRING =
        databaseBackend(d.publishDbType, TypeSpelling::PublishSettings) == BackendKind::Odbc
            ? d.providerString
            : kJetProvider;
    s.PUBLISHDB_MAINDB_LOCATION = d.publishLocation;
    s.PUBLISHDB_TABLE_MAIN = d.publishTable;
    s.PUBLISHDB_EXPORT_FILENAME_FIELD = QStringLiteral("FILENAME");
    // Must name the same folder as the "central/store" that DataSetLayout::makeFolders creates.
    s.FILE_STORE_PATH = QDir(d.workstation.CentralPath).filePath(QStringLiteral("store"));
    s.RASTER_BITSPP = 1;
    s.RASTER_BACKCOLOUR = QStringLiteral("WHITE");
    s.RASTER_DPI = 200;
    s.TIME_OUT = 120;
    s.BOID_OUTPUTFIELD = QStringLiteral("BOID");
    return s;
}

void Builder::writeIniFiles() {
    const QDir ini(QDir(out_.workstation.CentralPath).filePath(QStringLiteral("INIFILES")));
    // Claims the file and creates it empty before its path reaches a save function. A file that is
    // already there, or cannot be written, ends the build from inside the lambda.
    auto path = [&](const char* name) {
        const QString p = ini.filePath(QLatin1String(name));
        claim(p);
        if (!writeTextLines(p, {})) throw Failure{QStringLiteral("Cannot write ") + p};
        return p;
    };
    const QString mainLocation = server_ ? out_.providerString : data("KORDB.MDB");
    bool ok = subSaveSettings(seededSettings(out_, mainLocation), path("Vpublisher.Ini"));
    // After a failed save the && skips the whole call, including path(), so the next file is
    // neither claimed nor made.
    ok = ok && subSaveFieldMaps(
                   {{QStringLiteral("SHORTDWGNO"), QStringLiteral("DOCNO"), QString()},
                    {QStringLiteral("SHEETNO"), QStringLiteral("SHEETNO"), QString()},
                    {QStringLiteral("TITLE"), QStringLiteral("TITLE"), QStringLiteral("N/A")},
                    {QStringLiteral("REVDESCRIPTION"), QStringLiteral("REVISION"), QString()},
                    {QStringLiteral("DATE"), QStringLiteral("PUBDATE"), QString()}},
                   path("VpubMap.Ini"));
    // These three stay empty. They are made even when a save above has failed; the check at the
    // end then throws and the rollback removes them.
    path("VpubSelect.Ini");
    path("VpubSelectPlus.Ini");
    path("VpubPaths.Ini");
    // Only what the export can do: Office documents through the Office route, drawings and
    // pictures through the converter.
    FileTypeList types;
    for (const QString& ext : fnOfficeExtensions())
        types.append(
            {ext, QStringLiteral("DISTILLER"), QStringLiteral(".PDF"), QStringLiteral("NONE")});
    for (const QString& ext : fnConverterExtensions())
        types.append(
            {ext, QStringLiteral("ZUZAVIZAR"), QStringLiteral(".PDF"), QStringLiteral("NONE")});
    ok = ok && subSaveFileTypes(types, path("VpubExt.Ini"));
    if (!ok) throw Failure{QStringLiteral("Cannot write the configuration files in ") + ini.path()};
}

// The checks come first, so a bad request leaves no trace on disk. After that the order matters:
// folders before the files in them, and both database steps before writeIniFiles, which reads
// publishLocation.
CreatedDataSet Builder::build() {
    if (request_.folder.trimmed().isEmpty())
        throw Failure{QStringLiteral("No folder given for the data set")};
    if (request_.name.trimmed().isEmpty())
        throw Failure{QStringLiteral("The data set needs a name")};
    checkedIdentifier(request_.publishTable);
    // Splits the ODBC string: the part without the secret becomes the provider string, and the
    // secret lands in password_.
    out_.providerString =
        server_ ? withoutConnectionSecret(request_.odbc.trimmed(), &password_) : kJetProvider;
    // A password given on its own wins over one in the ODBC string: with "a" in the string and "b"
    // in the request, "b" is used. Without a server it is ignored.
    if (server_ && !request_.password.isEmpty()) password_ = request_.password;
    out_.workstationConfig = QDir(request_.folder).absoluteFilePath(QStringLiteral("VADIVUD.CFG"));
    // Filled by position, so the values must follow the order of the members of WorkstationConfig.
    out_.workstation = {root("local"),
                        root("central"),
                        root("data"),
                        QString(),
                        root("temp"),
                        QStringLiteral("D:"),
                        server_ ? QStringLiteral("ADO-SQL") : QStringLiteral("ADO-ACCESS")};
    // The server type is spelled ADOSQL here but ADO-SQL in the workstation values; seededSettings
    // looks this one up with the PublishSettings spelling.
    out_.publishDbType = server_ ? QStringLiteral("ADOSQL") : QStringLiteral("ADO-ACCESS");
    out_.publishTable = request_.publishTable;
    makeFolders();
    buildSqliteDatabases();
    writeDesktop();
    writeWorkstationFiles();
    if (server_) buildServerDatabase();
    writeIniFiles();
    // Copied last, when all claims have been made.
    out_.files = layout_.claimed();
    return out_;
}

void Builder::rollback() {
    layout_.rollback();
}

}  // namespace

// The builder lives outside the try block so that its claims survive the exception. By the time
// the rollback runs, unwinding has destroyed the steps' local connections to the files. On failure
// dataSet keeps its default values.
DataSetCreation createDataSet(const DataSetRequest& request) {
    DataSetCreation result;
    Builder builder(request);
    try {
        result.dataSet = builder.build();
        return result;
    } catch (const Failure& f) {
        result.error = f.text;
    } catch (const DbError& e) {
        result.error = e.description();
    }
    builder.rollback();
    return result;
}

}  // namespace vpub
