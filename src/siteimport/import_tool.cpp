/*
 * Turns the command line of the two import commands into calls of importAccessFile and importSite,
 * and their results into an exit status. runImportTool picks the command by the first argument and
 * passes the whole list on, so the command word itself counts as a positional argument in both
 * handlers. Results and progress go to out, complaints to err.
 */
#include "siteimport/import_tool.h"

#include <sysexits.h>
#include <QCommandLineParser>

#include "config/path_maps.h"
#include "siteimport/access_import.h"
#include "siteimport/site_import.h"

namespace vpub {

// Covers both commands and is printed to err when the parser refuses the options or the number of
// arguments is wrong. It is fixed text, so a change to the options below has to be made here too.
QString importToolHelp() {
    return QStringLiteral(
        "Usage: vpub-dataset import-access SOURCE TARGET [--dry-run]\n"
        "\n"
        "Copies every user table of the Access file SOURCE (Jet 3 or Jet 4 .mdb, ACE .accdb)\n"
        "into the new SQLite file TARGET, which must not exist. Names are kept as written; one\n"
        "line per table tells the rows read and the rows written. The exit status is 0 only\n"
        "when every table came over whole. --dry-run lists the tables and the types their\n"
        "columns get, and writes nothing.\n"
        "\n"
        "Usage: vpub-dataset import-site WINDOWS_SITE_FOLDER --folder DIR [--map "
        "PREFIX=FOLDER]...\n"
        "\n"
        "Moves a Windows site into a new data set in DIR. WINDOWS_SITE_FOLDER holds the site's\n"
        "VADIVUD.CFG and, in a folder named after each drive letter (C, F, ...) or network\n"
        "server, the folders it names (F:\\PLEXORA\\DATA as F/PLEXORA/DATA). The Access files of\n"
        "the data folder and the desktop database become SQLite files; Provider.Cfg, the\n"
        "configuration files and VADIVUD.CFG are written for this machine. Each --map names\n"
        "where a Windows folder is here (--map 'F:\\DRAWINGS\\=/srv/drawings/'): the rows go into\n"
        "VpubPaths.Ini, through which the documents' stored paths are opened. Paths it could not\n"
        "map are listed.\n");
}

namespace {

int importAccess(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    QCommandLineParser parser;
    const QCommandLineOption dryRun(QStringLiteral("dry-run"),
                                    QStringLiteral("Lists the tables, writes nothing."));
    parser.addOption(dryRun);
    // QCommandLineParser takes the first entry for the program name and skips it, hence the name
    // put in front; without it the command word would be swallowed.
    if (!parser.parse(QStringList{QStringLiteral("vpub-dataset")} + arguments)) {
        err << "vpub-dataset: " << parser.errorText() << '\n' << importToolHelp();
        return EX_USAGE;
    }
    const QStringList positional = parser.positionalArguments();
    const bool dry = parser.isSet(dryRun);
    // The command word is counted: "import-access A.mdb B.db" gives three. With --dry-run two are
    // enough, as the target is not looked at, but a third is accepted, so that the option can be
    // added to a complete command line.
    if (positional.size() != (dry ? 2 : 3) && positional.size() != 3) {
        err << importToolHelp();
        return EX_USAGE;
    }
    const QString source = positional.value(1);
    // value() gives an empty string when a dry run names no target.
    const QString target = positional.value(2);
    return reportAccessImport(importAccessFile(source, target, dry), source, dry, out, err);
}

int importSiteCommand(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    QCommandLineParser parser;
    const QCommandLineOption folder(QStringLiteral("folder"),
                                    QStringLiteral("Folder of the new data set."),
                                    QStringLiteral("DIR"));
    const QCommandLineOption map(QStringLiteral("map"),
                                 QStringLiteral("A Windows prefix and its folder here."),
                                 QStringLiteral("PREFIX=FOLDER"));
    parser.addOptions({folder, map});
    if (!parser.parse(QStringList{QStringLiteral("vpub-dataset")} + arguments)) {
        err << "vpub-dataset: " << parser.errorText() << '\n' << importToolHelp();
        return EX_USAGE;
    }
    if (parser.positionalArguments().size() != 2 || !parser.isSet(folder)) {
        err << importToolHelp();
        return EX_USAGE;
    }
    SiteImportRequest request;
    request.siteFolder = parser.positionalArguments().value(1);
    request.folder = parser.value(folder);
    for (const QString& row : parser.values(map)) {
        // The first "=" divides the row, so the folder may contain further ones but the prefix may
        // not. In F:\DRAWINGS\=/srv/drawings/ it stands at index 12: the 12 characters before it
        // are the prefix, the rest after it is the folder.
        const qsizetype cut = row.indexOf(QLatin1Char('='));
        // Refuses a row without "=" (cut is -1), one with an empty prefix (cut is 0), a prefix
        // that is no Windows path, and an empty folder. One bad row stops the command before
        // anything is imported.
        if (cut <= 0 || !fnIsWindowsPath(row.left(cut)) || cut + 1 >= row.size()) {
            err << "vpub-dataset: --map wants WINDOWS_PREFIX=FOLDER, not " << row << '\n';
            return EX_USAGE;
        }
        request.maps.append({row.left(cut), row.mid(cut + 1)});
    }
    const SiteImportResult result = importSite(request, out);
    if (!result.error.isEmpty()) {
        err << "vpub-dataset: " << result.error << '\n';
        return 1;
    }
    // Unmapped paths are no error: the data set has been made by now, and the list tells the user
    // which prefixes are still to be added.
    if (!result.notMapped.isEmpty()) {
        out << result.notMapped.size() << " path(s) not mapped: add their prefixes to "
            << "VpubPaths.Ini (the Windows Paths view of the editor) or give --map\n";
        for (const QString& line : result.notMapped) out << "  " << line << '\n';
    }
    if (!result.complete) err << "vpub-dataset: not every Access table came over whole\n";
    return result.ok() ? 0 : 1;
}

}  // namespace

std::optional<int> runImportTool(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    // value(0) is an empty string for an empty list, which matches neither command and so ends in
    // std::nullopt like an unknown word.
    const QString command = arguments.value(0);
    if (command == QLatin1String("import-access")) return importAccess(arguments, out, err);
    if (command == QLatin1String("import-site")) return importSiteCommand(arguments, out, err);
    return std::nullopt;
}

}  // namespace vpub
