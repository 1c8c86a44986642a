/*
 * Builds the main window and joins its parts: the node chosen in the tree decides what the grid
 * shows, the toolbar acts on that grid, and the menu starts publish runs. The key of the view on
 * show is kept as the text of lblDisplayType_ and read back through currentViewKey. Switching
 * views, changing rows, saving and starting a run first commit an open cell edit, and stop if it
 * is refused. During a run the changing commands are off, and a request to close is held back
 * until the run ends.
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
#include "editor/main_toolbar.h"
#include "editor/navigation_tree.h"
#include "editor/pictures.h"
#include "editor/run_commands.h"
#include "editor/status_panel.h"
#include "editor/toolbar_commands.h"
#include "editor/verbose_window.h"
#include "editor/view_keys.h"
#include "startup/main_sequence.h"

namespace vpub {

namespace {

// Layout sizes are given in twips; a remainder in the division is dropped.
int px(int twips) {
    return twips / kTwipsPerPixel;
}

// Views whose grid the node selection builds afresh (the others keep or clear the grid).
bool isBuiltView(const QString& key) {
    return key != view::PUBLISHER && key != view::REPORTS && key != view::ABOUT;
}

}  // namespace

// Dialogs passed in are borrowed, and the window makes its own set only when none is given.
// Members initialise in the order the header declares them, so ownDialogs_ has to be declared
// before dialogs_, and dialogs_, verbose_ and lblHelpPanel_ before the members built from them.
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

    // Handed over as a function so that the helpers read the key at the moment they need it; a
    // copied string would go stale with the next node chosen.
    const auto viewKey = [this] { return currentViewKey(); };
    cellEditing_ = std::make_unique<CellEditing>(*grid(), state_.config.settings, dialogs_,
                                                 *state_.messages, databases_.lists, viewKey);
    // Cell edits do not pass through the toolbar, so its lock cannot stop them; this guard ties
    // changes of settings to the run as well.
    cellEditing_->setSettingsGuard(
        [this] { return runs_->refusedDuringRun(QStringLiteral("changing a setting")); });
    grid()->setEditHandler(cellEditing_.get());
    commands_ = std::make_unique<ToolbarCommands>(state_, *grid(), *lblHelpPanel_,
                                                  databases_.viewers, viewKey);

    // The starting state is set before the signals are connected, so filling the tree and choosing
    // the root view's grid do not call the slots.
    treeMain_->subBuildTree();
    display_->subSetGrid(view::PUBLISHER);
    tlbrMain_->subSetToolbar(view::PUBLISHER, 0);
    chkDelete_->setChecked(state_.blnDeleteAfterPublish);

    connect(treeMain_, &NavigationTree::nodeSelected, this, &frmPublisher::subNodeSelected);
    connect(tlbrMain_, &MainToolbar::buttonClicked, this, &frmPublisher::subToolbarClicked);
    connect(grid(), &GridView::gridClicked, this, &frmPublisher::subGridClicked);
    // A change of log type takes the same path as a grid click, which refreshes the detail for the
    // row already chosen.
    connect(tabDetails_, &DetailTabs::logTypeClicked, this, &frmPublisher::subGridClicked);
    // clicked fires only for the user's own clicks, not for setChecked, so setting the box from
    // code does not write back to the state.
    connect(chkDelete_, &QCheckBox::clicked, this,
            [this](bool checked) { state_.blnDeleteAfterPublish = checked; });
    connect(runs_, &RunCommands::runningChanged, this, &frmPublisher::subRunLock);
    setTabOrder();
}

// The two buttons are looked up by object name among the window's descendants, so this has to run
// after setCentralWidget has brought the detail tabs into the window.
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
    // Qt links one pair at a time, and a chain comes out right only when the pairs are set from
    // front to back.
    for (std::size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
    // The window opens with the focus on the check box above the tree: a tree that took it
    // first would choose its root node before the user has chosen anything.
    chkDelete_->setFocus();
}

// The cell editor is a member and is destroyed before the grid, which goes later with the child
// widgets. Detaching it here keeps the grid from holding a dead pointer in between.
frmPublisher::~frmPublisher() {
    grid()->setEditHandler(nullptr);
}

GridView* frmPublisher::grid() const {
    return display_->grid();
}

// The label doubles as the record of the current view, so its text must be the bare key.
QString frmPublisher::currentViewKey() const {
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
        // Without a runner both entries stay off, and the status tip tells the user why.
        run->setEnabled(databases_.runner != nullptr);
        if (!databases_.runner)
            run->setStatusTip(QStringLiteral("Publish runs are not available in this version"));
    }
    file->addSeparator();
    file->addAction(QStringLiteral("E&xit"), this, &QWidget::close)
        ->setObjectName(QStringLiteral("mnuExit"));
}

// The constructor makes these widgets without a parent; adding them to the splitters and layouts
// gives them their owners.
QWidget* frmPublisher::buildCentre() {
    chkDelete_->setObjectName(QStringLiteral("chkDelete"));
    auto* right = new QSplitter(Qt::Vertical);
    right->addWidget(display_);
    right->addWidget(tabDetails_);
    right->setSizes({px(6255), px(3345)});
    auto* split = new QSplitter(Qt::Horizontal);
    split->addWidget(treeMain_);
    split->addWidget(right);
    split->setSizes({px(5145), px(9390)});
    // Extra width goes to the right-hand side, so the tree keeps its width when the window grows.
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

void frmPublisher::subNodeSelected(const QString& key) {
    // An open edit belongs to the view being left, so it is committed while currentViewKey still
    // names that view and before the grid is refilled.
    if (!commitGridEdit()) {
        // The refused text stays to be mended: the tree goes back to the view on show.
        const QSignalBlocker still(treeMain_);
        // With signals blocked, going back does not come round to this slot again and rebuild the
        // grid over the refused text.
        treeMain_->selectNode(currentViewKey());
        return;
    }
    // A freshly shown view has no chosen row yet, so Remove stays off until a grid click reports
    // one.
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
    if (isBuiltView(key)) view.fitColumns(key);
    // Set last: up to this point currentViewKey still gives the previous view.
    lblDisplayType_->setText(key);
}

// False means the cell refused its text; callers then leave the grid and its open edit alone.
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
        // The last branch serves ERRORS, the only other key the caller passes. The first argument
        // is where subRefreshLogDetail puts the chosen row's run id; no row is involved here, so
        // it is 0.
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
        // The run is checked first, so during a run the command is turned down without touching an
        // open edit. The same order holds for ADD and REMOVE.
        if (!runs_->refusedDuringRun(QStringLiteral("saving")) && commitGridEdit())
            commands_->subSave();
    } else if (key == QLatin1String("ADD")) {
        if (!runs_->refusedDuringRun(QStringLiteral("adding a row")) && commitGridEdit())
            commands_->subAdd();
    } else if (key == QLatin1String("REMOVE")) {
        if (!runs_->refusedDuringRun(QStringLiteral("removing a row")) && commitGridEdit())
            commands_->subRemove();
    } else if (key == QLatin1String("EXIT")) {
        close();
    }
}

// Passing the current row on is what turns Remove on for a data row and off again at row 0.
void frmPublisher::subGridClicked() {
    tlbrMain_->subSetToolbar(currentViewKey(), grid()->currentGridRow());
    if (currentViewKey() == view::PUBLISHLOG) subRefreshLogDetail();
}

void frmPublisher::subRefreshLogDetail() {
    RecordViewers* viewers = databases_.viewers;
    if (!viewers) return;
    // The run id is read from the text in the first column of the publish events, so that column
    // has to stay in front.
    const int runId = leadingRunId(grid()->grid().textMatrix(grid()->currentGridRow(), 0));
    // A type other than these two leaves the detail grid as it was.
    const QString type = tabDetails_->logType()->currentText();
    if (type == QLatin1String("Document"))
        viewers->subDisplayExportDetail(runId, *tabDetails_->logGrid(), state_.config.settings);
    else if (type == QLatin1String("Error"))
        viewers->subDisplayErrorEvents(runId, *tabDetails_->logGrid(), state_.config.settings);
}

void frmPublisher::subPublishApplications() {
    // A refused edit keeps the run from starting, so no run begins with a cell still open.
    if (commitGridEdit()) runs_->subRun(false);
}

void frmPublisher::subRetryFailures() {
    // The flag is all that tells a retry of failures from a full run.
    if (commitGridEdit()) runs_->subRun(true);
}

// Called at both the start and the end of a run, so each line works in both directions.
void frmPublisher::subRunLock(bool running) {
    // Checking available() as well keeps the end of a run from enabling entries that have no
    // runner.
    mnuPublish_->setEnabled(!running && runs_->available());
    mnuRetry_->setEnabled(!running && runs_->available());
    tlbrMain_->setLocked(running);
    chkDelete_->setEnabled(!running);
    // The flag is read and cleared in one step, and only when a run ends. If closing was asked for
    // during the run, close() now leads back to closeEvent, which needs inProgress() to be false
    // by then or it would postpone the closing again.
    if (running || !std::exchange(closeAfterRun_, false)) return;
    if (closingNotice_) closingNotice_->close();
    close();
}

// Each time the window becomes active, both reporter flags are switched on again, whatever they
// were set to in between.
bool frmPublisher::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        state_.reporter.blnInteractive = true;
        state_.reporter.blnVerbose = true;
    }
    return QMainWindow::event(event);
}

void frmPublisher::showClosingNotice() {
    // A modal box would hold the run's waits inside its own event loop until it is closed.
    if (!closingNotice_) {
        // release() ends the unique_ptr's ownership, because the notice deletes itself when
        // closed; keeping both would delete it twice.
        closingNotice_ = makeMessageBox(QString(),
                                        QStringLiteral("A publish run is in progress: the window "
                                                       "closes when it ends."),
                                        MsgIcon::Information, MsgButtons::Ok, this)
                             .release();
        closingNotice_->setObjectName(QStringLiteral("closingNotice"));
        closingNotice_->setWindowModality(Qt::NonModal);
        closingNotice_->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Runs for an existing notice too, so a repeated attempt to close brings the same box to the
    // front.
    closingNotice_->show();
    closingNotice_->raise();
}

// The toolbar's Exit and the menu's Exit both call close() and so arrive here, as does the
// window's own close button.
void frmPublisher::closeEvent(QCloseEvent* event) {
    // Closing closes the connections the run is working on: the window closes once it ends.
    if (runs_->inProgress()) {
        // subRunLock picks this flag up when the run ends and closes the window then.
        closeAfterRun_ = true;
        event->ignore();
        showClosingNotice();
        return;
    }
    // Nothing is asked and nothing saved on the way out: unsaved grid edits are dropped.
    verbose_->discard();
    subCloseDown(state_);
    event->accept();
}

}  // namespace vpub
