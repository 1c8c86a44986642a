#pragma once

#include <QString>

#include "config/workstation.h"
#include "database/data_set_connections.h"
#include "database/server_settings.h"

namespace vpub {

// The workstation environment of the process: made once by main() (or a test) and filled by
// subStartup, then read by every other part.
struct EnvironmentState {
    WorkstationConfig workstation;  // read from VADIVUD.CFG
    QString ProgramPath;            // folder of the running executable (set when empty)
    QString programName;            // its file name without extension (set when empty)
    ScreenLayout screenLayout;
    QString ProviderString;  // from Provider.Cfg
    QString Wildcard;        // from Provider.Cfg
    DataSetConnections connections;
    ServerSettings serverSettings;

    QString workstationConfigPath;  // where VADIVUD.CFG was found
    // The process's own private temporary folder: the local copy of a read-only desktop
    // database is made in it.
    QString privateTempFolder;
};

// How start-up ended: `ended` means the program must stop (Main exits with status 2). The
// reason is for logs and tests; what the user sees was shown already.
struct StartupResult {
    bool ended = false;
    QString reason;
    static StartupResult ready() { return {}; }
    static StartupResult end(const QString& why) { return {true, why}; }
};

}  // namespace vpub
