/*
 * Opens the databases of the data set named in the workstation settings and decides what happens
 * when one cannot be used. subOpenDatabases drops the old connections, fills env.connections with
 * the provider string, type and paths, then opens the desktop database and after it the main one,
 * which is either a file or a server. An Access data set then gets connections for its archive,
 * parts, log and scan files, which are checked but not opened here. The steps share
 * env.connections and hand back a StartupResult; the first one that has ended stops the rest.
 */
#include "environment/open_databases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "environment/data_sets.h"
#include "environment/provider_file.h"
#include "environment/workstation_files.h"
#include "platform/files.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "reporting/reporter.h"
#include "reporting/services.h"

namespace vpub {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kProduct = QStringLiteral("Plexora Publisher");
const QString kUnable = QStringLiteral("Unable to Continue");

// The user sees the whole text, but the reason keeps just the part before the first CR: "Main
// ARCHDB Database Missing" CR LF "Check your Local Configuration" gives the reason "Main ARCHDB
// Database Missing".
StartupResult failWith(const Services& s, const QString& title, const QString& text, MsgIcon icon) {
    s.messages->show(title, text, icon, MsgButtons::Ok);
    return StartupResult::end(text.section(QLatin1Char('\r'), 0, 0));
}

// Since failWith cuts the text at its first line break, the reason of a failed connection is the
// header alone; the error number and description appear in the message box only.
StartupResult connectionFailure(const Services& s, const QString& header, const DbError& e) {
    return failWith(s, kProduct, connectionFailureText(header, e), MsgIcon::Critical);
}

// A desktop database whose mode grants no write permission counts as read-only (the mode, not
// what the current user may do: root may write anything).
bool isReadOnlyFile(const QString& path) {
    // One write bit of any class is enough to count as writable: mode 0444 is read-only, mode 0644
    // is not.
    const QFile::Permissions write = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    return !(QFile::permissions(toNativePath(path)) & write);
}

// The desktop database, or for a read-only one a local copy in the process's private
// temporary folder. The copy is made afresh each time: a file found there is never trusted.
// "" (and `why` set) when no copy can be made.
QString desktopFileToOpen(const EnvironmentState& env, const Services& s, QString& why) {
    const QString desktop = env.connections.paths.DesktopDbPath;
    // A writable database is opened where it lies, so a missing temporary folder matters only when
    // the file is read-only.
    if (!isReadOnlyFile(desktop)) return desktop;
    if (env.privateTempFolder.isEmpty()) {
        why = QStringLiteral("No private temporary folder for the copy of the desktop database");
        return {};
    }
    const QString copy = joinPath(joinPath(env.privateTempFolder, QStringLiteral("PxTemp")),
                                  QStringLiteral("Desk2000.mdb"));
    subCreatePath(copy, *s.messages);
    // A leftover copy that cannot be removed ends the attempt, because going on could mean opening
    // its old contents.
    if (QFileInfo::exists(copy) && !QFile::remove(copy)) {
        why = QLatin1String("The old copy ") + copy + QLatin1String(" cannot be removed");
        return {};
    }
    // A copy that returns no result is treated like one that failed.
    if (!subFileCopy(desktop, copy, true, false, *s.messages, s.pump).value_or(false)) {
        why = QLatin1String("The desktop database cannot be copied to ") + copy;
        return {};
    }
    // Mode 0600 lets the owner write to the copy although its source is read-only, and gives group
    // and others no access.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    return copy;
}

// The file is checked before anything is opened, so a missing database gets its own message
// instead of a connection error. Afterwards c.desktopFile names the file really opened, which may
// be the private copy and not paths.DesktopDbPath.
StartupResult openDesktop(EnvironmentState& env, const Services& s) {
    DataSetConnections& c = env.connections;
    if (!fnFileAccessible(c.paths.DesktopDbPath, s.pump))
        return failWith(s, kProduct,
                        QStringLiteral("Main DESKTOP2000 Desktop Database Missing") + kCrLf +
                            QStringLiteral("Check your Local Configuration"),
                        MsgIcon::Critical);
    try {
        QString why;
        c.desktopFile = desktopFileToOpen(env, s, why);
        // Throwing inside the try sends a failed copy down the same path as a failed open, with
        // `why` passed on in the error.
        if (c.desktopFile.isEmpty()) throw DbError(DbErrorKind::CannotOpen, why);
        c.DesktopConnection = DataSetConnections::sqliteConnection(c.desktopFile);
        c.DesktopConnection->open();
    } catch (const DbError& e) {
        return connectionFailure(
            s, QStringLiteral("An error occurred connecting to the Desktop DESKTOP2000 Database"),
            e);
    }
    return StartupResult::ready();
}

// Waits for the program to finish. Only a failure to start it is logged, and the caller ends
// start-up in either case, so changed settings count from the next start.
void runWorkstationConfiguration(const EnvironmentState& env, const Services& s) {
    ProcessRequest r;
    r.program = joinPath(env.ProgramPath, QStringLiteral("wsconfig"));
    const ProcessOutcome out = runAndWait(r, s.pump);
    if (!out.started && s.reporter)
        s.reporter->subWriteErrorLog(QStringLiteral("subOpenDatabases"),
                                     ErrorInfo{53, out.errorText},
                                     QStringLiteral("Cannot start ") + r.program);
}

// The main database has gone: move to a local data set when the workstation has one, or offer
// the workstation configuration program. Start-up ends either way.
StartupResult mainDatabaseMissing(EnvironmentState& env, const Services& s,
                                  const QString& checkError) {
    // Under this program name start-up ends with a reason only: no message is shown here and no
    // other data set is looked for. The comparison is case-sensitive.
    if (env.programName == QLatin1String("zaDevurivuvE8"))
        return StartupResult::end(QStringLiteral("main database missing"));
    const DataSetRow local = subLoadDataSet(env, QString(), true, s);
    // An empty DATAPATH means that no local data set was found; control then goes on to the Yes/No
    // question below.
    if (!local.DATAPATH.isEmpty()) {
        const QString lost = QStringLiteral(
                                 "The DataSet you were logged into is no longer "
                                 "accessible") +
                             kCrLf + QStringLiteral("so a local data set has been located") + kCrLf;
        // An empty result means success. The files are written before anything is announced, so
        // the user hears of the switch only once it has been saved.
        const QString why = subSaveDataSetFiles(env, local, s);
        if (!why.isEmpty()) {
            s.messages->show(
                QString(),
                lost + QStringLiteral("but Plexora could not be reconfigured to it") + kCrLf + why,
                MsgIcon::Exclamation, MsgButtons::Ok);
            return StartupResult::end(QStringLiteral("local data set could not be written"));
        }
        env.Wildcard = local.WILDCARD;
        s.messages->show(QString(),
                         lost + QStringLiteral("Plexora has now reconfigured to a local Data Set") +
                             QStringLiteral("You will now need to restart Plexora !"),
                         MsgIcon::Exclamation, MsgButtons::Ok);
        // No database of the local data set is opened in this run, so even a successful switch
        // ends start-up and the user has to start again.
        return StartupResult::end(QStringLiteral("reconfigured to a local data set"));
    }
    QString text = QStringLiteral("Main KORDB Database Missing or unable to connect to") + kCrLf +
                   QStringLiteral("This usually means your local settings are set incorrectly");
    // The detail comes from the accessibility check in subOpenDatabases; when it is empty the line
    // is left out, so no blank line appears in the question.
    if (!checkError.isEmpty()) text += kCrLf + checkError;
    text += kCrLf + QStringLiteral("Check your Local Configuration (Y/N) ?");
    if (s.messages->show(kUnable, text, MsgIcon::Critical, MsgButtons::YesNo) == MsgAnswer::Yes)
        runWorkstationConfiguration(env, s);
    return StartupResult::end(QStringLiteral("main database missing"));
}

// Sets one of two connections: ServerConnection for a server, MainConnection for a file. Making
// the connection is inside the try as well as opening it, so a DbError from either step is
// reported under the header that fits.
StartupResult openMain(EnvironmentState& env, const Services& s) {
    DataSetConnections& c = env.connections;
    const bool server = c.isServer();
    try {
        if (server) {
            c.ServerConnection = c.serverConnection();
            c.ServerConnection->open();
        } else {
            c.MainConnection = DataSetConnections::sqliteConnection(c.paths.MainDbPath);
            c.MainConnection->open();
        }
    } catch (const DbError& e) {
        return connectionFailure(
            s,
            server ? QStringLiteral("An error occurred connecting to the Main SQL Server Database")
                   : QStringLiteral("An error occurred connecting to the main KORDB Database"),
            e);
    }
    return StartupResult::ready();
}

// The other databases of an Access data set must be there; their connections open on first use.
StartupResult prepareOthers(EnvironmentState& env, const Services& s) {
    // The files are checked in the order archive, parts, log, scan, and the first missing one ends
    // the sequence. Connections assigned before that stay in env.connections.
    DataSetConnections& c = env.connections;
    const QString check = QStringLiteral("Check your Local Configuration");
    if (!fnFileAccessible(c.paths.ArchiveDbPath, s.pump))
        return failWith(s, kProduct, QStringLiteral("Main ARCHDB Database Missing") + kCrLf + check,
                        MsgIcon::Critical);
    c.ArchiveConnection = DataSetConnections::sqliteConnection(c.paths.ArchiveDbPath);
    // A name length of 0 means the search found no such file.
    if (fnFindFile(c.paths.PartsDbPath).nameLength == 0)
        return failWith(s, kUnable, QStringLiteral("Main KORPART Database Missing"),
                        MsgIcon::Critical);
    c.PartsConnection = DataSetConnections::sqliteConnection(c.paths.PartsDbPath);
    if (fnFindFile(c.paths.LogDbPath).nameLength == 0)
        return failWith(s, kUnable, QStringLiteral("Main KORLOG Database Missing"),
                        MsgIcon::Critical);
    c.LogConnection = DataSetConnections::sqliteConnection(c.paths.LogDbPath);
    if (!fnFileAccessible(c.paths.ScanDbPath, s.pump))
        return failWith(s, kProduct, QStringLiteral("Main SCAN Database Missing") + kCrLf + check,
                        MsgIcon::Critical);
    c.ScanConnection = DataSetConnections::sqliteConnection(c.paths.ScanDbPath);
    return StartupResult::ready();
}

}  // namespace

