/*
 * Turns a copy of a Windows site into a new data set: its Access files become SQLite files, its
 * configuration is rewritten with the new paths, and the databases and tables the site lacked are
 * added. importSite runs one SiteImporter, which finds the site's folders, checks that what it
 * will read lies inside the site, and then starts writing. The steps share state and depend on
 * their order: the files imported first are recorded so that settings naming them can be
 * redirected, and the settings written then decide which publish database is completed. A path
 * without a mapping is reported and kept, while a Failure or DbError ends the run and rolls the
 * written files back.
 */
#include "siteimport/site_import.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "config/list_files.h"
#include "config/path_maps.h"
#include "config/settings_file.h"
#include "config/text_file.h"
#include "database/connection.h"
#include "database/database_type.h"
#include "database/db_error.h"
#include "database/record_set.h"
#include "environment/dataset_layout.h"
#include "environment/dataset_schema.h"
#include "environment/provider_file.h"
#include "environment/workstation_files.h"
#include "platform/case_lookup.h"
#include "platform/paths.h"
#include "siteimport/access_import.h"

namespace vpub {

namespace {

// Ends the import from any depth of the steps below. importSite catches it, rolls back and hands
// the text to the caller as the error, so the text has to make sense without further context.
struct Failure {
    QString text;
};

// Compares two Windows paths as text, without looking at the disk. Slashes, trailing separators,
// outer spaces and letter case make no difference: "F:/Data/ " and "f:\data" are the same path.
// Two blank paths also count as equal.
bool samePath(const QString& a, const QString& b) {
    auto norm = [](QString p) {
        p = p.trimmed().replace(QLatin1Char('/'), QLatin1Char('\\'));
        while (p.endsWith(QLatin1Char('\\'))) p.chop(1);
        return p;
    };
    return norm(a).compare(norm(b), Qt::CaseInsensitive) == 0;
}

// Serves one import: run() fills the members step by step, and later steps read what earlier ones
// left. It keeps references to the request and the output stream, so both must outlive it.
class SiteImporter {
public:
    SiteImporter(const SiteImportRequest& r, QTextStream& out)
        : request_(r), out_(out), layout_(r.folder) {}
    SiteImportResult run();
    // Removes the files written so far (after a failure).
    void rollback();

private:
    QString target(const char* sub) const { return layout_.path(sub); }
    // The file or folder of the site copy behind a Windows path, or "" when no row maps it, when
    // nothing is there, or when several names differ only in letter case. Callers that must tell
    // these cases apart have to ask again, as requiredFolder does.
    QString locate(const QString& windowsPath) const;
    // What the import reads, found the same way for the check and for the reading.
    QStringList dataFiles() const;
    QString desktopFile() const;
    QString providerFile() const;
    QString siteIniFolder() const;
    QString siteIniFile(const char* name) const;
    QStringList jobOptionFiles() const;
    QString siteDatabase(const QString& value) const;
    // Throws when `path` (after following links) lies outside the site folder.
    void requireInsideSite(const QString& path, const QString& what) const;
    void checkReads() const;
    QString requiredFolder(const QString& windowsPath, const char* what) const;
    void claim(const QString& path);
    void makeFolders();
    void importDataFiles();
    QString importAccess(const QString& source, const QString& target);
    void importDesktop();
    void fixDataSetRows(Connection& desktop);
    void writeProvider();
    void writeWorkstation();
    void writeConfiguration();
    QString movedPath(const QString& key, const QString& value, bool database);
    void completeDataSet();
    void completeDatabase(const QString& file, const std::function<void(Connection&)>& tables,
                          const QString& firstTable);
    void notMapped(const QString& what, const QString& value);

