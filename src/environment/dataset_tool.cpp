/*
 * Runs the command line that creates data sets. runDataSetTool parses the arguments, turns down
 * wrong combinations before a password is read or anything is written, then fetches the password,
 * fills a DataSetRequest and passes it to createDataSet. Results and help asked for go to the
 * output stream, while complaints, warnings and the help shown after a usage error go to the error
 * stream. The caller supplies all streams, including the input a password may come from.
 */
#include "environment/dataset_tool.h"

#include <sysexits.h>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "database/identifiers.h"
#include "environment/dataset_creation.h"

namespace vpub {

QString dataSetToolHelp() {
    return QStringLiteral(
        "Usage: vpub-dataset create --folder DIR [--name NAME] [--odbc CONNSTR]\n"
        "                           [--password-file FILE | --password-stdin] [--publish-table "
        "NAME]\n"
        "\n"
        "Creates an empty data set below DIR: the workstation file VADIVUD.CFG, the desktop\n"
        "database and Provider.Cfg in DIR/local, the configuration files in DIR/central/INIFILES,\n"
        "and the databases. Without --odbc the databases are SQLite files in DIR/data (KORDB.MDB,\n"
        "ARCHDB.MDB, KORPART.MDB, KORLOG.MDB, SCANDB.MDB and the publish database VPUBLISH.MDB).\n"
        "With --odbc the tables go into that server database, and the server's password into\n"
        "DIR/plexora-db-password (mode 0600). Give the password with --password-file (its first\n"
        "line) or --password-stdin (the first line read): a PWD= in CONNSTR still works, but\n"
        "every user of the machine can read it in the process list.\n"
        "\n"
        "Run the publisher on it with RURUVUZ=DIR.\n"
        "\n"
        "Exit status: 0 done, 1 failed (an existing data set is never written over), 64 usage\n"
        "error (an unknown option or a missing value; nothing done).\n");
}

namespace {

// One object holds the definitions, so the same options serve for registering them with the parser
// and for looking up their values later.
struct Options {
    QCommandLineOption folder{QStringLiteral("folder"),
                              QStringLiteral("Folder of the new data set."), QStringLiteral("DIR")};
    // A default given here is what parser.value returns when the option is missing.
    QCommandLineOption name{QStringLiteral("name"), QStringLiteral("Name of the data set."),
                            QStringLiteral("NAME"), QStringLiteral("Main")};
    QCommandLineOption odbc{QStringLiteral("odbc"),
                            QStringLiteral("ODBC connection string of a server database."),
                            QStringLiteral("CONNSTR")};
    QCommandLineOption passwordFile{
        QStringLiteral("password-file"),
        QStringLiteral("File whose first line is the server's password."), QStringLiteral("FILE")};
    QCommandLineOption passwordStdin{
        QStringLiteral("password-stdin"),
        QStringLiteral("Reads the server's password from standard input.")};
    QCommandLineOption table{QStringLiteral("publish-table"),
                             QStringLiteral("Name of the publish table."), QStringLiteral("NAME"),
                             QStringLiteral("PUBLISHED")};
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Shows this text.")};
};

// Prints what was made and what to do next. The lines for the publish database and the password
// file appear only when those fields are filled: a server data set has no publish database file,
// and one without a password has no password file.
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
    out << "The selection rules ("
        << QDir(d.workstation.CentralPath).filePath(QStringLiteral("INIFILES/VpubSelect.Ini"))
        << ") are empty: no document passes them, so a run would remove every request as "
           "\"failed selection\". Write one rule per line before the first run, e.g. "
           "[DRGTYPE]='ASSEMBLY'.\n";
}

// Only the extracted secret counts; the cleaned string that the call returns is dropped. A secret
// that comes back empty means there is no password.
bool hasPasswordEntry(const QString& connectionString) {
    QString secret;
    withoutConnectionSecret(connectionString, &secret);
    return !secret.isEmpty();
}

// The first line of the text, without its line end.
QString firstLine(const QString& text) {
    // Removing the carriage return lets files with Windows line ends work: "pw\r\nnote" gives
    // "pw".
    return text.section(QLatin1Char('\n'), 0, 0).remove(QLatin1Char('\r'));
}

// The password the options give; "" with `problem` set when it cannot be read.
QString optionPassword(const QCommandLineParser& parser, const Options& o, QTextStream* in,
                       QString& problem) {
    // Standard input is looked at first, but runDataSetTool has already refused the two options
    // together.
    if (parser.isSet(o.passwordStdin)) {
        // Without an input stream the line is empty, so it is reported like an empty input.
        const QString line = in ? in->readLine() : QString();
        if (line.isEmpty()) problem = QStringLiteral("no password on standard input");
        return line;
    }
    // No password option is no problem: the result is empty and createDataSet falls back on the
    // password in the ODBC string, if there is one.
    if (!parser.isSet(o.passwordFile)) return {};
    QFile file(parser.value(o.passwordFile));
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QLatin1String("cannot read ") + file.fileName() + QLatin1String(": ") +
                  file.errorString();
        return {};
    }
    const QString line = firstLine(QString::fromUtf8(file.readAll()));
    // An empty first line is an error even when later lines hold text.
    if (line.isEmpty()) problem = file.fileName() + QLatin1String(" holds no password");
    return line;
}

}  // namespace

