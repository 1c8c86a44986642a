#pragma once

#include <QString>

namespace vpub {

class SystemEnv;

// The installation's database password: the environment variable PLEXORA_DB_PASSWORD, else the
// first line of "plexora-db-password" in the folder that holds VADIVUD.CFG. The file must be
// readable by its owner only (mode 0600); a file that others may read is not used. The
// password is never shown or logged.
struct DatabasePasswordSource {
    QString password;
    QString problem;  // why the file was not used (empty when all is well); holds no secret
};
DatabasePasswordSource loadDatabasePassword(const SystemEnv& system,
                                            const QString& workstationConfigPath);

// The credential of a publish database on another server than the data set's (the data set's
// password is never sent there): PLEXORA_PUBLISH_DB_PASSWORD, else the first line of
// "plexora-publish-db-password" beside VADIVUD.CFG, under the same 0600 rule.
DatabasePasswordSource loadPublishDatabasePassword(const SystemEnv& system,
                                                   const QString& workstationConfigPath);
QString publishDatabasePasswordFile(const QString& workstationConfigPath);

// Writes the password file beside VADIVUD.CFG with mode 0600. False when it cannot be written.
bool saveDatabasePassword(const QString& workstationConfigPath, const QString& password);

QString databasePasswordFile(const QString& workstationConfigPath);

}  // namespace vpub
