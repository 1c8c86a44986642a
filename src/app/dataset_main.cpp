// vpub-dataset: creates an empty data set for a new site, a test or the demo.
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#include "environment/dataset_tool.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QTextStream in(stdin);
    return vpub::runDataSetTool(app.arguments().mid(1), out, err, &in);
}
