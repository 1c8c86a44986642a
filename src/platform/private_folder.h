#pragma once

#include <QString>
#include <memory>

class QTemporaryDir;

namespace vpub {

// Why a folder is not one that only the running user can write: "" when it is a real folder
// (not a link) owned by the effective user whose mode lets neither group nor others write it.
// With `exactMode` the mode must be exactly that (0700 for the private temporary folder).
QString fnOwnFolderProblem(const QString& path, int exactMode = -1);

// The user's private temporary folder "<TMPDIR>/vpublisher-<uid>" (TMPDIR unset or empty:
// /tmp). A shared temporary folder lets another local user plant or read files, so the
// program's temporary files live in this one: made with mode 0700 when missing, and used only
// while it is a folder of this user with mode 0700. When something else already has that name
// (another user's folder, a link, a folder others may write), it is left alone and a fresh
// folder "vpublisher-<uid>-XXXXXX" beside it is used instead: anybody can take the fixed name,
// so refusing to run would let any local user stop every run. `notice` then says so in one
// line, and the caller removes the fresh folder when it is done (it is empty by then).
struct PrivateFolder {
    QString path;
    QString problem;  // why there is none, in words that say what to mend
    QString notice;   // set when `path` is a fresh folder in place of a refused one
    bool fresh() const { return !notice.isEmpty(); }
    bool ok() const { return problem.isEmpty(); }
};
PrivateFolder fnPrivateTempFolder(const QString& tmpdir);

// A folder of this process inside the private folder, made afresh (nobody else can have put
// anything in it) and removed with its contents when the object goes. Folders that processes
// of this machine left behind when they were killed are removed first. With `asTmpdir` the
// process's TMPDIR names it while the object lives, so that the programs it starts keep their
// temporary files there too.
class ProcessTempFolder {
public:
    // With `removePrivateFolder` the (then empty) private folder goes with this one: a fresh
    // folder that no later run will use.
    ProcessTempFolder(const QString& privateFolder, bool asTmpdir,
                      bool removePrivateFolder = false);
    ~ProcessTempFolder();
    ProcessTempFolder(const ProcessTempFolder&) = delete;
    ProcessTempFolder& operator=(const ProcessTempFolder&) = delete;

    bool ok() const;
    QString path() const;
    QString errorString() const;

private:
    std::unique_ptr<QTemporaryDir> dir_;
    bool setTmpdir_ = false;
    bool hadTmpdir_ = false;
    QByteArray oldTmpdir_;
    QString removeAfterwards_;
};

}  // namespace vpub
