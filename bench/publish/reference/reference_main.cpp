// The reference for the publish benchmark: the statements of a publish run over a backlog,
// straight through the SQLite C library or the ODBC C API.
//
//   bench_publish_reference sqlite MAIN.db PUBLISH.db PUBLISH_TABLE [--trace FILE]
//   bench_publish_reference odbc CONNECTION_STRING PUBLISH_TABLE
//
// Prints "seconds=S documents=N successes=N failures=N" with the time of the walk (the main
// database is opened before the clock starts, the publish database after, as the run does).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>

#include "reference_walk.h"

namespace {

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

int usage() {
    std::fprintf(stderr,
                 "usage: bench_publish_reference sqlite MAIN PUBLISH TABLE [--trace FILE]\n"
                 "       bench_publish_reference odbc CONNECTION_STRING TABLE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return usage();
    const bool server = std::strcmp(argv[1], "odbc") == 0;
    if (!server && (std::strcmp(argv[1], "sqlite") != 0 || argc < 5)) return usage();
    try {
        if (!server && argc >= 7 && std::strcmp(argv[5], "--trace") == 0) ref::traceSqlite(argv[6]);
        std::unique_ptr<ref::Db> main =
            server ? ref::openOdbc(argv[2]) : ref::openSqlite(argv[2], 10000);
        ref::probeConnection(*main, server);
        ref::ReferenceWalk walk(*main, server, argv[server ? 2 : 3], argv[server ? 3 : 4]);
        const auto start = std::chrono::steady_clock::now();
        const double cpuBefore = cpuSeconds();
        const ref::WalkCounts counts = walk.run();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        const double cpu = cpuSeconds() - cpuBefore;
        main->close();
        std::printf("seconds=%.6f cpu=%.6f documents=%lld successes=%lld failures=%lld\n",
                    took.count(), cpu, counts.documents, counts.successes, counts.failures);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "reference: %s\n", e.what());
        return 1;
    }
}
