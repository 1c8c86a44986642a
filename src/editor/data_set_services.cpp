#include "editor/data_set_services.h"

#include "startup/app_state.h"
#include "startup/publish_command.h"

namespace vpub {

bool DataSetRunner::subRunPublish(bool retry, ProgressTarget* target) {
    return runPublish(state_, retry, target).walked;
}

DataSetServices::DataSetServices(AppState& state)
    : lists_(state.env.connections, state.services()),
      viewers_(state.env.connections, state.services()),
      runner_(state) {}

}  // namespace vpub
