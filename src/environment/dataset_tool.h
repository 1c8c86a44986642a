#pragma once

#include <QStringList>
#include <QTextStream>

namespace vpub {

// The command line of the tool that creates data sets:
//   vpub-dataset create --folder DIR [--name NAME] [--odbc CONNSTR]
//                       [--password-file FILE | --password-stdin] [--publish-table NAME]
// Returns the exit status: 0 created, 1 not created, 2 a command line it does not understand.
// `in` is read for --password-stdin.
int runDataSetTool(const QStringList& arguments, QTextStream& out, QTextStream& err,
                   QTextStream* in = nullptr);

QString dataSetToolHelp();

}  // namespace vpub
