#pragma once

#include <QMainWindow>
#include <QPointer>
#include <memory>

#include "config/records.h"
#include "editor/database_views.h"

class QAction;
class QCheckBox;
class QMessageBox;

namespace vpub {

struct AppState;
class CellEditing;
class DetailTabs;
class DisplayArea;
class EditorDialogs;
class GridView;
class MainToolbar;
class NavigationTree;
class RunCommands;
class StatusPanel;
class ToolbarCommands;
class VerboseWindowHost;

// The editor window: the navigation tree on the left chooses the view of the main grid on the
// right; the toolbar's Save, Add and Remove follow the view. Closing it ends the program.
class frmPublisher : public QMainWindow {
    Q_OBJECT
public:
    // `dialogs` null: the file dialog and folder browser on screen.
    explicit frmPublisher(AppState& state, DatabaseServices databases = {},
                          EditorDialogs* dialogs = nullptr);
    ~frmPublisher() override;

    // The key of the view on show, held by the status panel `lblDisplayType`.
    QString currentViewKey() const;

    NavigationTree* tree() const { return treeMain_; }
    MainToolbar* toolbar() const { return tlbrMain_; }
    DisplayArea* display() const { return display_; }
    GridView* grid() const;
    DetailTabs* details() const { return tabDetails_; }
    StatusPanel* helpPanel() const { return lblHelpPanel_; }
    VerboseWindowHost& verbose() { return *verbose_; }
    RunCommands& runs() const { return *runs_; }

public slots:
    // Switches the main grid to the node's view.
    void subNodeSelected(const QString& key);
    void subToolbarClicked(const QString& key);
    // A click in the main grid or on the log type list.
    void subGridClicked();
    void subPublishApplications();
    void subRetryFailures();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenu();
    QWidget* buildCentre();
    QWidget* buildStatusLine();
    void showDatabaseView(const QString& key);
    // Commands that read the grid first take the text being typed into a cell; false (the
    // view has said why) when that text was refused.
    bool commitGridEdit();
    void setTabOrder();
    // Said while a run goes on, without stopping it: the window closes when the run ends.
    void showClosingNotice();
    void showUnavailable(const QString& what);
    void subRefreshLogDetail();
    // The current row moved (by mouse or keyboard): the buttons and the detail pane follow it.
    void subCurrentRowChanged();
    // The Delete key in the main grid: Remove, when Remove is available.
    void subRemoveRequested();
    // The data rows of the grid as they stand; an editable view whose rows differ from those
    // it was built with or last saved has unsaved edits.
    QList<QStringList> gridRows() const;
    bool editsUnsaved() const;
    void noteSaved();
    // Asks whether to save the unsaved edits of the view on show. True when the view may be
    // left (saved, discarded or nothing to ask); `saved` tells whether it was saved.
    bool settleUnsavedEdits(bool* saved = nullptr);
    // While a run is in progress: the run commands, Save, Add, Remove and the check box are off.
    void subRunLock(bool running);

    AppState& state_;
    DatabaseServices databases_;
    std::unique_ptr<EditorDialogs> ownDialogs_;
    EditorDialogs& dialogs_;
    std::unique_ptr<VerboseWindowHost> verbose_;
    MainToolbar* tlbrMain_;
    QCheckBox* chkDelete_;
    NavigationTree* treeMain_;
    DisplayArea* display_;
    DetailTabs* tabDetails_;
    StatusPanel* lblHelpPanel_;
    StatusPanel* lblDisplayType_;
    std::unique_ptr<CellEditing> cellEditing_;
    std::unique_ptr<ToolbarCommands> commands_;
    RunCommands* runs_;
    QAction* mnuPublish_ = nullptr;
    QAction* mnuRetry_ = nullptr;
    bool closeAfterRun_ = false;
    QList<QStringList> savedRows_;
    PublisherSettings savedSettings_;
    QPointer<QMessageBox> closingNotice_;
};

}  // namespace vpub
