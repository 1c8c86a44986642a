#pragma once

#include <QString>

#include "environment/dataset_creation.h"
#include "support/server_env.h"
#include "support/server_schema.h"
#include "support/temp_dir.h"

namespace vpub::test {

// Creates a data set below the folder, or fails the test.
CreatedDataSet makeDataSet(const TempDir& dir, const QString& sub, const QString& odbc = QString(),
                           const QString& name = QStringLiteral("Main"));

}  // namespace vpub::test
