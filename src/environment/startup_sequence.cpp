/*
 * Runs start-up in a fixed order, each step filling the part of EnvironmentState that later steps
 * read. The workstation file gives the folders and the database type, the type decides whether to
 * go on, and the passwords are loaded before the databases are opened. Screen layout, tree file
 * and server settings follow. A step that cannot be completed returns an ended result, which
 * subStartup passes up at once.
 */
#include "environment/startup_sequence.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "database/database_type.h"
#include "database/server_settings_loader.h"
#include "environment/database_password.h"
#include "environment/open_databases.h"
#include "environment/workstation_files.h"
#include "platform/files.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "reporting/reporter.h"
#include "reporting/services.h"

namespace vpub {

namespace {

// Values set beforehand are kept, so a caller can choose its own folder and name. completeBaseName
// drops the last extension only: "tool.v2.exe" becomes "tool.v2". Without a QCoreApplication the
// name stays empty.
void fillProgramDetails(EnvironmentState& env) {
    if (env.ProgramPath.isEmpty()) env.ProgramPath = programFolder();
    if (env.programName.isEmpty() && QCoreApplication::instance())
        env.programName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

// Needs env.workstationConfigPath, so it must run after readWorkstation. A problem with either
// password is logged and start-up goes on.
void loadPassword(EnvironmentState& env, const Services& s) {
    const QString config = env.workstationConfigPath;
    const DatabasePasswordSource own = loadDatabasePassword(*s.system, config);
    const DatabasePasswordSource publish = loadPublishDatabasePassword(*s.system, config);
    env.connections.DatabasePassword = own.password;
    env.connections.PublishDbPassword = publish.password;
    // This text names the places the publishing password can come from; it does not hold the
    // password.
    env.connections.publishPasswordSource =
        QLatin1String("PLEXORA_PUBLISH_DB_PASSWORD or ") + publishDatabasePasswordFile(config);
    for (const QString& problem : {own.problem, publish.problem})
        if (!problem.isEmpty() && s.reporter)
            s.reporter->subWriteErrorLog(QStringLiteral("subStartup"), std::nullopt, problem);
}

// Steps 1 to 6 up to the database type: the workstation file.
StartupResult readWorkstation(EnvironmentState& env, const Services& s) {
    const QString path = workstationConfigPath(*s.system);
    env.workstationConfigPath = path;
    // The result of writing the default file is not used; the second check decides, so a file that
    // was not created and one that cannot be reached end in the same warning.
    if (!fnFileAccessible(path, s.pump)) subCreateWorkstationConfig(path, env.ProgramPath);
    if (!fnFileAccessible(path, s.pump)) {
        s.messages->show(QStringLiteral("Warning !!!!"),
                         QStringLiteral("Configuration File ") + path + QStringLiteral(" Missing") +
                             QStringLiteral("\r\n"),
                         MsgIcon::Exclamation, MsgButtons::Ok);
        return StartupResult::end(QStringLiteral("no workstation file"));
    }
    const auto values = readWorkstationFile(path);
    if (!values)
        return StartupResult::end(
            QStringLiteral("the workstation file holds fewer than four values"));
    WorkstationConfig& w = env.workstation;
    // The order of the values in the file is fixed. When the file ends after the fourth value, the
    // entries for TempPath and RemovableDrive are still empty.
    w.LocalPath = values->values[0];
    w.CentralPath = values->values[1];
    w.DataPath = values->values[2];
    w.ProductType = values->values[3];
    w.TempPath = values->values[4];
    w.RemovableDrive = values->values[5];
    // A spelling that is not accepted becomes "ACCESS" here, which subStartup then refuses with a
    // message.
    w.DatabaseType = normaliseDatabaseType(values->values[6]);
    // Done as soon as the folder is known, so that errors logged by the later steps go to the
    // right place.
    if (s.reporter) s.reporter->setCentralPath(w.CentralPath.trimmed());
    return StartupResult::ready();
}

}  // namespace

StartupResult subStartup(EnvironmentState& env, const Services& s) {
    fillProgramDetails(env);
    if (StartupResult r = readWorkstation(env, s); r.ended) return r;
    // Refusing the type here keeps an unsupported data set from having its passwords loaded or its
    // databases opened.
    if (!databaseBackend(env.workstation.DatabaseType, TypeSpelling::DataSet)) {
        s.messages->show(
            QStringLiteral("Plexora Publisher"),
            QStringLiteral("This version only supports ADO Connections") + QStringLiteral("\r\n") +
                QStringLiteral("Set your Database and Provider in Local Configuration"),
            MsgIcon::Critical, MsgButtons::Ok);
        return StartupResult::end(QStringLiteral("not an ADO data set"));
    }
    loadPassword(env, s);
    if (StartupResult r = subOpenDatabases(env, s); r.ended) return r;
    // This step cannot end start-up, since a missing or rejected file yields the default layout.
    env.screenLayout = subReadScreenLayout(env.workstation.LocalPath, *s.system);
    if (!subReadTreeDir(env.workstation.CentralPath))
        return StartupResult::end(QStringLiteral("TREEDIR.DAT"));
    // Has to follow subOpenDatabases, because the settings are loaded through env.connections.
    if (!subLoadServerSettings(QStringLiteral("SET"), env.serverSettings, env.connections, s))
        return StartupResult::end(QStringLiteral("the data set has no SERVERSETTINGS table"));
    return StartupResult::ready();
}

}  // namespace vpub
