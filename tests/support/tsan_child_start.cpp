// Linked into the test programs of the ThreadSanitizer build only.
//
// Qt starts a child process with clone(CLONE_VM | CLONE_VFORK): until the child calls exec, it
// runs in the parent's memory, and every ThreadSanitizer hook it passes through (closing a pipe,
// setting a signal handler) changes the parent's race detection state as well. What follows
// are reports of races on memory that a mutex guards and locks that are "already destroyed".
// This clone() takes the place of the C library's for the Qt library: such a child is made with
// fork() instead (which ThreadSanitizer follows), and the parent waits for its exec, as with
// CLONE_VFORK. The child's pidfd, asked for with CLONE_PIDFD, is opened after the fork.
#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>
#include <cstdarg>

extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) {
    va_list more;
    va_start(more, arg);
    auto* parentTid = va_arg(more, pid_t*);
    void* tls = va_arg(more, void*);
    auto* childTid = va_arg(more, pid_t*);
    va_end(more);
    using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
    static const auto real = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    const bool sharesMemoryUntilExec =
        (flags & CLONE_VM) && (flags & CLONE_VFORK) && !(flags & CLONE_THREAD);
    if (!sharesMemoryUntilExec) return real(fn, stack, flags, arg, parentTid, tls, childTid);

    // Closed by the child's exec (or its end): the parent goes on then, as after a vfork.
    int gate[2];
    if (::pipe2(gate, O_CLOEXEC) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(gate[0]);
        ::_exit(fn(arg));
    }
    const int forkErrno = errno;
    ::close(gate[1]);
    if (pid > 0) {
        char byte = 0;
        while (::read(gate[0], &byte, 1) < 0 && errno == EINTR) {
        }
    }
    ::close(gate[0]);
    if (pid < 0) {
        errno = forkErrno;
        return -1;
    }
    if (flags & CLONE_PIDFD)
        *reinterpret_cast<int*>(parentTid) = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    return pid;
}
