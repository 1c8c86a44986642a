#pragma once

#include <QPointer>
#include <QTableWidget>
#include <QTime>
#include <QWidget>

#include "config/workstation.h"
#include "reporting/progress.h"

class QPushButton;

namespace vpub {

class MessageService;
class Reporter;
class SystemEnv;

// The grid of the verbose window; Ctrl+C copies as the "Save to Clipboard" button does.
class VerboseGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit VerboseGrid(QWidget* parent = nullptr);

signals:
    void copyRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The saved list's file: LocalPath + "V-PUB" + "hh-nn-ss" + ".TXT".
QString verboseListFileName(const QString& localPath, const QTime& time);

// "Vantix Verbose Activity": every progress line with its time stamp, the newest on top.
class frmVerbose : public QWidget, public VerboseSink {
    Q_OBJECT
public:
    // `system` gives the time that names a saved list (none: the real clock).
    frmVerbose(MessageService& messages, const WorkstationConfig& workstation,
               const SystemEnv* system, QWidget* parent = nullptr);

    void insertTopRow(const QString& timeStamp, const QString& message, bool isError) override;

    VerboseGrid* grid() const { return grdVerbose_; }
    // Writes every row, newest first, as "time,message" lines. False when it cannot be written.
    bool saveListTo(const QString& path, QString* why = nullptr) const;
    // The text that "Save to Clipboard" copies and the word its message uses.
    struct ClipText {
        QString text;
        QString word;  // "Selected" or "Complete Grid"
    };
    ClipText clipboardText() const;

public slots:
    void subSaveList();
    void subCopyToClipBoard();

private:
    QString rangeText(int top, int left, int bottom, int right) const;

    MessageService& messages_;
    const WorkstationConfig& workstation_;
    const SystemEnv* system_;
    VerboseGrid* grdVerbose_;
    QPushButton* btnSave_;
    QPushButton* btnSaveToClipboard_;
};

// Keeps the one verbose window of the editor and makes it, hidden, when the first progress line
// arrives. Closing the window discards its lines; the next line makes a new, empty window.
class VerboseWindowHost {
public:
    VerboseWindowHost(Reporter& reporter, MessageService& messages,
                      const WorkstationConfig& workstation);
    ~VerboseWindowHost();
    VerboseWindowHost(const VerboseWindowHost&) = delete;
    VerboseWindowHost& operator=(const VerboseWindowHost&) = delete;

    // The window, made hidden when there is none.
    frmVerbose* window();
    // The window if one is loaded now.
    frmVerbose* existing() const { return window_; }
    // Shows the window modeless (made first when needed).
    void showWindow();
    void discard();

private:
    Reporter& reporter_;
    MessageService& messages_;
    const WorkstationConfig& workstation_;
    QPointer<frmVerbose> window_;
};

}  // namespace vpub
