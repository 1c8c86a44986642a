#pragma once

#include <QString>
#include <optional>

namespace vpub {

class EventPump;
class MessageService;

// True when the file's length can be read. The message stays empty on success and when the
// file simply does not exist; it reads "Unable to access file:<path>" for a path that is not
// valid, and the system's description for any other failure.
bool fnFileAccessible(const QString& path, QString& message, EventPump* pump = nullptr);
bool fnFileAccessible(const QString& path, EventPump* pump = nullptr);

struct FindFileResult {
    int nameLength = 0;  // length of the first matching name, 0 when nothing matches
    int errorNumber = 0;
    QString errorText;
};
// Probes a path (its last part may hold * and ?) as a directory listing would: normal files
// only, no folders and no hidden files.
FindFileResult fnFindFile(const QString& path);

// Creates every missing folder on the way to the last separator; the part after it is never
// created, so a file's path creates that file's folder. A network path "\\server\share\..."
// never tries to create the server or the share. A failure is reported in a message box only.
void subCreatePath(const QString& path, MessageService& messages);

// Splits at the last separator into folder and file name, both in upper case. A path without
// a separator leaves both outputs unchanged.
void subSplitFolderFile(const QString& path, QString& folder, QString& fileName);

// Copies a file. The result says whether the destination exists after the copy; std::nullopt
// when no copy took place (no source, an existing destination that is not to be overwritten, a
// missing folder that is not to be created, a failure, or Cancel). A file that cannot be opened
// asks Retry/Cancel (a batch run answers Cancel).
std::optional<bool> subFileCopy(const QString& source, const QString& destination,
                                bool createFolders, bool overwrite, MessageService& messages,
                                EventPump* pump = nullptr);

// Durability: a file's data, and the names in a folder, survive a power cut only once they were
// flushed to the disk. Both return "" when done, else the system's description of the failure.
QString fnSyncFileData(const QString& path);
// Makes the names in the folder that holds `path` durable: a file made, renamed into it or removed
// from it.
QString fnSyncFolderOf(const QString& path);

// Gives a file the permissions a file newly made by this process gets (0666 less the umask):
// files that another program wrote with modes of its own enter the store like every other store
// file. "" when done, else the system's description of the failure.
QString fnGiveNewFileMode(const QString& path);

}  // namespace vpub

namespace vpub {

// Files that are written under a temporary name and renamed once complete carry the machine and
// the process that writes them: ".<tag>-<host>-<pid>-<unique part>". A process that was killed
// never renames or removes its file; a later job in the same folder removes it.
QString partialFilePrefix(const QString& tag);
// Removes the partial files with `tag` in `folder` that a process of this machine that no
// longer runs left behind; files of running processes and of other machines stay.
void removeOrphanedPartialFiles(const QString& folder, const QString& tag);
// The same for folders named with partialFilePrefix(tag): removed with their contents.
void removeOrphanedWorkFolders(const QString& folder, const QString& tag);

}  // namespace vpub
