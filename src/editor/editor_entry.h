#pragma once

#include <QStringList>
#include <memory>

#include "startup/main_sequence.h"

namespace vpub {

class DataSetServices;
class frmPublisher;

// Options only the editor reads. They are taken out of the arguments before the command-line
// rules see them, so "/SHOW" still has to be the whole remaining argument text.
struct EditorOptions {
    QString screenshotFile;  // --screenshot=FILE: save a PNG picture of the window, then end
    QString screenshotView;  // --screenshot-view=KEY: choose this tree node first
    int screenshotRow = 0;   // --screenshot-row=N: then click data row N (the Logging page shows)
};
EditorOptions takeEditorOptions(QStringList& arguments);
QString editorHelpText();

// Makes and shows the editor window, working on the data set that start-up opened, when Main
// chooses the editor, and keeps it while the program's event loop runs.
class EditorLauncher {
public:
    explicit EditorLauncher(EditorOptions options);
    ~EditorLauncher();

    ShowEditorFn showEditorFn();
    frmPublisher* window() const { return window_.get(); }

private:
    bool show(AppState& state);
    void scheduleScreenshot();

    EditorOptions options_;
    std::unique_ptr<DataSetServices> databases_;  // outlives the window that uses it
    std::unique_ptr<frmPublisher> window_;
};

}  // namespace vpub
