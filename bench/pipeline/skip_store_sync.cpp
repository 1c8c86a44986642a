// Preloaded into a publisher run to measure what flushing its published files costs: fsync and
// fdatasync of files and folders under VPUB_BENCH_UNSYNCED (the data set's file store) return at
// once without flushing; every other flush (the databases' above all) goes to the system.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool underUnsynced(int fd) {
    const char* prefix = std::getenv("VPUB_BENCH_UNSYNCED");
    if (prefix == nullptr || *prefix == '\0') return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[PATH_MAX];
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return false;
    path[n] = '\0';
    const size_t length = std::strlen(prefix);
    return std::strncmp(path, prefix, length) == 0 && (path[length] == '\0' || path[length] == '/');
}

template <typename Fn>
Fn next(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
    static const auto real = next<int (*)(int)>("fsync");
    return underUnsynced(fd) ? 0 : real(fd);
}

extern "C" int fdatasync(int fd) {
    static const auto real = next<int (*)(int)>("fdatasync");
    return underUnsynced(fd) ? 0 : real(fd);
}
