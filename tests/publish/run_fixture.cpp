/*
 * Builds a complete publisher set-up in a temporary folder, lets a test fill it with documents and
 * requests, runs the real publish code on it and reads the tables back. The constructor does the
 * wiring: it creates the data set, reads its INI files and ties connections, services and
 * documents into the one context that run() hands to subRunPublish. That context holds pointers to
 * the configuration and export settings, so what a test changes in them after construction counts
 * in its next run.
 */
#include "run_fixture.h"

#include <QDir>

#include "config/list_files.h"
#include "config/settings_file.h"
#include "database/database_type.h"
#include "database/record_set.h"
#include "support/sample_data_set.h"
#include "support/sample_files.h"

namespace vpub::test {

RunFixture::RunFixture(const QString& odbc) {
    dataSet = makeDataSet(dir.path(), odbc);
    const QString ini = dataSet.workstation.CentralPath + QStringLiteral("/INIFILES/");
    subReadPublisherSettings(ini + QStringLiteral("Vpublisher.Ini"), config.settings);
    subReadFieldMaps(ini + QStringLiteral("VpubMap.Ini"), config.FieldMaps);
    subReadFileTypes(ini + QStringLiteral("VpubExt.Ini"), config.FileTypes);
    // The selections are set here by hand, while settings, field maps and file types above come
    // from the data set's INI files.
    config.Selections = {QStringLiteral("[DRGTYPE]='ASSEMBLY'"),
                         QStringLiteral("[DRGTYPE]='DATASHEET'")};

    connections.paths =
        buildDatabasePaths(dataSet.workstation.DataPath, dataSet.workstation.LocalPath);
    if (odbc.isEmpty()) {
        connections.DatabaseType = QStringLiteral("ADOACCESS");
        connections.MainConnection =
            DataSetConnections::sqliteConnection(connections.paths.MainDbPath);
        connections.MainConnection->open();
    } else {
        connections.DatabaseType = QStringLiteral("ADOSQL");
        connections.ProviderString = dataSet.providerString;
        connections.ServerConnection = connections.serverConnection();
        connections.ServerConnection->open();
    }

    const Services services{&messages, &pump, &system, &reporter};
    reporter.blnInteractive = true;
    exportContext.centralPath = dataSet.workstation.CentralPath;
    exportContext.tools.converterProgram = binDir() + QStringLiteral("/zuzavizar");
    documents = std::make_unique<DataSetDocuments>(connections, services);

    // The context points at members of this very object, so it is usable just as long as the
    // fixture lives and stays where it is.
    context.services = services;
    context.config = &config;
    context.localPath = dataSet.workstation.LocalPath;
    context.documents = documents.get();
    context.connections = &connections;
    context.exportContext = &exportContext;
}

QString RunFixture::fileFor(const QString& dwgno) const {
    return dir.path() + QStringLiteral("/files/") + dwgno;
}

// The row keeps path and extension apart: AB-0001-01 with .TIF is stored as files/AB-0001-01 plus
// .TIF, and the drawing is written under the two joined. With makeFile false the row names a file
// that the test must write itself or wants absent.
void RunFixture::addDocument(const DocumentSpec& d) {
    QDir().mkpath(dir.path() + QStringLiteral("/files"));
    const QString fileDesc = fileFor(d.dwgno);
    if (d.makeFile) writeDrawing(fileDesc + d.ext);
    SampleDocument document{d.dwgno, fileDesc};
    document.sheet = d.sheet;
    document.title = d.title;
    document.ext = d.ext;
    document.revdescription = d.revdescription;
    document.drgtype = d.drgtype;
    insertDocument(main(), document);
}

void RunFixture::addRequest(const QString& dwgno, const QString& sheet, bool unpublish,
                            const QString& dbSource, const QString& boid) {
    SampleRequest request;
    request.dwgno = dwgno;
    request.sheet = sheet;
    request.dbSource = dbSource;
    request.boid = boid;
    request.unpublish = unpublish;
    insertRequest(main(), request);
}

RunCounts RunFixture::run(bool retry) {
    return subRunPublish(context, retry, &progress);
}

// Opened at the first call and kept for later ones. The stored type picks either the server's
// provider string or the path of the publish file as target.
Connection& RunFixture::publishDb() {
    if (!publish_) {
        const bool server = databaseBackend(dataSet.publishDbType, TypeSpelling::PublishSettings) ==
                            BackendKind::Odbc;
        publish_ = std::make_unique<Connection>(
            ConnectionSpec{server ? BackendKind::Odbc : BackendKind::Sqlite,
                           server ? dataSet.providerString : dataSet.publishLocation,
                           {},
                           {},
                           false,
                           10000});
        publish_->open();
    }
    return *publish_;
}

// Cells follow the field order of the record set, so expected texts must list columns as the query
// does. A query without rows gives an empty list.
QStringList RunFixture::rows(Connection& c, const QString& sql) {
    QStringList out;
    RecordSet rs;
    rs.open(c, sql);
    while (!rs.eof()) {
        QStringList cells;
        for (const ColumnInfo& f : rs.fields())
            cells << f.name + QLatin1Char('=') + rs.text(f.name);
        out << cells.join(QLatin1Char('|'));
        rs.moveNext();
    }
    return out;
}

}  // namespace vpub::test