    const SiteImportRequest& request_;
    QTextStream& out_;
    DataSetLayout layout_;
    SiteImportResult result_;
    // Used only to find what is read. Paths written into the new data set go through request_.maps
    // alone, because the drive folder rows lead into the site copy, which the new data set must
    // not depend on.
    PathMapList siteMaps_;  // the request's rows, then the site folder's drive folders
    // By position: 0 local, 1 central, 2 data and 4 temp folder, which the new data set replaces
    // with its own; 3, 5 and 6 are carried over unchanged, and 6 also tells whether the databases
    // are on a server.
    QString values_[7];     // VADIVUD.CFG as the site wrote it
    QString siteLocal_, siteCentral_, siteData_;
    // Filled by importAccess and searched by movedPath, so that a database named by a setting is
    // not imported a second time.
    QList<std::pair<QString, QString>> movedFiles_;  // site file -> new file
    // Set by writeConfiguration and read by completeDataSet, which therefore has to run after it.
    PublisherSettings settings_;                     // as written for the new data set
};

QString SiteImporter::locate(const QString& windowsPath) const {
    const QString mapped = fnMapWindowsPath(windowsPath, siteMaps_);
    if (mapped.isEmpty()) return {};
    const CaseLookup found = fnFindIgnoringCase(mapped);
    return found.ambiguous.isEmpty() && QFileInfo::exists(found.path) ? found.path : QString();
}

QString SiteImporter::requiredFolder(const QString& windowsPath, const char* what) const {
    const QString mapped = fnMapWindowsPath(windowsPath, siteMaps_);
    // Asked before locate, which answers "" for an ambiguous name too; without this the user would
    // be told that the folder is absent when in fact there are two of it.
    const QString ambiguous = mapped.isEmpty() ? QString() : fnFindIgnoringCase(mapped).ambiguous;
    if (!ambiguous.isEmpty())
        throw Failure{QLatin1String("The ") + QLatin1String(what) + QLatin1String(" ") +
                      windowsPath +
                      QLatin1String(" is more than one folder when letter case is "
                                    "ignored: ") +
                      ambiguous};
    const QString found = locate(windowsPath);
    if (found.isEmpty() || !QFileInfo(found).isDir())
        throw Failure{QLatin1String("The ") + QLatin1String(what) + QLatin1String(" ") +
                      windowsPath + QLatin1String(" of VADIVUD.CFG is not in ") +
                      request_.siteFolder + QLatin1String(" (nor where a --map row puts it)")};
    return found;
}

QStringList SiteImporter::dataFiles() const {
    QStringList files;
    // Sorted by name, so that the import order and the printed report do not depend on the file
    // system. The suffix test ignores letter case: "Kordb.Mdb" is taken as well.
    for (const QString& name : QDir(siteData_).entryList(QDir::Files, QDir::Name)) {
        const QString suffix = QFileInfo(name).suffix().toUpper();
        if (suffix == QLatin1String("MDB") || suffix == QLatin1String("ACCDB"))
            files << QDir(siteData_).filePath(name);
    }
    return files;
}

QString SiteImporter::desktopFile() const {
    if (siteLocal_.isEmpty()) return {};
    const QString found =
        fnFindIgnoringCase(QDir(siteLocal_).filePath(QStringLiteral("DESKTOP2000.MDB"))).path;
    return QFileInfo(found).isFile() ? found : QString();
}

QString SiteImporter::providerFile() const {
    if (siteLocal_.isEmpty()) return {};
    const QString found =
        fnFindIgnoringCase(QDir(siteLocal_).filePath(QStringLiteral("Provider.Cfg"))).path;
    return QFileInfo::exists(found) ? found : QString();
}

// The path comes back even when no such folder exists; it is "" only while the central folder is
// unknown. Callers that care have to test for existence.
QString SiteImporter::siteIniFolder() const {
    return siteCentral_.isEmpty()
               ? QString()
               : fnFindIgnoringCase(QDir(siteCentral_).filePath(QStringLiteral("INIFILES"))).path;
}

QString SiteImporter::siteIniFile(const char* name) const {
    return fnFindIgnoringCase(QDir(siteIniFolder()).filePath(QLatin1String(name))).path;
}

QStringList SiteImporter::jobOptionFiles() const {
    QStringList files;
    const QDir ini(siteIniFolder());
    // Qt matches name filters without regard to letter case unless told otherwise, so
    // "Print.JobOptions" is found too.
    for (const QString& name : ini.entryList({QStringLiteral("*.joboptions")}, QDir::Files))
        files << ini.filePath(name);
    return files;
}

// The site's file that a database setting names, when there is one to import.
QString SiteImporter::siteDatabase(const QString& value) const {
    // A value that is no Windows path names no file of the site, so it is left to the caller as it
    // stands.
    if (!fnIsWindowsPath(value)) return {};
    const QString site = locate(value);
    return !site.isEmpty() && QFileInfo(site).isFile() ? site : QString();
}

// The site copy may come from anybody, and the import often runs as root: a name with ".."
// in it or a link would otherwise let it bring any file of this machine into the new data
// set, where its owner can read it.
void SiteImporter::requireInsideSite(const QString& path, const QString& what) const {
    // Canonical paths have links and ".." resolved, and are empty for something that does not
    // exist. An empty result on either side is refused, so a link that leads nowhere does not
    // pass.
    const QString site = QFileInfo(request_.siteFolder).canonicalFilePath();
    const QString real = QFileInfo(path).canonicalFilePath();
    // The added slash keeps a neighbour with a longer name out: for the site /srv/site,
    // /srv/site/F/data passes and /srv/site2/data does not.
    if (!site.isEmpty() && !real.isEmpty() &&
        (real == site || real.startsWith(site + QLatin1Char('/'))))
        return;
    throw Failure{QLatin1String("The ") + what + QLatin1Char(' ') + path +
                  (real.isEmpty() || real == QFileInfo(path).absoluteFilePath()
                       ? QString()
                       : QLatin1String(" (") + real + QLatin1Char(')')) +
                  QLatin1String(" lies outside the site folder ") + request_.siteFolder +
                  QLatin1String(": it is not read, and nothing is imported")};
}

// Everything the import will read, before anything is written.
void SiteImporter::checkReads() const {
    // A --map row may say where these folders are, but that place still has to be within the site
    // folder, or the import stops here.
    requireInsideSite(siteCentral_, QStringLiteral("central folder"));
    requireInsideSite(siteData_, QStringLiteral("data folder"));
    if (!siteLocal_.isEmpty()) requireInsideSite(siteLocal_, QStringLiteral("local folder"));
    for (const QString& file : dataFiles()) requireInsideSite(file, QStringLiteral("Access file"));
    for (const QString& file : {desktopFile(), providerFile()})
        if (!file.isEmpty()) requireInsideSite(file, QStringLiteral("file"));
    const QString ini = siteIniFolder();
    // Without the folder there are no configuration files to check, and no Vpublisher.Ini that
    // could name a database elsewhere in the site.
    if (!QFileInfo::exists(ini)) return;
    requireInsideSite(ini, QStringLiteral("folder"));
    for (const char* name :
         {"Vpublisher.Ini", "VpubMap.Ini", "VpubSelect.Ini", "VpubSelectPlus.Ini", "VpubExt.Ini"}) {
        const QString file = siteIniFile(name);
        // A link whose target is gone does not "exist" for Qt; the second test sends it to the
        // check as well, where it is refused instead of being passed over.
        if (QFileInfo::exists(file) || QFileInfo(file).isSymLink())
            requireInsideSite(file, QStringLiteral("configuration file"));
    }
    for (const QString& file : jobOptionFiles())
        requireInsideSite(file, QStringLiteral("job-options file"));
    // The two databases named here may lie outside the data folder, where dataFiles() does not see
    // them, yet movedPath will import them. The settings are read only after Vpublisher.Ini itself
    // has passed the check.
    PublisherSettings settings;
    subReadPublisherSettings(siteIniFile("Vpublisher.Ini"), settings);
    for (const QString& value :
         {settings.SOURCEDB_MAINDB_LOCATION, settings.PUBLISHDB_MAINDB_LOCATION}) {
        const QString database = siteDatabase(value);
        if (!database.isEmpty()) requireInsideSite(database, QStringLiteral("database"));
    }
}

void SiteImporter::claim(const QString& path) {
    // Has to come before the file is created, since a refused claim is reported as a file that was
    // already there.
    if (!layout_.claim(path))
        throw Failure{path + QLatin1String(" already exists: a data set is not made over another")};
}

void SiteImporter::makeFolders() {
    const QString notMade = layout_.makeFolders();
    if (!notMade.isEmpty()) throw Failure{QLatin1String("Cannot create the folder ") + notMade};
}

// Brings one Access file over and prints its table report, indented. The report goes out before
// the error is tested, so that the output shows how far a failed file got.
QString SiteImporter::importAccess(const QString& source, const QString& targetPath) {
    claim(targetPath);
    const AccessImport imported = importAccessFile(source, targetPath, false);
    QString report;
    QTextStream lines(&report);
    reportAccessImport(imported, source, false, lines, lines);
    lines.flush();
    for (const QString& line : report.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out_ << "  " << line << '\n';
    if (!imported.error.isEmpty())
        throw Failure{QLatin1String("The Access file ") + source +
                      QLatin1String(" could not be imported: ") + imported.error};
    // Tables that came over only in part do not stop the import. They make the whole result
    // incomplete, and a later file that is whole cannot turn that back.
    result_.complete = result_.complete && imported.ok();
    movedFiles_.append({source, targetPath});
    return targetPath;
}

void SiteImporter::importDataFiles() {
    out_ << "Access files of " << siteData_ << ":\n";
    // The publisher looks for its databases under their upper-case names.
    for (const QString& file : dataFiles())
        importAccess(file, QDir(target("data")).filePath(QFileInfo(file).fileName().toUpper()));
}

// Points the rows of the desktop database at their new folders. The row whose DATAPATH is the
// site's data folder stands for the imported data set and gets the new folders without any
// mapping; the others are data sets that were not imported, so their paths go through the
// request's rows.
void SiteImporter::fixDataSetRows(Connection& desktop) {
    if (!desktop.findTable(QStringLiteral("DATASET2K"))) return;
    RecordSet rows;
    // The rows are changed while the loop walks over them, which needs a cursor that can be
    // updated.
    rows.open(desktop, QStringLiteral("SELECT * FROM [DATASET2K]"), {}, CursorType::Keyset,
              LockType::Optimistic);
    for (; !rows.eof(); rows.moveNext()) {
        const QString name = rows.text(QStringLiteral("NAME"));
        if (samePath(rows.text(QStringLiteral("DATAPATH")), values_[2])) {
            rows.setValue(QStringLiteral("DATAPATH"), target("data"));
            rows.setValue(QStringLiteral("CENTRALPATH"), target("central"));
            rows.setValue(QStringLiteral("TEMP"), target("temp"));
            rows.update();
            out_ << "  data set \"" << name << "\" now uses " << target("data") << '\n';
            continue;
        }
        for (const char* column : {"DATAPATH", "CENTRALPATH", "TEMP"}) {
            const QString value = rows.text(QLatin1String(column));
            if (!fnIsWindowsPath(value)) continue;
            // A path that no row maps stays in the table as it was and is listed for the user to
            // settle.
            const QString mapped = fnMapWindowsPath(value, request_.maps);
            if (mapped.isEmpty()) {
                notMapped(QStringLiteral("data set \"%1\" %2").arg(name, QLatin1String(column)),
                          value);
            } else {
                rows.setValue(QLatin1String(column), mapped);
                rows.update();
            }
        }
    }
    rows.close();
}

void SiteImporter::importDesktop() {
    const QString desktopTarget = QDir(target("local")).filePath(QStringLiteral("DESKTOP2000.MDB"));
    const QString found = desktopFile();
    ConnectionSpec spec;
    spec.target = desktopTarget;
    if (!found.isEmpty()) {
        out_ << "Desktop database:\n";
        importAccess(found, desktopTarget);
        // Opened only now, because importAccessFile puts the file in place once its tables have
        // been written.
        Connection desktop(spec);
        desktop.open();
        fixDataSetRows(desktop);
        return;
    }
    // No desktop database came with the site: one row for the imported data set.
    claim(desktopTarget);
    // Set on this branch only: after an import the file is already there, and a connection that
    // made an empty one would hide its loss.
    spec.createIfMissing = true;
    Connection desktop(spec);
    desktop.open();
    schema::createDesktopTables(desktop);
    schema::addDataSetEntry(
        desktop, {QStringLiteral("Main"), QStringLiteral("Microsoft.Jet.OLEDB.4.0"), values_[6],
                  target("data"), target("central"), target("temp"), values_[5], values_[3],
                  QStringLiteral("37"), QStringLiteral("35"), QStringLiteral("DD/MM/YYYY")});
    out_ << "Desktop database: none in the site; " << desktopTarget
         << " made with the data set \"Main\"\n";
}

void SiteImporter::writeProvider() {
    QStringList lines;
    if (const QString found = providerFile(); !found.isEmpty())
        if (const auto text = readTextFile(found)) lines = splitLines(*text);
    // The file is read by line position. A line that is blank or beyond the end gives the
    // fallback, so with a two-line file the date wildcard and format come from "#" and
    // "DD/MM/YYYY", and without a file all four values are fallbacks.
    auto line = [&](int i, const char* fallback) {
        const QString v = lines.value(i).trimmed();
        return v.isEmpty() ? QLatin1String(fallback) : v;
    };
    claim(providerFilePath(target("local")));
    if (!fnSaveProvider(target("local"), line(0, "Microsoft.Jet.OLEDB.4.0"), line(1, "%"),
                        line(2, "#"), line(3, "DD/MM/YYYY"), nullptr))
        throw Failure{QLatin1String("Cannot write ") + providerFilePath(target("local"))};
}

void SiteImporter::writeWorkstation() {
    const QString path = QDir(request_.folder).absoluteFilePath(QStringLiteral("VADIVUD.CFG"));
    claim(path);
    // The folders are those of the new data set, while values 3, 5 and 6 stay as the site had
    // them.
    const WorkstationConfig w{target("local"), target("central"), target("data"), values_[3],
                              target("temp"),  values_[5],        values_[6]};
    if (!subSaveWorkstationConfig(path, w)) throw Failure{QLatin1String("Cannot write ") + path};
    out_ << "Workstation file " << path
         << " (use it with RURUVUZ=" << QDir(request_.folder).absolutePath() << ")\n";
}

// Records a path that someone has to set by hand. It goes both to the result and to the printed
// output, and the import carries on.
void SiteImporter::notMapped(const QString& what, const QString& value) {
    result_.notMapped << what + QLatin1String(": ") + value;
    out_ << "  NOT MAPPED " << what << ": " << value << '\n';
}

// The value of a path setting for the new data set: a database of the site becomes its
// imported file; any other Windows path goes through the request's rows.
QString SiteImporter::movedPath(const QString& key, const QString& value, bool database) {
    if (!fnIsWindowsPath(value)) return value;
    if (database) {
        const QString site = siteDatabase(value);
        // Canonical paths are compared because a setting may reach the same file through another
        // drive letter, spelling or link. Importing it again would run into the target that is
        // already claimed.
        for (const auto& [from, to] : movedFiles_)
            if (!site.isEmpty() &&
                QFileInfo(from).canonicalFilePath() == QFileInfo(site).canonicalFilePath())
                return to;
        if (!site.isEmpty())
            return importAccess(
                site, QDir(target("data")).filePath(QFileInfo(site).fileName().toUpper()));
        // A database of the data folder that the site did not have: it is made there.
        const qsizetype cut = lastSeparator(value);
        // With the data folder F:\Data, the value F:\Data\Published.mdb is cut at position 7: the
        // left part matches the folder, and the rest becomes PUBLISHED.MDB in the new data folder.
        // A value without a separator gives no positive position and falls through to the mapping.
        if (cut > 0 && samePath(value.left(cut), values_[2]))
            return QDir(target("data")).filePath(value.mid(cut + 1).trimmed().toUpper());
    }
    const QString mapped = fnMapWindowsPath(value, request_.maps);
    if (mapped.isEmpty()) {
        notMapped(key, value);
        return value;
    }
    out_ << "  " << key << ": " << value << " -> " << mapped << '\n';
    return mapped;
}

// Reads the site's configuration, redirects its paths and writes it under the new central folder.
// It must follow importDataFiles, since movedPath looks among the files imported so far.
void SiteImporter::writeConfiguration() {
    const QString siteIni = siteIniFolder();
    auto from = [&](const char* name) { return siteIniFile(name); };
    const QDir ini(target("central/INIFILES"));
    // Claims the name and creates an empty file before the save function receives the path, so a
    // file that cannot be created is reported by its own name.
    auto to = [&](const char* name) {
        const QString p = ini.filePath(QLatin1String(name));
        claim(p);
        if (!writeTextLines(p, {})) throw Failure{QLatin1String("Cannot write ") + p};
        return p;
    };
    out_ << "Configuration files of " << siteIni << ":\n";
    PublisherConfig c;
    subReadPublisherSettings(from("Vpublisher.Ini"), c.settings);
    subReadFieldMaps(from("VpubMap.Ini"), c.FieldMaps);
    subReadSelections(from("VpubSelect.Ini"), c.Selections);
    subReadSelections(from("VpubSelectPlus.Ini"), c.AdditionalSelections);
    subReadFileTypes(from("VpubExt.Ini"), c.FileTypes);
    PublisherSettings& s = settings_;
    s = c.settings;
    s.SOURCEDB_MAINDB_LOCATION =
        movedPath(QStringLiteral("SOURCEDB_MAINDB_LOCATION"), s.SOURCEDB_MAINDB_LOCATION, true);
    s.PUBLISHDB_MAINDB_LOCATION =
        movedPath(QStringLiteral("PUBLISHDB_MAINDB_LOCATION"), s.PUBLISHDB_MAINDB_LOCATION, true);
    s.FILE_STORE_PATH = movedPath(QStringLiteral("FILE_STORE_PATH"), s.FILE_STORE_PATH, false);
    s.FILE_STORE_ZIP = movedPath(QStringLiteral("FILE_STORE_ZIP"), s.FILE_STORE_ZIP, false);
    s.DISTILLER_FILE = movedPath(QStringLiteral("DISTILLER_FILE"), s.DISTILLER_FILE, false);
    // An imported site exports its Office documents with the office suite's own PDF export.
    s.OFFICE_EXPORT = QStringLiteral("PDF");
    bool ok = subSaveSettings(s, to("Vpublisher.Ini"));
    // The save call stands before "&& ok" so that it still runs when an earlier one failed; the
    // other way round it would be skipped. One error then covers the whole group.
    ok = subSaveFieldMaps(c.FieldMaps, to("VpubMap.Ini")) && ok;
    ok = subSaveSelections(c.Selections, to("VpubSelect.Ini")) && ok;
    ok = subSaveSelections(c.AdditionalSelections, to("VpubSelectPlus.Ini")) && ok;
    ok = subSaveFileTypes(c.FileTypes, to("VpubExt.Ini")) && ok;
    // Only the request's rows are kept for later use; the drive folder rows served to read the
    // site copy.
    ok = subSavePathMaps(request_.maps, to("VpubPaths.Ini")) && ok;
    if (!ok) throw Failure{QLatin1String("Cannot write the configuration files in ") + ini.path()};
    // Job-options files named by DISTILLER_FILE live beside the configuration files.
    for (const QString& file : jobOptionFiles()) {
        const QString name = QFileInfo(file).fileName();
        claim(ini.filePath(name));
        QFile::copy(file, ini.filePath(name));
    }
    out_ << "  written to " << ini.path() << " (VpubPaths.Ini with " << request_.maps.size()
         << (request_.maps.size() == 1 ? " row)\n" : " rows)\n");
}

void SiteImporter::rollback() {
    // By the time importSite calls this, run() has been left by an exception, so the local
    // database connections of its steps are already destroyed.
    layout_.rollback();
}

// A database the publisher needs: made when the site had none, its tables added when it lacks
// them (a site whose Access file held only the documents).
void SiteImporter::completeDatabase(const QString& file,
                                    const std::function<void(Connection&)>& tables,
                                    const QString& firstTable) {
    // The presence of firstTable stands for the whole group of tables: when it is found, the
    // others are not looked at. An empty firstTable asks for no more than the file itself, and the
    // return then comes before the empty function could be called, which would throw.
    ConnectionSpec spec;
    spec.target = file;
    spec.createIfMissing = true;
    // Noted before the connection opens, because opening creates the file. Only a new file is
    // claimed; one that was imported is already there and would be refused.
    const bool made = !QFileInfo::exists(file);
    if (made) claim(file);
    Connection db(spec);
    db.open();
    // SQLite writes nothing to a new file until the first change. Setting the version gives even a
    // database without tables a proper file header.
    if (made) db.execute(QStringLiteral("PRAGMA user_version = 1"));
    if (firstTable.isEmpty() || db.findTable(firstTable)) {
        if (made) out_ << "  " << file << " made\n";
        return;
    }
    tables(db);
    out_ << "  " << file << (made ? " made with the table " : " gets the table ") << firstTable
         << " and those that go with it\n";
}

void SiteImporter::completeDataSet() {
    // A server data set keeps its databases on the server; any other opens the files.
    if (databaseBackend(values_[6], TypeSpelling::WorkstationFile) == BackendKind::Odbc) return;
    out_ << "Databases the publisher needs:\n";
    auto data = [&](const char* name) {
        return QDir(target("data")).filePath(QLatin1String(name));
    };
    completeDatabase(
        data("KORDB.MDB"),
        [](Connection& db) {
            // A site file may hold the documents but no publish requests. Its document tables are
            // then kept, and only the main tables are added.
            if (!db.findTable(QStringLiteral("NEWMAIN"))) schema::createDocumentTables(db);
            schema::createMainTables(db);
        },
        QStringLiteral("PublishRequest"));
    // The reverse case: PublishRequest is there, so the call above changed nothing, but the
    // document tables are absent. For a newly made file this call finds NEWMAIN and does nothing.
    completeDatabase(
        data("KORDB.MDB"), [](Connection& db) { schema::createDocumentTables(db); },
        QStringLiteral("NEWMAIN"));
    for (const char* name : {"ARCHDB.MDB", "SCANDB.MDB"})
        completeDatabase(
            data(name), [](Connection& db) { schema::createDocumentTables(db); },
            QStringLiteral("NEWMAIN"));
    for (const char* name : {"KORPART.MDB", "KORLOG.MDB"}) completeDatabase(data(name), {}, {});
    // Only a publish database of the new data set is completed; one elsewhere is left alone.
    const QString publish = settings_.PUBLISHDB_MAINDB_LOCATION;
    // absolutePath() gives the folder that holds a file, so the made-up name x is needed to get
    // the data folder itself and not its parent.
    if (QFileInfo(publish).absolutePath() != QFileInfo(target("data/x")).absolutePath()) return;
    // A blank table setting means PUBLISHED here, both for the test and for the tables that are
    // made.
    const QString table = settings_.PUBLISHDB_TABLE_MAIN.trimmed().isEmpty()
                              ? QStringLiteral("PUBLISHED")
                              : settings_.PUBLISHDB_TABLE_MAIN.trimmed();
    completeDatabase(
        publish, [&](Connection& db) { schema::createPublishTables(db, table); }, table);
}

SiteImportResult SiteImporter::run() {
    if (request_.folder.trimmed().isEmpty()) throw Failure{QStringLiteral("No folder given")};
    const QString cfg =
        fnFindIgnoringCase(QDir(request_.siteFolder).filePath(QStringLiteral("VADIVUD.CFG"))).path;
    // Checked before it is read. An absent file passes by and ends in the "No readable" failure
    // below.
    if (QFileInfo::exists(cfg)) requireInsideSite(cfg, QStringLiteral("workstation file"));
    const auto read = readWorkstationFile(cfg);
    if (!read) throw Failure{QLatin1String("No readable VADIVUD.CFG in ") + request_.siteFolder};
    for (int i = 0; i < 7; ++i) values_[i] = read->values[i].trimmed();
    // The request's rows come first in the list, ahead of those derived from the site's own
    // folders. The list has to be complete before the folders are looked up below.
    siteMaps_ = request_.maps;
    for (const QString& entry :
         QDir(request_.siteFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // A folder with a one-letter name is taken as a drive, any other as a server: "F" serves
        // paths that begin with F:\, and "OFFICE" those that begin with \\OFFICE\.
        const QString prefix = entry.size() == 1
                                   ? entry + QLatin1String(":\\")
                                   : QLatin1String("\\\\") + entry + QLatin1Char('\\');
        siteMaps_.append({prefix, QDir(request_.siteFolder).filePath(entry)});
    }
    siteCentral_ = requiredFolder(values_[1], "central folder");
    siteData_ = requiredFolder(values_[2], "data folder");
    // The site can do without its local folder: Provider.Cfg then gets fallback values and a
    // desktop database is made.
    siteLocal_ = locate(values_[0]);
    if (siteLocal_.isEmpty())
        notMapped(QStringLiteral("local folder (no Provider.Cfg, no desktop database)"),
                  values_[0]);
    checkReads();
    // A folder that already holds a data set is refused here, before anything is created in it.
    // The claim is then dropped, because writeWorkstation claims the same path again.
    claim(QDir(request_.folder).absoluteFilePath(QStringLiteral("VADIVUD.CFG")));
    layout_.forgetLast();  // claimed for the check; written last
    makeFolders();
    importDataFiles();
    importDesktop();
    writeProvider();
    writeConfiguration();
    completeDataSet();
    writeWorkstation();
    return result_;
}

}  // namespace

SiteImportResult importSite(const SiteImportRequest& request, QTextStream& out) {
    SiteImporter importer(request, out);
    // A fresh result for the failure case: the paths and completeness noted by a run that was
    // rolled back are not handed out, only the reason it failed.
    SiteImportResult result;
    try {
        return importer.run();
    } catch (const Failure& f) {
        result.error = f.text;
    } catch (const DbError& e) {
        result.error = e.description();
    }
    importer.rollback();
    return result;
}

}  // namespace vpub
