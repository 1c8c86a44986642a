#pragma once

#include <QString>

class QWidget;

namespace vpub {

// The file dialog and the folder browser of the editor, behind an interface so that a test can
// answer them.
class EditorDialogs {
public:
    virtual ~EditorDialogs() = default;
    // An open-file dialog. The filter is written "description|pattern|description|pattern"
    // (or a lone pattern). Gives the chosen file, or the initial file when cancelled.
    struct OpenResult {
        QString file;
        bool cancelled = false;
    };
    virtual OpenResult subShowOpenDialog(const QString& initialFile, const QString& defaultExt,
                                         const QString& filter, const QString& title) = 0;
    // A folder browser starting at `path`; on confirm `path` becomes the chosen folder, on
    // cancel it stays as it was. True when confirmed.
    virtual bool subReturnFolder(QString& path, const QString& instruction) = 0;
};

// The dialogs on screen.
class QtEditorDialogs final : public EditorDialogs {
public:
    explicit QtEditorDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    OpenResult subShowOpenDialog(const QString& initialFile, const QString& defaultExt,
                                 const QString& filter, const QString& title) override;
    bool subReturnFolder(QString& path, const QString& instruction) override;

private:
    QWidget* parent_;
};

// "Ms-Access Files (*.MDB)|*.MDB" as Qt's name filters ("Ms-Access Files (*.MDB *.mdb)");
// patterns are offered in both letter cases, since file names here are case-sensitive.
QStringList qtNameFilters(const QString& filter);

}  // namespace vpub