// The header must come first, because failWith takes the reason from the first line. After it come
// the number, the description, the MDAC hint for error 3706 only, and the sentence about the
// provider, which is added even when the provider listed no errors.
QString connectionFailureText(const QString& header, const DbError& e) {
    QString t = header + kCrLf + QStringLiteral("Plexora Reported ") + QString::number(e.number()) +
                kCrLf + e.description();
    if (e.number() == 3706)
        t += kCrLf + QStringLiteral("This error normally means MDAC is not installed correctly");
    t += kCrLf + QStringLiteral("If the Data Provider reported errors then they are listed below");
    for (const ProviderError& p : e.providerErrors())
        t += p.number + QLatin1Char('-') + p.description;
    return t;
}

StartupResult subOpenDatabases(EnvironmentState& env, const Services& s) {
    DataSetConnections& c = env.connections;
    // The connections of the data set used before go; a switch must not keep them open.
    c.reset();
    const ProviderValues provider = readProviderFile(env.workstation.LocalPath);
    env.ProviderString = provider.ProviderString;
    env.Wildcard = provider.Wildcard;
    // The type, provider string and paths have to be in place before openDesktop and openMain run,
    // as both work from env.connections alone to find their databases.
    c.DatabaseType = env.workstation.DatabaseType;
    c.ProviderString = env.ProviderString;
    c.paths = buildDatabasePaths(env.workstation.DataPath, env.workstation.LocalPath);

    if (StartupResult r = openDesktop(env, s); r.ended) return r;
    QString checkError;
    // This check runs before isServer() is asked, so a server data set has to pass it too before
    // its connection is tried.
    if (!fnFileAccessible(c.paths.MainDbPath, checkError, s.pump))
        return mainDatabaseMissing(env, s, checkError);
    if (StartupResult r = openMain(env, s); r.ended) return r;
    // A server data set is finished at this point, with just its desktop and server connections
    // opened; the separate archive, parts, log and scan files are required of Access data sets
    // only.
    if (!c.isServer()) return prepareOthers(env, s);
    return StartupResult::ready();
}

}  // namespace vpub
