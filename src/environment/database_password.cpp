/*
 * Finds a database password in an environment variable or, failing that, in an owner-only file
 * beside the workstation configuration, and writes the first of the two files. Both loaders hand
 * their own variable name and path to loadSecret, so the two credentials obey the same rules but
 * never stand in for each other.
 */
#include "environment/database_password.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "config/text_file.h"
#include "platform/system_env.h"

namespace vpub {

namespace {

QString fileBeside(const QString& workstationConfigPath, const char* name) {
    return QFileInfo(workstationConfigPath).absoluteDir().filePath(QLatin1String(name));
}

// The variable's value, else the first line of the file when only its owner may read it.
DatabasePasswordSource loadSecret(const SystemEnv& system, const char* variable,
                                  const QString& path) {
    DatabasePasswordSource out;
    out.password = system.variable(QLatin1String(variable));
    // A variable that is set wins outright: the file is not even looked at, so its mode cannot
    // raise a problem.
    if (!out.password.isEmpty()) return out;
    // A missing file is no problem: password and problem both stay empty.
    if (!QFileInfo::exists(path)) return out;
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther;
    // One bit in common is enough to refuse the file: 0640 is turned down for its group read bit,
    // 0600 passes.
    if (QFile::permissions(path) & others) {
        out.problem =
            path +
            QStringLiteral(" may be read by other users: it is not used (set its mode to 0600)");
        return out;
    }
    const auto text = readTextFile(path);
    if (!text) {
        out.problem = path + QStringLiteral(" cannot be read");
        return out;
    }
    const QStringList lines = splitLines(*text);
    if (!lines.isEmpty()) out.password = lines.first();
    return out;
}

}  // namespace

QString databasePasswordFile(const QString& workstationConfigPath) {
    return fileBeside(workstationConfigPath, "plexora-db-password");
}

QString publishDatabasePasswordFile(const QString& workstationConfigPath) {
    return fileBeside(workstationConfigPath, "plexora-publish-db-password");
}

DatabasePasswordSource loadDatabasePassword(const SystemEnv& system, const QString& configPath) {
    return loadSecret(system, "PLEXORA_DB_PASSWORD", databasePasswordFile(configPath));
}

DatabasePasswordSource loadPublishDatabasePassword(const SystemEnv& system,
                                                   const QString& configPath) {
    return loadSecret(system, "PLEXORA_PUBLISH_DB_PASSWORD",
                      publishDatabasePasswordFile(configPath));
}

// QSaveFile writes to a temporary file and commit() renames it, so a failed write leaves an
// earlier password file as it was. commit() also reports errors of the write before it.
bool saveDatabasePassword(const QString& configPath, const QString& password) {
    QSaveFile file(databasePasswordFile(configPath));
    if (!file.open(QIODevice::WriteOnly)) return false;
    // Owner-only before the secret goes in.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(password.toUtf8() + "\n");
    return file.commit() && QFile::setPermissions(databasePasswordFile(configPath),
                                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace vpub
