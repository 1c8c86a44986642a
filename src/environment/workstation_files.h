#pragma once

#include <QString>
#include <optional>

#include "config/workstation.h"

namespace vpub {

class SystemEnv;

// Where "VADIVUD.CFG" lies: the folder named by RURUVUZ (unset or empty:
// $XDG_CONFIG_HOME/plexora, default ~/.config/plexora, created when missing), file name
// "VADIVUD" + RORODI + ".CFG".
QString workstationConfigPath(const SystemEnv& system);

// The seven values as read (free-format fields; values 1 to 4 required, 5 to 7 optional).
// std::nullopt when the file cannot be read or holds fewer than four values.
struct WorkstationFileValues {
    QString values[7];
};
std::optional<WorkstationFileValues> readWorkstationFile(const QString& path);

// The type as the data set keeps it: "ADOACCESS", "ADOSQL", or "ACCESS" (not supported) for any
// spelling the workstation file does not accept (TypeSpelling::WorkstationFile).
QString normaliseDatabaseType(const QString& value);

// Writes the default file: ProgramPath, ProgramPath\Central, ProgramPath\Central\data, "",
// ProgramPath\TEMP, "D:", "ADO-ACCESS". False when it cannot be written.
bool subCreateWorkstationConfig(const QString& path, const QString& programPath);

// Writes the seven values, one per line (CR LF), replacing the file.
bool subSaveWorkstationConfig(const QString& path, const WorkstationConfig& values);

// Reads SCREEN.DAT in LocalPath into a ScreenLayout (twips); defaults when missing or rejected.
ScreenLayout subReadScreenLayout(const QString& localPath, const SystemEnv& system);

// Reads TREEDIR.DAT in CentralPath, creating it (the first two characters of the trimmed
// CentralPath) when missing. False when it can be neither read nor created.
bool subReadTreeDir(const QString& centralPath);

}  // namespace vpub
