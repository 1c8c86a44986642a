#pragma once

#include "publish/publish_run.h"

namespace vpub {

struct AppState;
class ProgressTarget;

// One publish run over the process's data set and configuration: the batch run's and the
// editor's run commands' way in.
RunCounts runPublish(AppState& state, bool retry, ProgressTarget* target);

}  // namespace vpub
