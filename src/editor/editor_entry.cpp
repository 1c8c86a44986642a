/*
 * Starts the editor window and, on request, takes a picture of it and ends the program.
 * takeEditorOptions first strips the picture options from the arguments, and the launcher keeps
 * them. The function from showEditorFn later builds the data set services, then the window that
 * uses them. With a picture file given, a timer then drives the window through the chosen view and
 * row, saves the picture and sets the exit code.
 */
#include "editor/editor_entry.h"

#include <QGuiApplication>
#include <QTimer>
#include <cstdio>

#include "editor/data_set_services.h"
#include "editor/detail_tabs.h"
#include "editor/grid_view.h"
#include "editor/navigation_tree.h"
#include "editor/publisher_window.h"

namespace vpub {

namespace {

const QString kScreenshot = QStringLiteral("--screenshot=");
const QString kScreenshotView = QStringLiteral("--screenshot-view=");
const QString kScreenshotRow = QStringLiteral("--screenshot-row=");

}  // namespace

EditorOptions takeEditorOptions(QStringList& arguments) {
    EditorOptions options;
    QStringList rest;
    for (const QString& a : arguments) {
        // Each prefix ends in "=", so none of the three is the start of another and the order of
        // these tests does not matter.
        if (a.startsWith(kScreenshot))
            options.screenshotFile = a.mid(kScreenshot.size());
        else if (a.startsWith(kScreenshotView))
            options.screenshotView = a.mid(kScreenshotView.size());
        else if (a.startsWith(kScreenshotRow))
            options.screenshotRow = a.mid(kScreenshotRow.size()).toInt();
        else
            rest << a;
    }
    arguments = rest;
    return options;
}

QString editorHelpText() {
    return QStringLiteral(
        "\n"
        "Editor pictures (with /SHOW; QT_QPA_PLATFORM=offscreen needs no display):\n"
        "  --screenshot=FILE       save a PNG picture of the editor window to FILE and end\n"
        "  --screenshot-view=KEY   first choose the tree node KEY (GENERALSETTINGS, MAPPING,\n"
        "                          FILETYPES, PATHS, SELECTION, SELECTIONPLUS, PUBLIST,\n"
        "                          PUBLISHLOG, ERRORS, ...)\n"
        "  --screenshot-row=N      then click data row N of the grid and show the Logging page\n");
}

EditorLauncher::EditorLauncher(EditorOptions options) : options_(std::move(options)) {}

// Defined here because the unique_ptr members need the complete types, which the header only
// declares.
EditorLauncher::~EditorLauncher() = default;

ShowEditorFn EditorLauncher::showEditorFn() {
    // The function holds a bare pointer to this launcher, so the launcher must still exist when it
    // is called.
    return [this](AppState& state) { return show(state); };
}

bool EditorLauncher::show(AppState& state) {
    databases_ = std::make_unique<DataSetServices>(state);
    window_ = std::make_unique<frmPublisher>(state, databases_->services());
    window_->show();
    if (!options_.screenshotFile.isEmpty()) scheduleScreenshot();
    return true;
}

// The window is the timer's context object: if it is destroyed before the 300 ms are over, the
// callback does not run.
void EditorLauncher::scheduleScreenshot() {
    // Once the window has been laid out and painted.
    QTimer::singleShot(300, window_.get(), [this] {
        if (!options_.screenshotView.isEmpty())
            window_->tree()->selectNode(options_.screenshotView);
        // Text that is not a number was read as 0, so it clicks no row, just like a missing
        // option.
        if (options_.screenshotRow > 0) {
            window_->grid()->setCurrentCell(options_.screenshotRow, 0);
            window_->subGridClicked();
            window_->details()->setCurrentIndex(1);
        }
        // The view, row and page changes above have queued layout and paint events; they are
        // handled here so that the picture shows their result.
        QCoreApplication::processEvents();
        const bool saved = window_->grab().save(options_.screenshotFile, "PNG");
        if (!saved)
            std::fprintf(stderr, "vpublisher: cannot write the picture %s\n",
                         qPrintable(options_.screenshotFile));
        // Closing the last window would otherwise make Qt quit by itself with code 0, which could
        // hide the code 1 of a failed save.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        window_->close();
        QCoreApplication::exit(saved ? 0 : 1);
    });
}

}  // namespace vpub
