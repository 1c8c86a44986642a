/*
 * Runs a program with its standard output caught in a pipe, then reads named figures out of the
 * text it printed. runChild drains the pipe first and collects the exit status and resource usage
 * afterwards; childFigure works on the result it returns. Standard error is not redirected and
 * goes where this process's own does.
 */
#include "child_process.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QRegularExpression>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace vpub::bench {

ChildResult runChild(const QString& program, const QStringList& arguments) {
    // posix_spawn does not search PATH, so `program` has to be a path to the executable.
    std::vector<QByteArray> texts{program.toLocal8Bit()};
    for (const QString& a : arguments) texts.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& t : texts) argv.push_back(t.data());
    argv.push_back(nullptr);

    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end before reading; while it stays open, read() would
    // never report the end of the output.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        throw std::runtime_error("cannot start " + program.toStdString());
    }
    QByteArray out;
    char buffer[4096];
    // Reading comes before wait4 because a child that fills the pipe blocks until someone reads,
    // and waiting for it first would hang both.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    ChildResult r;
    r.wallSeconds = clock.nsecsElapsed() / 1e9;
    // A child ended by a signal gets 128 plus the signal number, so signal 9 gives 137.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.output = QString::fromLocal8Bit(out);
    r.peakRssKb = usage.ru_maxrss;
    r.pid = pid;
    return r;
}

double childFigure(const ChildResult& r, const char* key) {
    // The key must follow white space or the start of the text, so it cannot match the tail of a
    // longer key. It enters the pattern unescaped and should hold no regular expression
    // characters.
    const QRegularExpression re(
        QStringLiteral("(?:^|\\s)%1=([0-9.eE+-]+)").arg(QLatin1String(key)));
    const QRegularExpressionMatch m = re.match(r.output);
    if (!m.hasMatch())
        throw std::runtime_error(std::string("the child printed no ") + key + " (exit " +
                                 std::to_string(r.exitCode) + "): " + r.output.toStdString());
    return m.captured(1).toDouble();
}

}  // namespace vpub::bench
