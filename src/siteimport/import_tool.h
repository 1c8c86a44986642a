#pragma once

#include <QStringList>
#include <QTextStream>
#include <optional>

namespace vpub {

// The import commands of vpub-dataset:
//   vpub-dataset import-access SOURCE.mdb TARGET [--dry-run]
//   vpub-dataset import-site WINDOWS_SITE_FOLDER --folder DIR [--map PREFIX=FOLDER]...
// std::nullopt when the arguments name neither command; else the exit status: 0 done, 1 not
// (or not whole), 2 a command line it does not understand.
std::optional<int> runImportTool(const QStringList& arguments, QTextStream& out, QTextStream& err);

QString importToolHelp();

}  // namespace vpub
