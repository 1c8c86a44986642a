/*
 * Settles on a temporary folder that other users cannot write and gives the process a working
 * folder inside one. fnPrivateTempFolder tries a fixed name for each user, has fnOwnFolderProblem
 * test it whether or not it was just made, and falls back to a random name beside it.
 * ProcessTempFolder clears out what ended processes left, makes its own folder and may point
 * TMPDIR at it until it is destroyed. TMPDIR belongs to the whole process, so objects that set it
 * must be destroyed in the reverse order of their making.
 */
#include "platform/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"

namespace vpub {

namespace {

// Drops the file type bits and pads to three digits: 040700 gives "0700", 01777 gives "01777".
QString octal(mode_t mode) {
    return QStringLiteral("0%1").arg(mode & 07777, 3, 8, QLatin1Char('0'));
}

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

QString fnOwnFolderProblem(const QString& path, int exactMode) {
    struct stat st {};
    // lstat looks at the name itself; stat would follow a link and report on its target, so the
    // link test below could never succeed.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return path + QLatin1String(": ") + systemError(errno);
    if (S_ISLNK(st.st_mode)) return path + QLatin1String(" is a link, not a folder");
    if (!S_ISDIR(st.st_mode)) return path + QLatin1String(" is not a folder");
    if (st.st_uid != ::geteuid())
        return path + QStringLiteral(" belongs to another user (uid %1)").arg(st.st_uid);
    const mode_t mode = st.st_mode & 07777;
    // Mode 0750 passes without an exact mode, since the group can only read, but fails against
    // 0700; so does 01700, because the special bits count too.
    if (exactMode >= 0 ? mode != mode_t(exactMode) : (mode & (S_IWGRP | S_IWOTH)) != 0)
        return path + QLatin1String(" may be used by other users (mode ") + octal(mode) +
               QLatin1Char(')');
    return {};
}

PrivateFolder fnPrivateTempFolder(const QString& tmpdir) {
    PrivateFolder out;
    const QString base = tmpdir.isEmpty() ? QStringLiteral("/tmp") : tmpdir;
    if (!QFileInfo(base).isDir()) {
        out.problem = QLatin1String("The temporary folder ") + base +
                      QLatin1String(
                          " (TMPDIR) is not a folder: set TMPDIR to a folder, or unset "
                          "it to use /tmp");
        return out;
    }
    const QString path = QDir(QFileInfo(base).absoluteFilePath())
                             .filePath(QStringLiteral("vpublisher-%1").arg(::geteuid()));
    const QByteArray native = QFile::encodeName(path);
    // Made here: ours, so the mode can be set whatever the umask says.
    if (::mkdir(native.constData(), 0700) == 0) ::chmod(native.constData(), 0700);
    // Kept at once, because the checks below make system calls that can overwrite errno.
    const int made = errno;
    const QString problem = fnOwnFolderProblem(path, 0700);
    if (problem.isEmpty()) {
        out.path = path;
        return out;
    }
    // exists() follows links and is false for a dangling one, so isSymLink() is asked too: such a
    // link still occupies the name.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        out.problem = QLatin1String("The private temporary folder ") + path +
                      QLatin1String(" cannot be made: ") + systemError(made);
        return out;
    }
    // The name is taken: nothing is written into what is there. mkdtemp makes a new folder
    // with mode 0700 under a name nobody could know beforehand; it is checked all the same.
    QByteArray fresh = native + "-XXXXXX";
    // mkdtemp writes the chosen name over the X's in this buffer, so `fresh` names the real folder
    // from here on.
    const bool madeFresh = ::mkdtemp(fresh.data()) != nullptr;
    const int freshError = errno;
    const QString freshPath = QFile::decodeName(fresh);
    const QString freshProblem = madeFresh ? fnOwnFolderProblem(freshPath, 0700) : QString();
    if (!madeFresh || !freshProblem.isEmpty()) {
        if (madeFresh) ::rmdir(fresh.constData());
        out.problem = QLatin1String("The private temporary folder ") + problem +
                      QLatin1String(": it is not used, and no other can be made (") +
                      (madeFresh ? freshProblem : systemError(freshError)) +
                      QLatin1String("); remove it, or set TMPDIR to another folder");
        return out;
    }
    out.path = freshPath;
    out.notice = QLatin1String("the private temporary folder ") + problem +
                 QLatin1String(": it is not used; this run works in ") + freshPath +
                 QLatin1String(" (remove it, or set TMPDIR to another folder)");
    return out;
}

ProcessTempFolder::ProcessTempFolder(const QString& privateFolder, bool asTmpdir,
                                     bool removePrivateFolder) {
    if (removePrivateFolder) removeAfterwards_ = privateFolder;
    const QString tag = QStringLiteral("run");
    removeOrphanedWorkFolders(privateFolder, tag);
    // The prefix carries the host and process id, by which a later run's removeOrphanedWorkFolders
    // can tell that the owner has ended.
    dir_ = std::make_unique<QTemporaryDir>(
        QDir(privateFolder).filePath(partialFilePrefix(tag) + QStringLiteral("XXXXXX")));
    if (!dir_->isValid() || !asTmpdir) return;
    // Whether TMPDIR was set is kept apart from its value, so that the destructor can unset it
    // again instead of leaving it empty.
    hadTmpdir_ = qEnvironmentVariableIsSet("TMPDIR");
    oldTmpdir_ = qgetenv("TMPDIR");
    setTmpdir_ = qputenv("TMPDIR", QFile::encodeName(dir_->path()));
}

ProcessTempFolder::~ProcessTempFolder() {
    if (setTmpdir_) {
        if (hadTmpdir_)
            qputenv("TMPDIR", oldTmpdir_);
        else
            qunsetenv("TMPDIR");
    }
    if (removeAfterwards_.isEmpty()) return;
    // The inner folder must go first: rmdir removes only an empty folder, and the member itself
    // would be destroyed only after this body.
    dir_.reset();
    ::rmdir(QFile::encodeName(removeAfterwards_).constData());
}

bool ProcessTempFolder::ok() const {
    return dir_->isValid();
}

QString ProcessTempFolder::path() const {
    return dir_->isValid() ? dir_->path() : QString();
}

QString ProcessTempFolder::errorString() const {
    return dir_->errorString();
}

}  // namespace vpub
