#include "environment/database_password.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "config/text_file.h"
#include "platform/system_env.h"

namespace vpub {

QString databasePasswordFile(const QString& workstationConfigPath) {
    return QFileInfo(workstationConfigPath)
        .absoluteDir()
        .filePath(QStringLiteral("plexora-db-password"));
}

DatabasePasswordSource loadDatabasePassword(const SystemEnv& system, const QString& configPath) {
    DatabasePasswordSource out;
    out.password = system.variable(QStringLiteral("PLEXORA_DB_PASSWORD"));
    if (!out.password.isEmpty()) return out;
    const QString path = databasePasswordFile(configPath);
    if (!QFileInfo::exists(path)) return out;
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther;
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
