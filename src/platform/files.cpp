/*
 * Probes, finds, copies and flushes files by path and creates the folders they need, keeping no
 * state between calls. subFileCopy ties much of this together: it probes both ends with
 * fnFileAccessible, has subCreatePath make the folder, hands each attempt to copyOnce and probes
 * the destination again for its result. Folder creation and copying report failures in message
 * boxes, while the flush and mode functions return the system's text. Those last functions are not
 * part of a copy, so a caller that needs a durable file runs them itself.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "platform/event_pump.h"
#include "platform/message_service.h"
#include "platform/paths.h"

namespace vpub {

namespace {

void pump(EventPump* p) {
    if (p) p->processEvents();
}

// One stat() of the path: the errno when its length cannot be read, 0 when it can.
int statError(const QString& path) {
    // A QChar(0) inside the path would end the C string early, and stat() would then answer for a
    // different, shorter path.
    if (path.isEmpty() || path.contains(QChar(0))) return EINVAL;
    struct stat st {};
    if (::stat(QFile::encodeName(toNativePath(path)).constData(), &st) != 0) return errno;
    // A folder counts as a failure, so fnFileAccessible is false for it and gives the system's
    // text for EISDIR.
    if (S_ISDIR(st.st_mode)) return EISDIR;
    return 0;
}

}  // namespace

bool fnFileAccessible(const QString& path, QString& message, EventPump* p) {
    message.clear();
    statError(path);
    pump(p);
    const int err = statError(path);  // the second reading counts
    pump(p);
    if (err == 0) return true;
    // ENOTDIR means that a part before the last one is not a folder, so the file cannot exist
    // either.
    if (err == ENOENT || err == ENOTDIR) {
        // not found: no message
    } else if (err == EINVAL) {
        message = QLatin1String("Unable to access file:") + path;
    } else {
        message = QString::fromLocal8Bit(std::strerror(err));
    }
    pump(p);
    return false;
}

bool fnFileAccessible(const QString& path, EventPump* p) {
    QString ignored;
    return fnFileAccessible(path, ignored, p);
}

FindFileResult fnFindFile(const QString& path) {
    FindFileResult r;
    const QString native = toNativePath(path);
    const qsizetype cut = lastSeparator(native);
    // The separator stays on the folder, so "/ab*.txt" is looked up in "/" and not in an empty
    // path; the pattern is then "ab*.txt".
    const QString folder = cut < 0 ? QStringLiteral(".") : native.left(cut + 1);
    const QString pattern = cut < 0 ? native : native.mid(cut + 1);
    QDir dir(folder);
    if (!dir.exists()) {
        r.errorNumber = 76;
        r.errorText = QStringLiteral("Path not found");
        return r;
    }
    // Without QDir::CaseSensitive the pattern ignores letter case. Sorting by name settles which
    // match is the first when there are several.
    const QStringList names = dir.entryList({pattern}, QDir::Files, QDir::Name);
    if (!names.isEmpty()) r.nameLength = static_cast<int>(names.first().size());
    return r;
}

void subCreatePath(const QString& rawPath, MessageService& messages) {
    const QString path = rawPath.trimmed();
    qsizetype skip = 0;
    // "\\server\share\": the separators that end the server and the share names are skipped.
    if (path.size() >= 4 && isPathSeparator(path[0]) && isPathSeparator(path[1])) skip = 2;
    // Goes from left to right because mkdir() makes one level at a time. For "/a/b/c.txt" it tries
    // "/a", then "/a/b"; the root's separator at index 0 is never reached. For
    // "//srv/share/a/f.txt" the separators after "srv" and "share" use up skip, and the first
    // folder tried is "//srv/share/a".
    for (qsizetype i = 2; i < path.size(); ++i) {
        if (!isPathSeparator(path[i])) continue;
        if (skip > 0) {
            --skip;
            continue;
        }
        const QString folder = toNativePath(path.left(i));
        if (folder.isEmpty() || QFileInfo(folder).isDir()) continue;
        if (!QDir().mkdir(folder)) {
            const QString why = QFileInfo::exists(folder)
                                    ? QStringLiteral("File already exists")
                                    : QStringLiteral("Path/File access error");
            messages.show(QString(),
                          QLatin1String("Unable create path ") + folder + QLatin1String("\r\n") +
                              why + QLatin1String("You may not have the rights"),
                          MsgIcon::None, MsgButtons::Ok);
            // The deeper levels need this one, so going on would only repeat the message.
            return;
        }
    }
}

void subSplitFolderFile(const QString& path, QString& folder, QString& fileName) {
    const qsizetype cut = lastSeparator(path);
    if (cut < 0) return;
    // For "/data/ab.txt" this gives "/DATA" and "AB.TXT". Where names are case-sensitive, these
    // texts may no longer open the file.
    folder = path.left(cut).toUpper();
    fileName = path.mid(cut + 1).toUpper();
}

namespace {

enum class CopyResult { Copied, PermissionDenied, OtherFailure };

// Makes one attempt and fills `why` on failure. PermissionDenied is the result for which
// subFileCopy offers Retry; OtherFailure ends the copy.
CopyResult copyOnce(const QString& from, const QString& to, QString& why) {
    // QFile::copy() does not overwrite, so an existing destination has to go first.
    if (QFile::exists(to) && !QFile::remove(to)) {
        why = QStringLiteral("Permission denied");
        return CopyResult::PermissionDenied;
    }
    QFile src(from);
    if (src.copy(to)) return CopyResult::Copied;
    why = src.errorString();
    if (src.error() == QFileDevice::OpenError || src.error() == QFileDevice::PermissionsError)
        return CopyResult::PermissionDenied;
    return CopyResult::OtherFailure;
}

}  // namespace

std::optional<bool> subFileCopy(const QString& source, const QString& destination,
                                bool createFolders, bool overwrite, MessageService& messages,
                                EventPump* p) {
    const QString from = toNativePath(source);
    const QString to = toNativePath(destination);
    const bool sourceExists = fnFileAccessible(from, p);
    const bool destinationExists = fnFileAccessible(to, p);
    // The folder is checked as written: names are case-sensitive here.
    const qsizetype cut = lastSeparator(to);
    const QString folder = cut < 0 ? QStringLiteral(".") : to.left(cut);
    bool allowed = true;
    // The folder is empty for a file directly under the root, such as "/x.txt", which needs no
    // check.
    if (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        if (createFolders)
            subCreatePath(to, messages);
        else
            allowed = false;
    }
    // Stays without a value when the conditions below rule the copy out; no message is shown here
    // in that case.
    std::optional<bool> copied;
    if (sourceExists && allowed && !(destinationExists && !overwrite)) {
        for (;;) {
            QString why;
            const CopyResult r = copyOnce(from, to, why);
            if (r == CopyResult::Copied) break;
            if (r == CopyResult::PermissionDenied) {
                const MsgAnswer a = messages.show(
                    QStringLiteral("Unable to copy file"),
                    QStringLiteral("The file is in use\r\nClose application then select Retry !\r\n"
                                   "If you select Cancel ALL Changes will be deleted\r\n") +
                        why,
                    MsgIcon::Critical, MsgButtons::RetryCancel);
                // Retry runs copyOnce from the start, including its check for an existing
                // destination.
                if (a == MsgAnswer::Retry) continue;
                return std::nullopt;
            }
            messages.show(QStringLiteral("Plexora File Error"), QLatin1String("subFileCopy:") + why,
                          MsgIcon::Critical, MsgButtons::Ok);
            return std::nullopt;
        }
        pump(p);
        copied = fnFileAccessible(to, p);
    }
    pump(p);
    return copied;
}

namespace {

// Opens the path only to call fsync() on it; O_CLOEXEC keeps the descriptor from programs started
// meanwhile. The path is used as given, without toNativePath.
QString syncPath(const QString& path, int flags) {
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0) return QString::fromLocal8Bit(std::strerror(errno));
    const int result = ::fsync(fd);
    // Saved before close(), which may change errno.
    const int error = errno;
    ::close(fd);
    return result == 0 ? QString() : QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

QString fnSyncFileData(const QString& path) {
    return syncPath(path, O_RDONLY);
}

QString fnSyncFolderOf(const QString& path) {
    // The folder is taken from the text of the path, so this also works after the file was
    // removed. O_DIRECTORY makes the open fail if that path is not a folder.
    return syncPath(QFileInfo(path).absolutePath(), O_RDONLY | O_DIRECTORY);
}

namespace {

// The process's umask, read without changing it: setting it to read it back would give files
// that other threads make meanwhile the wrong mode.
mode_t currentUmask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:")) continue;
            bool ok = false;
            // The value is octal text after the six characters of "Umask:", so "0022" is read as
            // 022.
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok) return static_cast<mode_t>(mask & 0777);
        }
    }
    // Used when the status file cannot be opened or holds no readable mask.
    return 022;
}

}  // namespace

QString fnGiveNewFileMode(const QString& path) {
    // With a umask of 022 the mode becomes 0666 & ~022 = 0644. chmod() does not apply the umask
    // itself, so it is taken off here.
    if (::chmod(QFile::encodeName(path).constData(), 0666 & ~currentUmask()) == 0) return {};
    return QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace vpub
