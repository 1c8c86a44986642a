/*
 * Builds the editor window and passes the signals of tree, toolbar, grid and menu on to the views,
 * the commands and the publish run. The text of lblDisplayType_ is the record of the view on show,
 * which the window's slots and helpers consult. Unsaved edits are found by comparing the grid's
 * rows with a snapshot, so noteSaved has to follow each view build and each successful save. Text
 * still open in a cell is committed before rows are compared or a command reads them. A publish
 * run locks the commands and puts off closing until it ends.
 */
#include "editor/publisher_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>
#include <utility>

#include "editor/cell_editing.h"
#include "editor/config_views.h"
#include "editor/detail_tabs.h"
#include "editor/dialog_messages.h"
#include "editor/display_area.h"
#include "editor/editor_dialogs.h"
#include "editor/grid_view.h"
#include "editor/list_checks.h"
#include "editor/main_toolbar.h"
#include "editor/navigation_tree.h"
#include "editor/pictures.h"
#include "editor/run_commands.h"
#include "editor/status_panel.h"
#include "editor/toolbar_commands.h"
#include "editor/verbose_window.h"
#include "editor/view_keys.h"
#include "platform/message_service.h"
#include "startup/main_sequence.h"

namespace vpub {

namespace {

int px(int twips) {
    // Integer division drops the remainder, so sizes round down to whole pixels.
    return twips / kTwipsPerPixel;
}

// Views whose grid the node selection builds afresh (the others keep or clear the grid).
bool isBuiltView(const QString& key) {
    return key != view::PUBLISHER && key != view::REPORTS && key != view::ABOUT;
}

// The views whose edits stay on screen (or, for the settings, in memory) until Save, with the
// name the question about unsaved edits gives them.
QString editableViewName(const QString& key) {
    // The result doubles as the test for an editable view: editsUnsaved and cellWarningFor treat
    // an empty name as "nothing to save here". A new editable view needs an entry here, or its
    // edits are dropped without a question.
    if (key == view::GENERALSETTINGS) return QStringLiteral("Publisher Settings");
    if (key == view::MAPPING) return QStringLiteral("Publisher Mappings");
    if (key == view::FILETYPES) return QStringLiteral("Publisher File Types");
    if (key == view::PATHS) return QStringLiteral("Windows Paths");
    if (key == view::SELECTION) return QStringLiteral("Publisher Selection");
    if (key == view::SELECTIONPLUS) return QStringLiteral("Additional Publisher Selection");
    return {};
}

// Cells of a list view that cannot be saved as they stand, and local folders this machine
// lacks, show in red with the reason as their tooltip.
CellWarning cellWarningFor(const QString& key) {
    // An empty warning is still handed to the grid for these views, which removes the one left by
    // the view before.
    if (editableViewName(key).isEmpty() || key == view::GENERALSETTINGS) return {};
    // The key is captured by copy because the grid keeps the function after this call has
    // returned.
    return [key](int, int column, const QString& text) -> QString {
        if (const auto problem = listCellProblem(key, column, text))
            return QLatin1String("This value ") + *problem + QLatin1Char('.');
        // Reached only when the text passed listCellProblem, so a cell with both problems shows
        // the one that prevents saving.
        if (key == view::PATHS && column == 1 && folderIsMissing(text))
            return QStringLiteral("This folder does not exist on this machine.");
        return {};
    };
}

}  // namespace

// The initialisers depend on the members' declaration order: ownDialogs_ comes before the
// reference dialogs_ that may bind to it, and verbose_ and lblHelpPanel_ come before runs_, which
// takes both. The widgets start without a parent and get one when addToolBar and buildCentre place
// them in the window.
frmPublisher::frmPublisher(AppState& state, DatabaseServices databases, EditorDialogs* dialogs)
    : state_(state),
      databases_(databases),
      ownDialogs_(dialogs ? nullptr : std::make_unique<QtEditorDialogs>(this)),
      dialogs_(dialogs ? *dialogs : *ownDialogs_),
      verbose_(
          std::make_unique<VerboseWindowHost>(state.reporter, *state.messages, state.workstation)),
      tlbrMain_(new MainToolbar),
      chkDelete_(
          new QCheckBox(QStringLiteral("Delete From Request List after Successful Publish"))),
      treeMain_(new NavigationTree),
      display_(new DisplayArea),
      tabDetails_(new DetailTabs(dialogs_)),
      lblHelpPanel_(new StatusPanel(QStringLiteral("lblHelpPanel"))),
      lblDisplayType_(new StatusPanel(QStringLiteral("lblDisplayType"))),
      runs_(new RunCommands(state, databases.runner, *verbose_, *lblHelpPanel_, this)) {
    setObjectName(QStringLiteral("frmPublisher"));
    setWindowTitle(QStringLiteral(" Vantix Publisher"));
    resize(px(14865), px(11100));
    move(0, 0);
    addToolBar(Qt::TopToolBarArea, tlbrMain_);
    buildMenu();
    setCentralWidget(buildCentre());

    // Looks the key up at each call instead of storing it, so the helpers follow the view without
    // being told of a change.
    const auto viewKey = [this] { return currentViewKey(); };
    cellEditing_ = std::make_unique<CellEditing>(*grid(), state_.config.settings, dialogs_,
                                                 *state_.messages, databases_.lists, viewKey);
    // The guard answers true when a run is in progress and the change must be refused.
    cellEditing_->setSettingsGuard(
        [this] { return runs_->refusedDuringRun(QStringLiteral("changing a setting")); });
    grid()->setEditHandler(cellEditing_.get());
    commands_ = std::make_unique<ToolbarCommands>(state_, *grid(), *lblHelpPanel_,
                                                  databases_.viewers, viewKey);

    // The root view is set up before the signals are connected, so nothing the widgets emit while
    // being filled reaches the window's slots.
    treeMain_->subBuildTree();
    display_->subSetGrid(view::PUBLISHER);
    tlbrMain_->subSetToolbar(view::PUBLISHER, 0);
    chkDelete_->setChecked(state_.blnDeleteAfterPublish);

    connect(treeMain_, &NavigationTree::nodeSelected, this, &frmPublisher::subNodeSelected);
    connect(tlbrMain_, &MainToolbar::buttonClicked, this, &frmPublisher::subToolbarClicked);
    connect(grid(), &GridView::gridClicked, this, &frmPublisher::subGridClicked);
    connect(grid(), &GridView::currentRowChanged, this, &frmPublisher::subCurrentRowChanged);
    connect(grid(), &GridView::removeRequested, this, &frmPublisher::subRemoveRequested);
    connect(tabDetails_, &DetailTabs::logTypeClicked, this, &frmPublisher::subGridClicked);
    // The clicked signal comes from the user's action and not from setChecked, so setting the box
    // in code does not write back to the state.
    connect(chkDelete_, &QCheckBox::clicked, this,
            [this](bool checked) { state_.blnDeleteAfterPublish = checked; });
    connect(runs_, &RunCommands::runningChanged, this, &frmPublisher::subRunLock);
    // Has to come after setCentralWidget: findChild sees the two page buttons only once their page
    // belongs to this window.
    setTabOrder();
}

void frmPublisher::setTabOrder() {
    // Tree, grid, the detail tabs (which hand the focus to their tab bar), the check box, then
    // the controls of the page on show.
    QWidget* order[] = {treeMain_,
                        grid(),
                        tabDetails_,
                        chkDelete_,
                        tabDetails_->logType(),
                        tabDetails_->logGrid(),
                        findChild<QWidget*>(QStringLiteral("btnSelectInputFile")),
                        findChild<QWidget*>(QStringLiteral("btnCreateOutputFile"))};
    // Each call puts one widget directly after the one before it, so the pairs must be linked from
    // front to back: eight entries make seven calls, from tree and grid to the last two buttons.
    for (std::size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
    // The window opens with the focus on the check box above the tree: a tree that took it
    // first would choose its root node before the user has chosen anything.
    chkDelete_->setFocus();
}

frmPublisher::~frmPublisher() {
    // The grid is a child widget and is deleted by the base class after the members are gone.
    // Without this it would hold a pointer to the destroyed cellEditing_ in between.
    grid()->setEditHandler(nullptr);
}

GridView* frmPublisher::grid() const {
    return display_->grid();
}

QString frmPublisher::currentViewKey() const {
    // The panel is storage as well as display: writing other text to it would change which view
    // Save, the toolbar and the unsaved edits check work on.
    return lblDisplayType_->text();
}

void frmPublisher::buildMenu() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    mnuPublish_ = file->addAction(QStringLiteral("Publish Applications"), this,
                                  &frmPublisher::subPublishApplications);
    mnuRetry_ =
        file->addAction(QStringLiteral("Re-&try Failures"), this, &frmPublisher::subRetryFailures);
    mnuPublish_->setObjectName(QStringLiteral("mnuPublish"));
    mnuRetry_->setObjectName(QStringLiteral("mnuRetry"));
    for (QAction* run : {mnuPublish_, mnuRetry_}) {
        run->setEnabled(databases_.runner != nullptr);
        if (!databases_.runner)
            run->setStatusTip(QStringLiteral("Publish runs are not available in this version"));
    }
    file->addSeparator();
    // Goes through closeEvent like the toolbar's Exit, so the same run and unsaved edits checks
    // apply.
    file->addAction(QStringLiteral("E&xit"), this, &QWidget::close)
        ->setObjectName(QStringLiteral("mnuExit"));
}

QWidget* frmPublisher::buildCentre() {
    chkDelete_->setObjectName(QStringLiteral("chkDelete"));
    auto* right = new QSplitter(Qt::Vertical);
    right->addWidget(display_);
    right->addWidget(tabDetails_);
    right->setSizes({px(6255), px(3345)});
    // The main grid is what the window is for: it keeps the larger share when the window is
    // made lower, and the detail tabs give up their height first.
    right->setStretchFactor(0, 3);
    right->setStretchFactor(1, 1);
    // The grid cannot be dragged shut, while the detail tabs still can be, in spite of their
    // minimum height.
    right->setCollapsible(0, false);
    tabDetails_->setMinimumHeight(px(750));
    auto* split = new QSplitter(Qt::Horizontal);
    split->addWidget(treeMain_);
    split->addWidget(right);
    split->setSizes({px(5145), px(9390)});
    // Width gained by the window goes to the grid side, and the tree keeps its own.
    split->setStretchFactor(1, 1);

    auto* centre = new QWidget;
    auto* layout = new QVBoxLayout(centre);
    layout->setContentsMargins(px(150), 2, px(150), 2);
    layout->addWidget(chkDelete_);
    layout->addWidget(split, 1);
    layout->addWidget(buildStatusLine());
    return centre;
}

QWidget* frmPublisher::buildStatusLine() {
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* image1 = new QLabel;
    image1->setObjectName(QStringLiteral("Image1"));
    image1->setPixmap(QPixmap::fromImage(pictures::statusDecoration()));
    // The panels keep their design widths while there is room, and cut their texts when the
    // window is made narrower.
    lblHelpPanel_->setPreferredWidth(px(8325));
    lblDisplayType_->setPreferredWidth(px(1935));
    layout->addWidget(image1);
    layout->addWidget(lblHelpPanel_, 4);
    layout->addSpacerItem(new QSpacerItem(px(3600), 0, QSizePolicy::Preferred));
    layout->addWidget(lblDisplayType_, 1);
    return line;
}

// Leaves the old view before building the new one. Until lblDisplayType_ is set near the end,
// currentViewKey still names the old view, and the question about unsaved edits and the way back
// both depend on that.
void frmPublisher::subNodeSelected(const QString& key) {
    bool saved = false;
    // The commit comes first, so that text still being typed counts in the comparison that finds
    // unsaved edits.
    if (!commitGridEdit() || !settleUnsavedEdits(&saved)) {
        // The refused text or the unsaved edits stay: the tree goes back to the view on show.
        const QSignalBlocker still(treeMain_);
        // With the tree's signals blocked, selecting the old node does not emit nodeSelected and
        // enter this slot again.
        treeMain_->selectNode(currentViewKey());
        return;
    }
    // A message about the view that is left does not stay under the next one.
    if (!saved) lblHelpPanel_->setText(QString(), 0);
    // Row 0 because no data row of the new view has been chosen yet.
    tlbrMain_->subSetToolbar(key, 0);
    display_->subSetGrid(key);
    GridView& view = *grid();
    const PublisherConfig& c = state_.config;
    if (key == view::GENERALSETTINGS)
        subDisplaySettings(view, c.settings);
    else if (key == view::MAPPING)
        subDisplayMappings(view, c.FieldMaps);
    else if (key == view::FILETYPES)
        subDisplayFileTypes(view, c.FileTypes);
    else if (key == view::PATHS)
        subDisplayPathMaps(view, c.PathMaps);
    else if (key == view::SELECTION)
        subDisplaySelections(view, c, QStringLiteral("SELECT"));
    else if (key == view::SELECTIONPLUS)
        subDisplaySelections(view, c, QStringLiteral("PLUS"));
    else if (key == view::PUBLIST || key == view::PUBLISHLOG || key == view::ERRORS)
        showDatabaseView(key);
    // Runs after the rows are filled in, so that the columns can be fitted to what they hold.
    if (isBuiltView(key)) view.fitColumns(key);
    view.setCellWarning(cellWarningFor(key));
    lblDisplayType_->setText(key);
    // The rows just built become the baseline, so the view starts without unsaved edits.
    noteSaved();
}

QList<QStringList> frmPublisher::gridRows() const {
    QList<QStringList> rows;
    const GridModel& model = grid()->grid();
    // Row 0 is the heading and is left out: a model of 3 rows gives 2 lists, and one with only its
    // heading gives an empty list.
    for (int row = 1; row < model.rows(); ++row) rows << model.rowTexts(row);
    return rows;
}

bool frmPublisher::editsUnsaved() const {
    // The comparison is by text against the last snapshot, so a cell changed from A to B and back
    // to A counts as unedited. Views that are not editable never reach it.
    return !editableViewName(currentViewKey()).isEmpty() && gridRows() != savedRows_;
}

void frmPublisher::noteSaved() {
    // Rows and settings are taken together: the rows tell whether something changed, and the
    // settings are what a discard puts back.
    savedRows_ = gridRows();
    savedSettings_ = state_.config.settings;
}

bool frmPublisher::settleUnsavedEdits(bool* saved) {
    // Here and after a discard, `saved` is left as the caller set it, so the caller has to start
    // it at false.
    if (!editsUnsaved()) return true;
    const QString key = currentViewKey();
    const MsgAnswer answer = state_.messages->show(
        QString(), QLatin1String("Save changes to ") + editableViewName(key) + QLatin1Char('?'),
        MsgIcon::Question, MsgButtons::SaveDiscardCancel);
    // Yes stands for the Save button. A save refused by a run or failed in subSave counts as not
    // settled, so the edits stay on screen.
    if (answer == MsgAnswer::Yes) {
        if (runs_->refusedDuringRun(QStringLiteral("saving")) || !commands_->subSave())
            return false;
        // Lets subNodeSelected keep the help panel's text after a save, where it would otherwise
        // clear it.
        if (saved) *saved = true;
        noteSaved();
        return true;
    }
    // Anything but an explicit discard keeps the view. After a discard, list views need nothing
    // put back here, since their edits stay in the grid until Save.
    if (answer != MsgAnswer::No) return false;
    // Settings take a typed value at once: discarding puts back those last saved or shown.
    if (key == view::GENERALSETTINGS) state_.config.settings = savedSettings_;
    return true;
}

bool frmPublisher::commitGridEdit() {
    return grid()->commitOpenEdit();
}

void frmPublisher::showDatabaseView(const QString& key) {
    RecordViewers* viewers = databases_.viewers;
    const PublisherSettings& s = state_.config.settings;
    if (key == view::PUBLIST) {
        viewers ? viewers->subDisplayPublishList(*grid())
                : showUnavailable(QStringLiteral("The publish list"));
    } else if (key == view::PUBLISHLOG) {
        viewers ? viewers->subDisplayPublishEvents(*grid(), s)
                : showUnavailable(QStringLiteral("The publish events"));
    } else if (viewers) {
        // The only caller passes three keys, so this branch and the next stand for the error view.
        // The run id is 0 here, while the detail pane passes the id of the chosen run.
        viewers->subDisplayErrorEvents(0, *grid(), s);
    } else {
        showUnavailable(QStringLiteral("The error events"));
    }
}

void frmPublisher::showUnavailable(const QString& what) {
    grid()->grid().subReset(QLatin1Char('<') + what +
                            QLatin1String(" cannot be shown: not available in this version"));
}

void frmPublisher::subToolbarClicked(const QString& key) {
    // They change the configuration the run reads, or the request and log tables it writes.
    if (key == QLatin1String("SAVE")) {
        // The run is checked before the cell is committed, so a refused command leaves the open
        // text alone. The baseline moves only when subSave succeeds; after a failed save the edits
        // still count as unsaved.
        if (!runs_->refusedDuringRun(QStringLiteral("saving")) && commitGridEdit() &&
            commands_->subSave())
            noteSaved();
    } else if (key == QLatin1String("ADD")) {
        // No noteSaved here or after Remove: a row added to or taken from an editable view remains
        // an unsaved edit until Save.
        if (!runs_->refusedDuringRun(QStringLiteral("adding a row")) && commitGridEdit())
            commands_->subAdd();
    } else if (key == QLatin1String("REMOVE")) {
        if (!runs_->refusedDuringRun(QStringLiteral("removing a row")) && commitGridEdit())
            commands_->subRemove();
    } else if (key == QLatin1String("EXIT")) {
        close();
    }
}

void frmPublisher::subGridClicked() {
    // Also serves the log type list, where a new choice leaves the grid's row unchanged and so
    // needs this way to refresh the detail pane.
    tlbrMain_->subSetToolbar(currentViewKey(), grid()->currentGridRow());
    if (currentViewKey() == view::PUBLISHLOG) subRefreshLogDetail();
}

void frmPublisher::subCurrentRowChanged() {
    tlbrMain_->subSetToolbar(currentViewKey(), grid()->currentGridRow());
    if (currentViewKey() == view::PUBLISHLOG) subRefreshLogDetail();
}

void frmPublisher::subRemoveRequested() {
    // The key does not pass through the button, so the button's state has to be asked for here.
    if (tlbrMain_->state().remove) subToolbarClicked(QStringLiteral("REMOVE"));
}

void frmPublisher::subRefreshLogDetail() {
    RecordViewers* viewers = databases_.viewers;
    if (!viewers) return;
    // The run id is read from the text of the current row's first column, so that column's form
    // and leadingRunId must stay in step.
    const int runId = leadingRunId(grid()->grid().textMatrix(grid()->currentGridRow(), 0));
    const QString type = tabDetails_->logType()->currentText();
    // Any other type leaves the log grid as it is.
    if (type == QLatin1String("Document"))
        viewers->subDisplayExportDetail(runId, *tabDetails_->logGrid(), state_.config.settings);
    else if (type == QLatin1String("Error"))
        viewers->subDisplayErrorEvents(runId, *tabDetails_->logGrid(), state_.config.settings);
}

void frmPublisher::subPublishApplications() {
    // A refused cell text keeps the run from starting. The flag tells subRun whether to retry
    // failures, as the next slot does.
    if (commitGridEdit()) runs_->subRun(false);
}

void frmPublisher::subRetryFailures() {
    if (commitGridEdit()) runs_->subRun(true);
}

void frmPublisher::subRunLock(bool running) {
    // The end of a run alone does not enable the entries: without a runner they stay off, as
    // buildMenu left them.
    mnuPublish_->setEnabled(!running && runs_->available());
    mnuRetry_->setEnabled(!running && runs_->available());
    tlbrMain_->setLocked(running);
    chkDelete_->setEnabled(!running);
    // Reads and clears the flag in one step, so a postponed close is tried once: if the user then
    // cancels at the unsaved edits question, the end of a later run does not close the window.
    // While a run is starting, the flag is not touched.
    if (running || !std::exchange(closeAfterRun_, false)) return;
    if (closingNotice_) closingNotice_->close();
    // Enters closeEvent again, so the run must no longer count as in progress when
    // runningChanged(false) arrives, or the close would be put off once more.
    close();
}

bool frmPublisher::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        // Set at each activation, so both flags are on again whenever the user returns to the
        // window, even if they were turned off meanwhile.
        state_.reporter.blnInteractive = true;
        state_.reporter.blnVerbose = true;
    }
    return QMainWindow::event(event);
}

