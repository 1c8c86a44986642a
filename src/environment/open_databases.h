#pragma once

#include "environment/environment_state.h"

namespace vpub {

struct Services;

// Opens the desktop and main databases of the data set in VADIVUD.CFG and prepares the other
// connections (opened on first use). A data set whose main database has gone falls back to a
// local data set, or offers the workstation configuration program. Every failure is reported
// here and ends start-up.
StartupResult subOpenDatabases(EnvironmentState& env, const Services& services);

// "header" + the error's number, description and the provider's own errors, as the connection
// failures of start-up show them.
QString connectionFailureText(const QString& header, const DbError& error);

}  // namespace vpub
