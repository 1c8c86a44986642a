/*
 * Runs a publisher window over settings files in a temporary folder and gives tests short ways to
 * choose a view, click a cell and type into it. The window is built by the first call of window(),
 * made directly or through helpers such as grid() and select(), so database services must be given
 * in that call. FakeDialogs answers from values a test queues, FakeLists from fixed lists, and
 * both record what they were asked. Messages go to a recorder owned by the state, which tests read
 * through a plain pointer.
 */
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <optional>

#include <gtest/gtest.h>

#include "editor/database_views.h"
#include "editor/editor_dialogs.h"
#include "editor/grid_view.h"
#include "editor/main_toolbar.h"
#include "editor/navigation_tree.h"
#include "editor/publisher_window.h"
#include "editor/status_panel.h"
#include "qstring_print.h"
#include "startup/app_state.h"
#include "support/recording_messages.h"
#include "support/temp_dir.h"

namespace vpub::test {

// Answers the file dialog and the folder browser from queued answers (none queued: cancel).
class FakeDialogs : public EditorDialogs {
public:
    struct OpenCall {
        QString initialFile, defaultExt, filter, title;
    };
    QList<OpenCall> opens;
    std::optional<QString> nextFile;
    QList<QPair<QString, QString>> folderCalls;  // starting folder, instruction
    std::optional<QString> nextFolder;

    OpenResult subShowOpenDialog(const QString& initialFile, const QString& defaultExt,
                                 const QString& filter, const QString& title) override {
        opens.append({initialFile, defaultExt, filter, title});
        // Takes the answer and clears it, so a queued file serves one dialog and the next is
        // cancelled unless another is queued.
        const std::optional<QString> answer = std::exchange(nextFile, std::nullopt);
        return answer ? OpenResult{*answer, false} : OpenResult{initialFile, true};
    }
    bool subReturnFolder(QString& path, const QString& instruction) override {
        folderCalls.append({path, instruction});
        const std::optional<QString> answer = std::exchange(nextFolder, std::nullopt);
        // path is both the starting folder and the result. The start is recorded above before it
        // can be overwritten, and a cancel leaves path as it was.
        if (answer) path = *answer;
        return answer.has_value();
    }
};

// Table and column names from a fixed catalogue, recording what was asked.
class FakeLists : public DatabaseLists {
public:
    QStringList tables, columns, fields;
    QList<DatabaseLocation> asked;
    QStringList askedTables;

    QStringList tableNames(const DatabaseLocation& database) override {
        asked << database;
        return tables;
    }
    QStringList columnNames(const DatabaseLocation& database, const QString& table) override {
        asked << database;
        // Grows only here, while asked also grows in tableNames, so the same index in both lists
        // need not belong to one call.
        askedTables << table;
        return columns;
    }
    QStringList documentFields() override { return fields; }
};

// An editor window over a configuration held in a temporary central folder.
class EditorTest : public ::testing::Test {
protected:
    EditorTest() : state(makeMessages(), std::make_unique<FixedSystemEnv>()) {
        state.workstation.LocalPath = dir.path();
        state.workstation.CentralPath = dir.path();
        state.strSettingsFile = dir.file(QStringLiteral("INIFILES/Vpublisher.Ini"));
        state.strMapFile = dir.file(QStringLiteral("INIFILES/VpubMap.Ini"));
        state.strSelectFile = dir.file(QStringLiteral("INIFILES/VpubSelect.Ini"));
        state.strSelectPlusFile = dir.file(QStringLiteral("INIFILES/VpubSelectPlus.Ini"));
        state.strPathsFile = dir.file(QStringLiteral("INIFILES/VpubPaths.Ini"));
        state.strExtFile = dir.file(QStringLiteral("INIFILES/VpubExt.Ini"));
        state.blnDeleteAfterPublish = true;
    }

    // The databases argument counts only while there is no window; later calls ignore it.
    frmPublisher& window(DatabaseServices databases = {}) {
        if (!window_) window_ = std::make_unique<frmPublisher>(state, databases, &dialogs);
        return *window_;
    }
    GridView& grid() { return *window().grid(); }
    GridModel& model() { return grid().grid(); }
    void select(const QString& key) { window().tree()->selectNode(key); }
    ToolbarState buttons() { return window().toolbar()->state(); }

    // Clicks a cell as the user does; row 0 clicks the grid below its last row.
    void clickCell(int row, int column) {
        // Grid rows count the heading as row 0, model indexes start at the first data row: cell
        // row 2 is index 1.
        const QRect r = grid().visualRect(model().index(row - 1, column));
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, r.center());
    }
    template <typename Editor>
    Editor* openEditor(int row, int column) {
        // Without this, findChild below could return an editor that is closed but not yet deleted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // earlier editors
        // The result is null when the cell refuses editing and also when its editor is of another
        // type, which lets tests tell a list from plain text.
        if (!grid().editCell(row, column)) return nullptr;
        return grid().viewport()->findChild<Editor*>();
    }
    // Enter commits after the editor has seen the key, Escape drops the edit.
    static void commit(QWidget* editor) {
        QTest::keyClick(editor, Qt::Key_Return);
        // Runs what the key press left queued, so that callers can check the result at once.
        QCoreApplication::processEvents();
    }
    static void cancel(QWidget* editor) {
        QTest::keyClick(editor, Qt::Key_Escape);
        QCoreApplication::processEvents();
    }
    // Types text into a cell's plain editor and presses Enter.
    void typeInto(int row, int column, const QString& text) {
        auto* editor = openEditor<QLineEdit>(row, column);
        // A failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
        commit(editor);
    }
    int settingRow(const QString& key) {
        // Starts below the heading row; an unknown key gives -1.
        for (int r = 1; r < model().rows(); ++r)
            if (model().textMatrix(r, 0) == key) return r;
        return -1;
    }
    QString fileText(const QString& path) { return QString::fromUtf8(TempDir::read(path)); }

    TempDir dir;
    // Declared before state because makeMessages sets it while state is being built; declared
    // later, its initializer would reset it to null.
    RecordingMessages* messages = nullptr;
    AppState state;
    FakeDialogs dialogs;

private:
    std::unique_ptr<MessageService> makeMessages() {
        auto m = std::make_unique<RecordingMessages>();
        messages = m.get();
        return m;
    }
    // Declared last and so destroyed first, while the state and dialogs it was given still exist.
    std::unique_ptr<frmPublisher> window_;
};

}  // namespace vpub::test
