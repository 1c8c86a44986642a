#pragma once

#include <QString>

namespace vpub::test {

// A schema of its own on the test server, so that tests making server data sets (whose table
// names are fixed) can run in parallel. Dropped with everything in it at the end. Needs the
// server (requireServer()) and a test target that links the database library.
class ServerSchema {
public:
    ServerSchema();
    ~ServerSchema();
    ServerSchema(const ServerSchema&) = delete;
    ServerSchema& operator=(const ServerSchema&) = delete;
    // The test server's connection string with this schema as the search path.
    QString odbc() const { return odbc_; }
    QString name() const { return name_; }

private:
    QString name_;
    QString odbc_;
};

}  // namespace vpub::test
