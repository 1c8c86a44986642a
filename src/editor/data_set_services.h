#pragma once

#include "editor/database_lists.h"
#include "editor/database_views.h"
#include "editor/record_viewers.h"

namespace vpub {

struct AppState;

// A publish run over the process's data set and in-memory configuration.
class DataSetRunner final : public PublishRunner {
public:
    explicit DataSetRunner(AppState& state) : state_(state) {}
    bool subRunPublish(bool retry, ProgressTarget* target) override;

private:
    AppState& state_;
};

// The editor's database work on the data set that start-up opened: the value lists, the
// request list and run-log viewers, and the publish runs. Must outlive the window given them.
class DataSetServices {
public:
    explicit DataSetServices(AppState& state);

    DatabaseServices services() { return {&lists_, &viewers_, &runner_}; }

private:
    DataSetLists lists_;
    DataSetViewers viewers_;
    DataSetRunner runner_;
};

}  // namespace vpub
