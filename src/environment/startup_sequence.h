#pragma once

#include "environment/environment_state.h"

namespace vpub {

struct Services;

// The start-up sequence: finds and reads VADIVUD.CFG (writing the default file when there is
// none), refuses data sets that are not ADO data sets, opens the data set's databases, reads
// SCREEN.DAT and TREEDIR.DAT and loads the server settings. Sets the reporter's central folder
// so that the error log lands in CentralPath. Returns ended = true when the program must stop;
// it never exits itself.
StartupResult subStartup(EnvironmentState& env, const Services& services);

}  // namespace vpub
