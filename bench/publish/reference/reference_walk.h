#pragma once

#include <string>

#include "reference_db.h"

namespace ref {

struct WalkCounts {
    long long documents = 0;
    long long successes = 0;
    long long failures = 0;
};

// The run's statements for a backlog of UNPUB requests (and requests whose document is
// missing), in the order the program runs them, on an open main database. Opens and closes the
// publish database itself, as the run does.
class ReferenceWalk {
public:
    // `server`: PostgreSQL through ODBC (one database for both); otherwise two SQLite files.
    ReferenceWalk(Db& main, bool server, std::string publishTarget, std::string publishTable);
    WalkCounts run();

private:
    struct Impl;
    Db& main_;
    bool server_;
    std::string publishTarget_;
    std::string publishTable_;
};

// The probe and catalogue statements of opening a main database connection.
void probeConnection(Db& db, bool server);

}  // namespace ref
