#pragma once

#include <QString>

#include "environment/dataset_creation.h"
#include "support/server_env.h"
#include "support/temp_dir.h"

namespace vpub::test {

// A schema of its own on the test server, so that tests making server data sets (whose table
// names are fixed) can run in parallel. Dropped with everything in it at the end.
class ServerSchema {
public:
    ServerSchema();
    ~ServerSchema();
    // The test server's connection string with this schema as the search path.
    QString odbc() const { return odbc_; }
    QString name() const { return name_; }

private:
    QString name_;
    QString odbc_;
};

// Creates a data set below the folder, or fails the test.
CreatedDataSet makeDataSet(const TempDir& dir, const QString& sub, const QString& odbc = QString(),
                           const QString& name = QStringLiteral("Main"));

}  // namespace vpub::test