int runDataSetTool(const QStringList& arguments, QTextStream& out, QTextStream& err,
                   QTextStream* in) {
    Options o;
    QCommandLineParser parser;
    parser.addOptions({o.folder, o.name, o.odbc, o.passwordFile, o.passwordStdin, o.table, o.help});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("create"));
    // The parser skips the first entry as the program's name, so one is put in front; the caller
    // passes the arguments without it. parse() reports errors through its result, where process()
    // would end the program.
    if (!parser.parse(QStringList{QStringLiteral("vpub-dataset")} + arguments)) {
        err << "vpub-dataset: " << parser.errorText() << "\n" << dataSetToolHelp();
        return EX_USAGE;
    }
    // Handled before the checks below, so help works without a command or a folder.
    if (parser.isSet(o.help)) {
        out << dataSetToolHelp();
        return 0;
    }
    // The positional arguments must be exactly "create": a missing command, another word or a
    // second word gives the usage status.
    if (parser.positionalArguments() != QStringList{QStringLiteral("create")} ||
        !parser.isSet(o.folder)) {
        err << dataSetToolHelp();
        return EX_USAGE;
    }
    const bool passwordOption = parser.isSet(o.passwordFile) || parser.isSet(o.passwordStdin);
    if (parser.isSet(o.passwordFile) && parser.isSet(o.passwordStdin)) {
        err << "vpub-dataset: give the password one way only\n";
        return EX_USAGE;
    }
    // A separate password needs a server to go to, and the ODBC string must not bring a second
    // one. Both are refused here rather than settled by precedence.
    if (passwordOption && (!parser.isSet(o.odbc) || hasPasswordEntry(parser.value(o.odbc)))) {
        err << "vpub-dataset: --password-file and --password-stdin go with an --odbc connection "
               "string that holds no password\n";
        return EX_USAGE;
    }
    DataSetRequest request;
    request.folder = parser.value(o.folder);
    // The parser's defaults always replace those of DataSetRequest, so a changed default name has
    // to be changed in Options to show on the command line. The same goes for the publish table.
    request.name = parser.value(o.name);
    request.odbc = parser.value(o.odbc);
    request.publishTable = parser.value(o.table);
    // Only a warning: the run goes on with the password from the string. No password option can be
    // set at this point, since that pair was refused above.
    if (hasPasswordEntry(request.odbc))
        err << "vpub-dataset: warning: the password given in --odbc can be read by every user "
               "of this machine in the process list; use --password-file or --password-stdin\n";
    QString problem;
    request.password = optionPassword(parser, o, in, problem);
    // Stops before createDataSet, so an unreadable or empty password leaves no files behind. The
    // status is 1, not the usage status, because the command line itself was in order.
    if (!problem.isEmpty()) {
        err << "vpub-dataset: " << problem << '\n';
        return 1;
    }
    const DataSetCreation result = createDataSet(request);
    if (!result.ok()) {
        err << "vpub-dataset: " << result.error << '\n';
        return 1;
    }
    report(result.dataSet, request.name, out);
    return 0;
}

}  // namespace vpub
