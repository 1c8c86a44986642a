/*
 * Passes publish runs on to runPublish and builds the lists, viewers and runner over one shared
 * AppState, which must outlive them.
 */
#include "editor/data_set_services.h"

#include "startup/app_state.h"
#include "startup/publish_command.h"

namespace vpub {

void DataSetRunner::subRunPublish(bool retry, ProgressTarget* target) {
    runPublish(state_, retry, target);
}

DataSetServices::DataSetServices(AppState& state)
    : lists_(state.env.connections, state.services()),
      viewers_(state.env.connections, state.services()),
      runner_(state) {}

}  // namespace vpub
