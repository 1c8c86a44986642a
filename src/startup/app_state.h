#pragma once

#include <QString>
#include <memory>

#include "config/records.h"
#include "config/workstation.h"
#include "environment/environment_state.h"
#include "export/export_context.h"
#include "platform/event_pump.h"
#include "platform/instance_lock.h"
#include "platform/message_service.h"
#include "platform/private_folder.h"
#include "platform/system_env.h"
#include "reporting/reporter.h"
#include "reporting/services.h"

namespace vpub {

// The process-wide values: made by main(), handed down; a test makes its own.
struct AppState {
    AppState(std::unique_ptr<MessageService> messageService, std::unique_ptr<SystemEnv> systemEnv)
        : messages(std::move(messageService)),
          system(std::move(systemEnv)),
          reporter(system.get()) {}

    // Held for the whole process; declared first so that they go last, after the
    // connections that use files in the temporary folder.
    std::unique_ptr<SingleInstanceLock> instanceLock;
    std::unique_ptr<ProcessTempFolder> tempFolder;

    std::unique_ptr<MessageService> messages;
    std::unique_ptr<SystemEnv> system;
    EventPump pump;
    Reporter reporter;

    Services services() { return {messages.get(), &pump, system.get(), &reporter}; }

    // The workstation, its data set's connections and server settings, filled by start-up.
    EnvironmentState env;
    WorkstationConfig& workstation = env.workstation;
    // How exports reach their tools; the central folder is set once start-up has read it.
    ExportContext exportContext;
    PublisherConfig config;

    bool editorShown = false;  // the editor's window is open: the process lives on in it
    bool blnMatchAny = false;
    bool blnDeleteAfterPublish = false;
    int conversionJobs = -1;  // --jobs N for this process's runs (-1: the setting's)

    QString strSettingsFile;
    QString strMapFile;
    QString strSelectFile;
    QString strSelectPlusFile;
    QString strExtFile;
    QString strPathsFile;  // "VpubPaths.Ini": where stored Windows paths are opened here
};

}  // namespace vpub
