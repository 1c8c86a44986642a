#include "siteimport/import_tool.h"

#include <QCommandLineParser>

#include "siteimport/access_import.h"

namespace vpub {

QString importToolHelp() {
    return QStringLiteral(
        "Usage: vpub-dataset import-access SOURCE TARGET [--dry-run]\n"
        "\n"
        "Copies every user table of the Access file SOURCE (Jet 3 or Jet 4 .mdb, ACE .accdb)\n"
        "into the new SQLite file TARGET, which must not exist. Names are kept as written; one\n"
        "line per table tells the rows read and the rows written. The exit status is 0 only\n"
        "when every table came over whole. --dry-run lists the tables and the types their\n"
        "columns get, and writes nothing.\n");
}

namespace {

int importAccess(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    QCommandLineParser parser;
    const QCommandLineOption dryRun(QStringLiteral("dry-run"),
                                    QStringLiteral("Lists the tables, writes nothing."));
    parser.addOption(dryRun);
    if (!parser.parse(QStringList{QStringLiteral("vpub-dataset")} + arguments)) {
        err << "vpub-dataset: " << parser.errorText() << '\n' << importToolHelp();
        return 2;
    }
    const QStringList positional = parser.positionalArguments();
    const bool dry = parser.isSet(dryRun);
    if (positional.size() != (dry ? 2 : 3) && positional.size() != 3) {
        err << importToolHelp();
        return 2;
    }
    const QString source = positional.value(1);
    const QString target = positional.value(2);
    return reportAccessImport(importAccessFile(source, target, dry), source, dry, out, err);
}

}  // namespace

std::optional<int> runImportTool(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    const QString command = arguments.value(0);
    if (command == QLatin1String("import-access")) return importAccess(arguments, out, err);
    return std::nullopt;
}

}  // namespace vpub
