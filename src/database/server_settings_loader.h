#pragma once

#include <QString>

#include "database/data_set_connections.h"
#include "database/server_settings.h"

namespace vpub {

struct Services;

// Copies SERVERSETTINGS of the main database into the cache (mode "SET"); with several rows the
// last one wins, a column the table lacks leaves its field alone. Failures are shown ("Error
// Loading Server Settings ") and loading goes on; false when the table does not exist, which
// ends start-up.
bool subLoadServerSettings(const QString& mode, ServerSettings& settings,
                           DataSetConnections& connections, const Services& services);

}  // namespace vpub