void frmPublisher::showClosingNotice() {
    // A modal box would hold the run's waits inside its own event loop until it is closed.
    if (!closingNotice_) {
        // The window owns the released box as its parent. The box deletes itself on closing, which
        // resets the QPointer, so repeated attempts to close reuse an open notice and make a new
        // one after it was dismissed.
        closingNotice_ = makeMessageBox(QString(),
                                        QStringLiteral("A publish run is in progress: the window "
                                                       "closes when it ends."),
                                        MsgIcon::Information, MsgButtons::Ok, this)
                             .release();
        closingNotice_->setObjectName(QStringLiteral("closingNotice"));
        closingNotice_->setWindowModality(Qt::NonModal);
        closingNotice_->setAttribute(Qt::WA_DeleteOnClose);
    }
    closingNotice_->show();
    closingNotice_->raise();
}

void frmPublisher::closeEvent(QCloseEvent* event) {
    // Closing closes the connections the run is working on: the window closes once it ends.
    if (runs_->inProgress()) {
        // Remembered for subRunLock, which closes the window at the end of the run. Unsaved edits
        // are asked about then, not now.
        closeAfterRun_ = true;
        event->ignore();
        showClosingNotice();
        return;
    }
    // Unsaved edits are saved, dropped or keep the window open, as the user answers.
    if (!commitGridEdit() || !settleUnsavedEdits()) {
        event->ignore();
        return;
    }
    // Past this point the close can no longer be refused, so shutting down waits until each check
    // has passed.
    verbose_->discard();
    subCloseDown(state_);
    event->accept();
}

}  // namespace vpub
