#include "run_fixture.h"

#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <stdexcept>

#include "config/list_files.h"
#include "config/settings_file.h"
#include "database/database_type.h"
#include "database/record_set.h"

namespace vpub::test {

namespace {

void writeDrawing(const QString& path) {
    QImage image(400, 300, QImage::Format_Mono);
    image.fill(1);
    QPainter p(&image);
    p.drawRect(10, 10, 380, 280);
    p.drawEllipse(100, 80, 120, 120);
    p.end();
    image.setDotsPerMeterX(7874);
    image.setDotsPerMeterY(7874);
    QImageWriter w(path, "tiff");
    if (!w.write(image)) throw std::runtime_error("cannot write the test drawing");
}

}  // namespace

RunFixture::RunFixture(const QString& odbc) {
    DataSetRequest request;
    request.folder = dir.path();
    request.odbc = odbc;
    const DataSetCreation made = createDataSet(request);
    if (!made.ok()) throw std::runtime_error(made.error.toStdString());
    dataSet = made.dataSet;
    const QString ini = dataSet.workstation.CentralPath + QStringLiteral("/INIFILES/");
    subReadPublisherSettings(ini + QStringLiteral("Vpublisher.Ini"), config.settings);
    subReadFieldMaps(ini + QStringLiteral("VpubMap.Ini"), config.FieldMaps);
    subReadFileTypes(ini + QStringLiteral("VpubExt.Ini"), config.FileTypes);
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
    exportContext.services = services;
    exportContext.centralPath = dataSet.workstation.CentralPath;
    exportContext.tools.converterProgram = binDir() + QStringLiteral("/zuzavizar");
    documents = std::make_unique<DataSetDocuments>(connections, services);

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

void RunFixture::addDocument(const DocumentSpec& d) {
    QDir().mkpath(dir.path() + QStringLiteral("/files"));
    const QString fileDesc = fileFor(d.dwgno);
    if (d.makeFile) writeDrawing(fileDesc + d.ext);
    main().execute(
        QStringLiteral(
            "INSERT INTO [NEWMAIN] ([Dwgno], [Sheetno], [title], [FileDesc], [Ext], "
            "[Revdescription], [Drgtype], [Rev], [archive]) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {d.dwgno, d.sheet, d.title, fileDesc, d.ext, d.revdescription, d.drgtype,
         QStringLiteral("3"), 0});
}

void RunFixture::addRequest(const QString& dwgno, const QString& sheet, bool unpublish,
                            const QString& dbSource, const QString& boid) {
    main().execute(
        QStringLiteral(
            "INSERT INTO [PublishRequest] ([DWGNO], [SHEETNO], [DBSOURCE], [BOID], [UNPUB], "
            "[FAILED], [PUB_BY], [PUB_DATE]) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        {dwgno, sheet, dbSource, boid, unpublish ? -1 : 0, 0, QStringLiteral("alice"),
         QDateTime(QDate(2026, 12, 15), QTime(9, 30))});
}

RunCounts RunFixture::run(bool retry) {
    return subRunPublish(context, retry, &progress);
}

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
