#include "environment/dataset_tool.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include "database/identifiers.h"
#include "environment/dataset_creation.h"

namespace vpub {

QString dataSetToolHelp() {
    return QStringLiteral(
        "Usage: vpub-dataset create --folder DIR [--name NAME] [--odbc CONNSTR] [--publish-table "
        "NAME]\n"
        "\n"
        "Creates an empty data set below DIR: the workstation file VADIVUD.CFG, the desktop\n"
        "database and Provider.Cfg in DIR/local, the configuration files in DIR/central/INIFILES,\n"
        "and the databases. Without --odbc the databases are SQLite files in DIR/data (KORDB.MDB,\n"
        "ARCHDB.MDB, KORPART.MDB, KORLOG.MDB, SCANDB.MDB and the publish database VPUBLISH.MDB).\n"
        "With --odbc the tables go into that server database; a password in the connection\n"
        "string is moved into DIR/plexora-db-password (mode 0600).\n"
        "\n"
        "Run the publisher on it with RURUVUZ=DIR.\n");
}

namespace {

struct Options {
    QCommandLineOption folder{QStringLiteral("folder"),
                              QStringLiteral("Folder of the new data set."), QStringLiteral("DIR")};
    QCommandLineOption name{QStringLiteral("name"), QStringLiteral("Name of the data set."),
                            QStringLiteral("NAME"), QStringLiteral("Main")};
    QCommandLineOption odbc{QStringLiteral("odbc"),
                            QStringLiteral("ODBC connection string of a server database."),
                            QStringLiteral("CONNSTR")};
    QCommandLineOption table{QStringLiteral("publish-table"),
                             QStringLiteral("Name of the publish table."), QStringLiteral("NAME"),
                             QStringLiteral("PUBLISHED")};
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Shows this text.")};
};

void report(const CreatedDataSet& d, const QString& name, QTextStream& out) {
    out << "Data set \"" << name << "\" created\n"
        << "  workstation file: " << d.workstationConfig << '\n'
        << "  database type:    " << d.workstation.DatabaseType << '\n'
        << "  data folder:      " << d.workstation.DataPath << '\n'
        << "  provider:         " << maskConnectionString(d.providerString) << '\n';
    if (!d.publishLocation.isEmpty()) out << "  publish database: " << d.publishLocation << '\n';
    out << "  publish table:    " << d.publishTable << '\n';
    if (!d.passwordFile.isEmpty()) out << "  password file:    " << d.passwordFile << '\n';
    out << "Use it with RURUVUZ=" << QFileInfo(d.workstationConfig).absolutePath() << '\n';
}

}  // namespace

int runDataSetTool(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    Options o;
    QCommandLineParser parser;
    parser.addOptions({o.folder, o.name, o.odbc, o.table, o.help});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("create"));
    if (!parser.parse(QStringList{QStringLiteral("vpub-dataset")} + arguments)) {
        err << "vpub-dataset: " << parser.errorText() << "\n" << dataSetToolHelp();
        return 2;
    }
    if (parser.isSet(o.help)) {
        out << dataSetToolHelp();
        return 0;
    }
    if (parser.positionalArguments() != QStringList{QStringLiteral("create")} ||
        !parser.isSet(o.folder)) {
        err << dataSetToolHelp();
        return 2;
    }
    DataSetRequest request;
    request.folder = parser.value(o.folder);
    request.name = parser.value(o.name);
    request.odbc = parser.value(o.odbc);
    request.publishTable = parser.value(o.table);
    const DataSetCreation result = createDataSet(request);
    if (!result.ok()) {
        err << "vpub-dataset: " << result.error << '\n';
        return 1;
    }
    report(result.dataSet, request.name, out);
    return 0;
}

}  // namespace vpub
