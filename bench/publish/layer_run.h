#pragma once

#include <QString>

namespace vpub::bench {

// One publish run through the program's own code (subRunPublish) on the data set in `folder`;
// `odbc` set: a server data set reached through that connection string. Prints one line
// "seconds=S documents=N successes=N failures=N messages=N" with the time of the run itself
// (the data set's main connection is opened before the clock starts). Returns the exit code.
int runLayer(const QString& folder, const QString& odbc);

}  // namespace vpub::bench
