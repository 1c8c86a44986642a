/*
 * Starts programs directly, waits for them and turns what the kernel reports into wall time,
 * processor time and an exit status. runTimed is the base: officeCall goes through it, and so does
 * runMeasured, which starts this same executable again so that peakOf can run the program and
 * leave its peak memory in a small file. Office calls take the URL that seededOfficeProfile
 * returns, so the profile has to be made first.
 */
#include "tools.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>
#include <cstdio>
#include <vector>

namespace bench {

Finished runTimed(const QString& program, const QStringList& arguments,
                  const QProcessEnvironment& environment, const QString& outputFile) {
    // posix_spawn rather than QProcess: the standard tools' runs are short, and the figures
    // should not carry the cost of an event-driven process object.
    std::vector<QByteArray> bytes{QFile::encodeName(program)};
    for (const QString& a : arguments) bytes.push_back(a.toLocal8Bit());
    // These pointers lead into the buffers of `bytes`, which therefore has to stay alive and
    // unchanged until the spawn; `envp` depends on `envBytes` in the same way.
    std::vector<char*> argv;
    for (QByteArray& b : bytes) argv.push_back(b.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> envBytes;
    for (const QString& e : environment.toStringList()) envBytes.push_back(e.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& e : envBytes) envp.push_back(e.data());
    envp.push_back(nullptr);
    const QByteArray output =
        outputFile.isEmpty() ? QByteArray("/dev/null") : QFile::encodeName(outputFile);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // The actions run in the order they were added, so descriptor 1 must be opened before it is
    // copied to 2. Sharing one open file also keeps the two streams from overwriting each other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);

    Finished f;
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return f;
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child with the descendants it waited for, where
    // RUSAGE_CHILDREN would add up earlier runs too. 1 s and 250,000 us become 1.25 s.
    wait4(pid, &status, 0, &usage);
    f.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    f.seconds = clock.nsecsElapsed() / 1e9;
    // A program ended by a signal keeps status -1, but its times are filled in.
    if (WIFEXITED(status)) f.status = WEXITSTATUS(status);
    return f;
}

Finished runMeasured(const QString& program, const QStringList& arguments, long& peakKiB,
                     const QProcessEnvironment& environment, const QString& outputFile) {
    const QString result = outputFile + QStringLiteral(".peak");
    // A figure left by an earlier run must not pass for this one's if the helper fails before
    // writing.
    QFile::remove(result);
    // The times include the helper's own start and work; the status is the one peakOf passes on.
    const Finished f =
        runTimed(QCoreApplication::applicationFilePath(),
                 QStringList{QStringLiteral("--peak-of"), result, program} + arguments, environment,
                 outputFile);
    QFile file(result);
    bool ok = file.open(QIODevice::ReadOnly);
    peakKiB = ok ? file.readAll().trimmed().toLong(&ok) : -1;
    if (!ok) peakKiB = -1;
    return f;
}

int peakOf(int argc, char** argv) {
    if (argc < 4) return 64;
    pid_t pid = 0;
    // From index 3 on, argv is already a null-terminated argument list for the program. When the
    // start fails no result is written, which runMeasured reports as -1.
    if (posix_spawnp(&pid, argv[3], nullptr, nullptr, argv + 3, environ) != 0) return 127;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (FILE* out = std::fopen(argv[2], "w")) {
        // Linux gives ru_maxrss in KiB, so the figure needs no conversion.
        std::fprintf(out, "%ld\n", usage.ru_maxrss);
        std::fclose(out);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QString officeVersion() {
    QProcess p;
    p.start(QStringLiteral("soffice"), {QStringLiteral("--version")});
    if (!p.waitForFinished(60000)) return {};
    const auto m = QRegularExpression(QStringLiteral("(\\d+)\\.(\\d+)"))
                       .match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1) + QLatin1Char('.') + m.captured(2) : QString();
}

QString seededOfficeProfile(const QString& folder, const QString& version) {
    // QFile does not create missing folders, so the path has to exist before the write.
    QDir().mkpath(folder + QStringLiteral("/user"));
    writeFile(folder + QStringLiteral("/user/registrymodifications.xcu"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<oor:items "
              "xmlns:oor=\"http://openoffice.org/2001/registry\" "
              "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
              "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n<item "
              "oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
              "oor:op=\"fuse\"><value>" +
                  version.toUtf8() + "</value></prop></item>\n</oor:items>\n");
    return QUrl::fromLocalFile(folder).toString();
}

// A profile of its own keeps the call from being handed to an office instance already running on
// the user's profile.
Finished officeCall(const QString& profileUrl, const QStringList& arguments) {
    return runTimed(QStringLiteral("soffice"),
                    QStringList{QStringLiteral("-env:UserInstallation=") + profileUrl,
                                QStringLiteral("--headless")} +
                        arguments);
}

}  // namespace bench
