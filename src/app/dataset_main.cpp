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
    if (const auto status = vpub::runImportTool(arguments, out, err)) return *status;
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        out << vpub::dataSetToolHelp() << '\n' << vpub::importToolHelp();
        return 0;
    }
    return vpub::runDataSetTool(arguments, out, err, &in);
}
