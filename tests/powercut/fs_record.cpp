// Preloaded into a batch run (LD_PRELOAD) by scripts/power-cut: records, in order, every
// file-system operation on the folders named in VPUB_FSREC_ROOTS (":"-separated absolute paths)
// that decides what a power cut can leave behind: files made or opened for writing, renames,
// links, removals, new folders, and the durability points (fsync/fdatasync of a file or a
// folder, sync). At a file's durability point the file's whole content is recorded, since that
// is what survives a cut from then on. The run's children (converter, office suite,
// Ghostscript) inherit the preload and record into the same log (VPUB_FSREC_LOG).
//
// A descriptor's path is kept from its opening until the number is opened again.
//
// Log: one text line per operation, "<op> <pid> <ino> <path>[\t<path2>]", and after "SNAP"
// lines the file's bytes ("<length>\n", the bytes, "\n").
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

pthread_mutex_t gLock = PTHREAD_MUTEX_INITIALIZER;
int gLog = -2;  // -2: not yet opened, -1: recording off
std::vector<std::string>* gRoots = nullptr;
// Paths of the descriptors that point into a watched folder (files and folders), by number.
std::vector<std::string>* gFds = nullptr;
thread_local bool tInside = false;

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The log is written with raw system calls so that recording never records itself.
void logBytes(const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = syscall(SYS_write, gLog, data, size);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            return;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

bool setUp() {
    if (gLog != -2) return gLog >= 0;
    gLog = -1;
    const char* log = getenv("VPUB_FSREC_LOG");
    const char* roots = getenv("VPUB_FSREC_ROOTS");
    if (!log || !roots) return false;
    gRoots = new std::vector<std::string>;
    for (const char* p = roots; *p;) {
        const char* end = strchrnul(p, ':');
        if (end > p) gRoots->emplace_back(p, end);
        p = *end ? end + 1 : end;
    }
    gFds = new std::vector<std::string>(4096);
    const int fd = static_cast<int>(
        syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    if (fd < 0) return false;
    gLog = fd;
    return true;
}

std::string absolute(int dirfd, const char* path) {
    if (!path) return {};
    if (path[0] == '/') return path;
    char base[4096];
    if (dirfd == AT_FDCWD) {
        if (!getcwd(base, sizeof base)) return {};
    } else {
        char link[64];
        snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
        const ssize_t n = readlink(link, base, sizeof base - 1);
        if (n <= 0) return {};
        base[n] = '\0';
    }
    return std::string(base) + "/" + path;
}

bool watched(const std::string& path) {
    if (path.empty() || !gRoots) return false;
    for (const std::string& root : *gRoots)
        if (path.compare(0, root.size(), root) == 0 &&
            (path.size() == root.size() || path[root.size()] == '/'))
            return true;
    return false;
}

unsigned long inodeOf(const std::string& path) {
    struct stat st;
    return syscall(SYS_newfstatat, AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
               ? static_cast<unsigned long>(st.st_ino)
               : 0;
}

unsigned long inodeOfFd(int fd) {
    struct stat st;
    return syscall(SYS_fstat, fd, &st) == 0 ? static_cast<unsigned long>(st.st_ino) : 0;
}

std::string recordLine(const char* op, unsigned long ino, const std::string& path,
                       const std::string& path2 = {}) {
    std::string line =
        std::string(op) + " " + std::to_string(getpid()) + " " + std::to_string(ino) + " " + path;
    if (!path2.empty()) line += "\t" + path2;
    line += "\n";
    return line;
}

// Each record goes out in one write: the run's children append to the same log at the same
// time, and one appending write is never interleaved with another's.
void logLine(const char* op, unsigned long ino, const std::string& path,
             const std::string& path2 = {}) {
    const std::string line = recordLine(op, ino, path, path2);
    logBytes(line.data(), line.size());
}

// The whole content of the file behind `fd`, read through a descriptor of its own (the
// caller's may be write-only).
void logSnapshot(int fd, const std::string& path) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const int in = static_cast<int>(syscall(SYS_openat, AT_FDCWD, link, O_RDONLY | O_CLOEXEC));
    std::string data;
    if (in >= 0) {
        char buffer[65536];
        for (;;) {
            const ssize_t n = syscall(SYS_read, in, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            data.append(buffer, static_cast<size_t>(n));
        }
        syscall(SYS_close, in);
    }
    std::string record = recordLine("SNAP", inodeOfFd(fd), path);
    record += std::to_string(data.size()) + "\n";
    record += data;
    record += "\n";
    logBytes(record.data(), record.size());
}

// Runs `record` under the lock unless recording is off or this thread is already recording.
template <typename F>
void record(F&& f) {
    if (tInside) return;
    tInside = true;
    pthread_mutex_lock(&gLock);
    if (setUp()) f();
    pthread_mutex_unlock(&gLock);
    tInside = false;
}

void rememberFd(int fd, const std::string& path) {
    if (fd >= 0 && static_cast<size_t>(fd) < gFds->size()) (*gFds)[static_cast<size_t>(fd)] = path;
}

std::string fdPath(int fd) {
    return fd >= 0 && static_cast<size_t>(fd) < gFds->size() ? (*gFds)[static_cast<size_t>(fd)]
                                                             : std::string();
}

int afterOpen(int fd, int dirfd, const char* path, int flags, bool existed) {
    if (fd < 0) return fd;
    const int saved = errno;
    record([&] {
        const std::string abs = absolute(dirfd, path);
        rememberFd(fd, std::string());
        if (!watched(abs)) return;
        rememberFd(fd, abs);
        const bool writes = (flags & O_ACCMODE) != O_RDONLY || (flags & O_TRUNC);
        if ((flags & O_TMPFILE) == O_TMPFILE) return;  // no name until it is linked
        if (!existed && (flags & O_CREAT))
            logLine("CREATE", inodeOfFd(fd), abs);
        else if (writes && (flags & O_TRUNC))
            logLine("TRUNC", inodeOfFd(fd), abs);
    });
    errno = saved;
    return fd;
}

bool exists(int dirfd, const char* path) {
    struct stat st;
    return syscall(SYS_newfstatat, dirfd, path, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

int doOpenAt(const char* symbol, int dirfd, const char* path, int flags, mode_t mode) {
    using Fn = int (*)(int, const char*, int, ...);
    static Fn next = nullptr;
    static Fn next64 = nullptr;
    Fn& f = strcmp(symbol, "openat") == 0 ? next : next64;
    if (!f) f = real<Fn>(symbol);
    const bool existed = (flags & O_CREAT) ? exists(dirfd, path) : true;
    return afterOpen(f(dirfd, path, flags, mode), dirfd, path, flags, existed);
}

mode_t modeArg(int flags, va_list ap) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE
               ? static_cast<mode_t>(va_arg(ap, int))
               : 0;
}

void syncRecord(int fd) {
    record([&] {
        const std::string path = fdPath(fd);
        if (path.empty()) return;
        struct stat st;
        if (syscall(SYS_fstat, fd, &st) != 0) return;
        // A descriptor number is remembered until it is opened again, not when it is closed
        // (closing must stay free of locks for children between fork and exec): a folder
        // counts only when it still is the folder remembered.
        if (S_ISDIR(st.st_mode) && inodeOf(path) == static_cast<unsigned long>(st.st_ino))
            logLine("DIRSYNC", static_cast<unsigned long>(st.st_ino), path);
        else if (S_ISREG(st.st_mode))
            logSnapshot(fd, path);
    });
}

}  // namespace

extern "C" {

__attribute__((constructor)) static void forkSafe() {
    // A child forked while another thread records starts with the lock free.
    pthread_atfork(nullptr, nullptr, [] { gLock = PTHREAD_MUTEX_INITIALIZER; });
}

int __open_2(const char* path, int flags) {
    return doOpenAt("openat", AT_FDCWD, path, flags, 0);
}

int __open64_2(const char* path, int flags) {
    return doOpenAt("openat64", AT_FDCWD, path, flags, 0);
}

int __openat_2(int dirfd, const char* path, int flags) {
    return doOpenAt("openat", dirfd, path, flags, 0);
}

int __openat64_2(int dirfd, const char* path, int flags) {
    return doOpenAt("openat64", dirfd, path, flags, 0);
}

int open(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = modeArg(flags, ap);
    va_end(ap);
    return doOpenAt("openat", AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = modeArg(flags, ap);
    va_end(ap);
    return doOpenAt("openat64", AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = modeArg(flags, ap);
    va_end(ap);
    return doOpenAt("openat", dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = modeArg(flags, ap);
    va_end(ap);
    return doOpenAt("openat64", dirfd, path, flags, mode);
}

int creat(const char* path, mode_t mode) {
    return doOpenAt("openat", AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

int creat64(const char* path, mode_t mode) {
    return doOpenAt("openat64", AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

// Files that stdio opens for writing (Ghostscript's output) are seen as made, not their data:
// without an fsync that data is not durable anyway.
FILE* fopen(const char* path, const char* how) {
    static auto next = real<FILE* (*)(const char*, const char*)>("fopen");
    const bool creates = how && (how[0] == 'w' || how[0] == 'a');
    const bool existed = creates ? exists(AT_FDCWD, path) : true;
    FILE* f = next(path, how);
    if (f && creates)
        afterOpen(fileno(f), AT_FDCWD, path, O_CREAT | O_WRONLY | (how[0] == 'w' ? O_TRUNC : 0),
                  existed);
    return f;
}

FILE* fopen64(const char* path, const char* how) {
    return fopen(path, how);
}

int fsync(int fd) {
    static auto next = real<int (*)(int)>("fsync");
    const int r = next(fd);
    if (r == 0) syncRecord(fd);
    return r;
}

int fdatasync(int fd) {
    static auto next = real<int (*)(int)>("fdatasync");
    const int r = next(fd);
    if (r == 0) syncRecord(fd);
    return r;
}

void sync() {
    static auto next = real<void (*)()>("sync");
    next();
    record([&] { logLine("SYNC", 0, "/"); });
}

int syncfs(int fd) {
    static auto next = real<int (*)(int)>("syncfs");
    const int r = next(fd);
    if (r == 0) record([&] { logLine("SYNC", 0, "/"); });
    return r;
}

static int afterRename(int r, int olddir, const char* from, int newdir, const char* to) {
    if (r != 0) return r;
    const int saved = errno;
    record([&] {
        const std::string a = absolute(olddir, from), b = absolute(newdir, to);
        if (watched(a) || watched(b)) logLine("RENAME", inodeOf(b), a, b);
    });
    errno = saved;
    return r;
}

int rename(const char* from, const char* to) {
    static auto next = real<int (*)(const char*, const char*)>("rename");
    return afterRename(next(from, to), AT_FDCWD, from, AT_FDCWD, to);
}

int renameat(int olddir, const char* from, int newdir, const char* to) {
    static auto next = real<int (*)(int, const char*, int, const char*)>("renameat");
    return afterRename(next(olddir, from, newdir, to), olddir, from, newdir, to);
}

int renameat2(int olddir, const char* from, int newdir, const char* to, unsigned int flags) {
    static auto next = real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    return afterRename(next(olddir, from, newdir, to, flags), olddir, from, newdir, to);
}

static int afterLink(int r, int olddir, const char* from, int newdir, const char* to, int flags) {
    if (r != 0) return r;
    const int saved = errno;
    record([&] {
        const std::string b = absolute(newdir, to);
        if (!watched(b)) return;
        // A file made without a name (O_TMPFILE) is linked from /proc/self/fd/N.
        std::string a = (flags & AT_EMPTY_PATH) ? std::string() : absolute(olddir, from);
        if (a.rfind("/proc/self/fd/", 0) == 0) a.clear();
        logLine("LINK", inodeOf(b), a.empty() ? std::string("-") : a, b);
    });
    errno = saved;
    return r;
}

int link(const char* from, const char* to) {
    static auto next = real<int (*)(const char*, const char*)>("link");
    return afterLink(next(from, to), AT_FDCWD, from, AT_FDCWD, to, 0);
}

int linkat(int olddir, const char* from, int newdir, const char* to, int flags) {
    static auto next = real<int (*)(int, const char*, int, const char*, int)>("linkat");
    return afterLink(next(olddir, from, newdir, to, flags), olddir, from, newdir, to, flags);
}

static int afterRemove(int r, int dirfd, const char* path, const char* op) {
    if (r != 0) return r;
    const int saved = errno;
    record([&] {
        const std::string a = absolute(dirfd, path);
        if (watched(a)) logLine(op, 0, a);
    });
    errno = saved;
    return r;
}

int unlink(const char* path) {
    static auto next = real<int (*)(const char*)>("unlink");
    return afterRemove(next(path), AT_FDCWD, path, "UNLINK");
}

int unlinkat(int dirfd, const char* path, int flags) {
    static auto next = real<int (*)(int, const char*, int)>("unlinkat");
    return afterRemove(next(dirfd, path, flags), dirfd, path,
                       (flags & AT_REMOVEDIR) ? "RMDIR" : "UNLINK");
}

int rmdir(const char* path) {
    static auto next = real<int (*)(const char*)>("rmdir");
    return afterRemove(next(path), AT_FDCWD, path, "RMDIR");
}

int remove(const char* path) {
    static auto next = real<int (*)(const char*)>("remove");
    const bool dir = [&] {
        struct stat st;
        return syscall(SYS_newfstatat, AT_FDCWD, path, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
               S_ISDIR(st.st_mode);
    }();
    return afterRemove(next(path), AT_FDCWD, path, dir ? "RMDIR" : "UNLINK");
}

int mkdir(const char* path, mode_t mode) {
    static auto next = real<int (*)(const char*, mode_t)>("mkdir");
    const int r = next(path, mode);
    if (r == 0) {
        const int saved = errno;
        record([&] {
            const std::string a = absolute(AT_FDCWD, path);
            if (watched(a)) logLine("MKDIR", inodeOf(a), a);
        });
        errno = saved;
    }
    return r;
}

int mkdirat(int dirfd, const char* path, mode_t mode) {
    static auto next = real<int (*)(int, const char*, mode_t)>("mkdirat");
    const int r = next(dirfd, path, mode);
    if (r == 0) {
        const int saved = errno;
        record([&] {
            const std::string a = absolute(dirfd, path);
            if (watched(a)) logLine("MKDIR", inodeOf(a), a);
        });
        errno = saved;
    }
    return r;
}

}  // extern "C"
