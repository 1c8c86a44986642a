#pragma once

#include <QAction>
#include <QComboBox>
#include <QTest>
#include <QVariant>

#include <gtest/gtest.h>

#include "database/connection.h"
#include "editor/editor_entry.h"
#include "editor/grid_view.h"
#include "editor/main_toolbar.h"
#include "editor/navigation_tree.h"
#include "editor/publisher_window.h"
#include "environment/dataset_creation.h"
#include "qstring_print.h"
#include "startup/app_state.h"
#include "support/recording_messages.h"
#include "support/temp_dir.h"

namespace vpub::test {

// One logged run: its documents ("DWGNO|SHEETNO|exported") and error texts.
struct LoggedRun {
    int exported = 0;
    QString requestBy;
    QStringList documents;
    QStringList errors;
};

// The editor window as `vpublisher /SHOW` opens it: a data set made in a temporary folder (or
// in a schema of the test server), the real start-up sequence, the configuration files read,
// and the window with its database services made by the editor's launcher.
class DataSetEditorTest : public ::testing::Test {
protected:
    DataSetEditorTest();
    ~DataSetEditorTest() override;

    // Makes the data set and opens the window on it (fails the test when it cannot).
    void open(const QString& odbc = QString());

    frmPublisher& window() { return *launcher_.window(); }
    GridView& grid() { return *window().grid(); }
    GridModel& model() { return grid().grid(); }
    GridView& logGrid();
    void select(const QString& key) { window().tree()->selectNode(key); }
    ToolbarState buttons() { return window().toolbar()->state(); }
    QAction* action(const char* name);
    void clickCell(int row, int column);
    void chooseLogType(const QString& type);
    // Remove, saying yes when it asks before deleting database rows; the question is left out
    // of the messages shown, which then hold only what the deletion said.
    void remove() {
        const qsizetype before = messages->shown.size();
        messages->answers.prepend(MsgAnswer::Yes);
        window().toolbar()->button(QStringLiteral("REMOVE"))->trigger();
        if (messages->shown.size() > before && messages->shown[before].buttons == MsgButtons::YesNo)
            messages->shown.removeAt(before);
    }
    // The data rows of a grid, cells joined by "|".
    static QStringList gridRows(const GridModel& grid);
    int settingRow(const QString& key);
    // The values a value list offers when an edit of the cell begins (cancelled again).
    QStringList offered(int row, int column);
    // True when the cell gets a plain text editor.
    bool plainEditor(int row, int column);

    Connection& mainDb();
    Connection& publishDb();
    // The rows of a query, columns joined by "|".
    static QStringList rows(Connection& db, const QString& sql, const QVariantList& params = {});
    void addRequest(const QString& dwgno, const QString& sheet,
                    const QVariant& dbSource = QString(), bool failed = false,
                    const QString& comment = QString());
    void addDocument(const QString& dwgno, bool withFile = true);
    void writeDrawing(const QString& dwgno);
    // Writes a run's log rows through the publish run's own writers; gives its identifier.
    long addRun(const LoggedRun& run);
    QStringList messageTexts() const;
    // Closes the window and every connection (before the data set's schema is dropped).
    void closeEverything();

    TempDir dir;
    RecordingMessages* messages = nullptr;
    AppState state;
    CreatedDataSet dataSet;

private:
    std::unique_ptr<MessageService> makeMessages();
    std::unique_ptr<Connection> publish_;
    EditorLauncher launcher_{{}};
};

}  // namespace vpub::test
