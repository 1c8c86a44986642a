// vpub-dataset: creates an empty data set for a new site, a test or the demo, and brings a
// Windows site's Access files and configuration over.
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#include "environment/dataset_tool.h"
#include "siteimport/import_tool.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QTextStream in(stdin);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments == QStringList{QStringLiteral("--version")}) {
        out << "vpub-dataset " << VPUB_VERSION << '\n';
        return 0;
    }
    if (const auto status = vpub::runImportTool(arguments, out, err)) return *status;
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        out << vpub::dataSetToolHelp() << '\n'
            << vpub::importToolHelp() << '\n'
            << "Exit status of every command: 0 done, 1 failed, 64 usage error (nothing done).\n"
            << "vpub-dataset --version shows the program's version.\n";
        return 0;
    }
    return vpub::runDataSetTool(arguments, out, err, &in);
}
