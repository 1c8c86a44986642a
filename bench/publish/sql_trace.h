#pragma once

#include <string>

namespace vpub::bench {

// Writes the text of every SQLite statement that any connection of this process runs (one line
// each, as prepared, with "?" for bound values) to `path`. Call before connections are opened.
void traceSqliteStatements(const std::string& path);

}  // namespace vpub::bench
