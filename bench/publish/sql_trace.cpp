#include "sql_trace.h"

#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>

namespace vpub::bench {

namespace {

std::FILE* traceFile = nullptr;

int onStatement(unsigned, void*, void*, void* text) {
    std::string line = static_cast<const char*>(text);
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(traceFile, "%s\n", line.c_str());
    return 0;
}

// Runs for every connection the process opens, the Qt driver's included: they share this
// process's SQLite library.
int onOpen(sqlite3* db, const char**, const sqlite3_api_routines*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, onStatement, nullptr);
    return SQLITE_OK;
}

}  // namespace

void traceSqliteStatements(const std::string& path) {
    traceFile = std::fopen(path.c_str(), "w");
    if (!traceFile) throw std::runtime_error("cannot write " + path);
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(onOpen));
}

}  // namespace vpub::bench
