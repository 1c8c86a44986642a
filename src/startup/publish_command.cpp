/*
 * Gathers the process's settings, connections and options into the RunContext that subRunPublish
 * works from.
 */
#include "startup/publish_command.h"

#include "publish/data_set_documents.h"
#include "startup/app_state.h"

namespace vpub {

RunCounts runPublish(AppState& state, bool retry, ProgressTarget* target) {
    const Services services = state.services();
    // Set again on each call, so a run uses the values current when it starts.
    state.exportContext.centralPath = state.env.workstation.CentralPath.trimmed();
    state.exportContext.pathMaps = state.config.PathMaps;
    DataSetDocuments documents(state.env.connections, services);
    RunContext context;
    context.services = services;
    context.config = &state.config;
    context.blnMatchAny = state.blnMatchAny;
    context.blnDeleteAfterPublish = state.blnDeleteAfterPublish;
    context.localPath = state.env.workstation.LocalPath;
    // The context keeps addresses of this local and of parts of `state`, so both must outlive
    // subRunPublish.
    context.documents = &documents;
    context.conversionWorkers =
        conversionWorkers(state.conversionJobs, state.config.settings.PARALLEL_CONVERSIONS);
    context.connections = &state.env.connections;
    context.exportContext = &state.exportContext;
    return subRunPublish(context, retry, target);
}

}  // namespace vpub
