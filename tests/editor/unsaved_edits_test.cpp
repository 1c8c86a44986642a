// Edits that are not saved yet: the question on leaving a view or closing the window, and
// lists that cannot be written whole.
#include <QCloseEvent>

#include "editor/view_keys.h"
#include "editor_fixture.h"

using namespace vpub;
using namespace vpub::test;

namespace {

// Drives the editor window with edits that have not reached a file, and checks what the user is
// asked, what stays in memory and what is written. Tests queue the reply in messages->answers
// before the step that asks, then read messages->shown to see what was said. Grid rows count from
// 1 below the caption row, while model().index() and the config lists count from 0. Lists reach
// the config on saving, but a typed setting changes it at once, so discarding has to undo it.
class UnsavedEditsTest : public EditorTest {
protected:
    UnsavedEditsTest() {
        state.reporter.blnInteractive = true;
        dir.write(QStringLiteral("INIFILES/Vpublisher.Ini"), {});
        state.config.FieldMaps = {
            {QStringLiteral("DWGNO"), QStringLiteral("DOCNO"), QStringLiteral("none")}};
    }
    void editDefault(const QString& text) {
        select(view::MAPPING);
        typeInto(1, 2, text);
    }
    // Counts only prompts that offer save, discard and cancel, so refusals of a value do not mix
    // in. The list runs from the last clear of messages->shown.
    QStringList questions() const {
        QStringList asked;
        for (const auto& m : messages->shown)
            if (m.buttons == MsgButtons::SaveDiscardCancel) asked << m.text;
        return asked;
    }
    bool tryClose() {
        // Shown first so that a caller's isVisible() check means something: a window never shown
        // would be hidden whatever the close did.
        window().show();
        return window().close();
    }
};

}  // namespace

TEST_F(UnsavedEditsTest, LeavingAViewWithEditsAsksAndFollowsTheAnswer) {
    window().show();
    // The cases share one window and one config, so Yes has to come last: once it has put "edited"
    // in memory and in the file, the "none" and false of the other two could not hold.
    const struct {
        MsgAnswer answer;
        const QString& viewAfter;
        const char* defaultInMemory;
        bool fileWritten;
    } cases[] = {
        {MsgAnswer::Cancel, view::MAPPING, "none", false},
        {MsgAnswer::No, view::SELECTION, "none", false},
        {MsgAnswer::Yes, view::SELECTION, "edited", true},
    };
    for (const auto& c : cases) {
        messages->shown.clear();
        editDefault(QStringLiteral("edited"));
        messages->answers = {c.answer};
        select(view::SELECTION);
        EXPECT_EQ(questions(), QStringList{QStringLiteral("Save changes to Publisher Mappings?")});
        EXPECT_EQ(window().currentViewKey(), c.viewAfter);
        EXPECT_EQ(state.config.FieldMaps[0].DefaultValue, QLatin1String(c.defaultInMemory));
        EXPECT_EQ(fileText(state.strMapFile).contains(QStringLiteral("edited")), c.fileWritten);
        // After Cancel the edit is still pending in the grid; answering No here takes the row back
        // to "none" before the next case types into it.
        if (c.viewAfter == view::MAPPING) {
            EXPECT_EQ(model().textMatrix(1, 2), QStringLiteral("edited")) << "Cancel keeps it";
            messages->answers = {MsgAnswer::No};
            select(view::SELECTION);
        }
    }
    // Nothing edited: nothing asked.
    messages->shown.clear();
    select(view::MAPPING);
    select(view::PATHS);
    EXPECT_TRUE(questions().isEmpty());
}

TEST_F(UnsavedEditsTest, ClosingWithEditsAsksAndCancelKeepsTheWindowOpen) {
    editDefault(QStringLiteral("edited"));
    messages->answers = {MsgAnswer::Cancel};
    EXPECT_FALSE(tryClose());
    EXPECT_TRUE(window().isVisible());
    messages->answers = {MsgAnswer::Yes};
    EXPECT_TRUE(tryClose());
    EXPECT_TRUE(fileText(state.strMapFile).contains(QStringLiteral("edited")));
    // One question per attempt: messages->shown is not cleared between them, and Cancel left the
    // edit pending for the second.
    EXPECT_EQ(questions().size(), 2);
}

TEST_F(UnsavedEditsTest, DiscardedSettingsGoBackToTheirSavedValues) {
    window().show();
    state.config.settings.TIME_OUT = 30;
    select(view::GENERALSETTINGS);
    typeInto(settingRow(QStringLiteral("TIME_OUT")), 2, QStringLiteral("90"));
    // The typed value is in memory before any save, so No has to put the old one back: 30, then
    // 90, then 30 again.
    EXPECT_EQ(state.config.settings.TIME_OUT, 90);
    messages->answers = {MsgAnswer::No};
    select(view::MAPPING);
    EXPECT_EQ(questions(), QStringList{QStringLiteral("Save changes to Publisher Settings?")});
    EXPECT_EQ(state.config.settings.TIME_OUT, 30);
    // Saved settings are not asked about again.
    select(view::GENERALSETTINGS);
    typeInto(settingRow(QStringLiteral("TIME_OUT")), 2, QStringLiteral("90"));
    window().toolbar()->button(QStringLiteral("SAVE"))->trigger();
    messages->shown.clear();
    EXPECT_TRUE(tryClose());
    EXPECT_TRUE(questions().isEmpty());
}

TEST_F(UnsavedEditsTest, AListThatCannotBeWrittenIsRefusedWholeNamingTheRow) {
    window().show();
    state.config.Selections = {QStringLiteral("[A]='1'")};
    const struct {
        const QString& key;
        int row, column;
        const char* text;
        const char* why;
    } cases[] = {
        {view::MAPPING, 1, 2, "say \"hi\", then go", "both a comma and a double quote"},
        {view::SELECTION, 1, 0, "[A]='1'\n[B]='2'", "a line break"},
        {view::SELECTION, 1, 0, "hello world", "a field in square brackets"},
    };
    for (const auto& c : cases) {
        select(c.key);
        messages->shown.clear();
        const PublisherConfig before = state.config;
        // Written through the model rather than a cell editor: committing a typed value gives its
        // own message, and the count below expects just the one from Save.
        model().setTextMatrix(c.row, c.column, QString::fromUtf8(c.text));
        window().toolbar()->button(QStringLiteral("SAVE"))->trigger();
        ASSERT_EQ(messages->shown.size(), 1) << c.text;
        EXPECT_TRUE(messages->shown[0].text.contains(QStringLiteral("Row 1:")))
            << qPrintable(messages->shown[0].text);
        EXPECT_TRUE(messages->shown[0].text.contains(QLatin1String(c.why)))
            << qPrintable(messages->shown[0].text);
        EXPECT_TRUE(window().helpPanel()->text().startsWith(QStringLiteral("Failed to save")));
        EXPECT_EQ(state.config.FieldMaps[0].DefaultValue, before.FieldMaps[0].DefaultValue);
        EXPECT_EQ(state.config.Selections, before.Selections) << "memory keeps what the file has";
        // The refused text is still an unsaved edit, so leaving asks. Going away and back reloads
        // the grid; otherwise the third case would start from the second one's text.
        messages->answers = {MsgAnswer::No};
        select(view::PATHS);
    }
    // Not even an empty file is left behind, so the rows are checked before the file is created.
    EXPECT_FALSE(QFile::exists(state.strMapFile));
    EXPECT_FALSE(QFile::exists(state.strSelectFile));
}

TEST_F(UnsavedEditsTest, TypedValuesAreCheckedAtOnce) {
    window().show();
    // Writing a file inside it is what makes the folder "there" exist.
    dir.write(QStringLiteral("there/x"), {});
    state.config.PathMaps = {{QStringLiteral("F:\\"), dir.file(QStringLiteral("there"))}};
    select(view::SELECTION);
    window().toolbar()->button(QStringLiteral("ADD"))->trigger();
    auto* editor = grid().viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("hello world"));
    commit(editor);
    ASSERT_EQ(messages->shown.size(), 1);
    EXPECT_TRUE(messages->shown[0].text.contains(QStringLiteral("[DOCTYPE]='DWG'")));
    EXPECT_FALSE(grid().cellWarning(model().index(0, 0)).isEmpty()) << "shown in red";

    messages->answers = {MsgAnswer::No};
    select(view::PATHS);
    EXPECT_EQ(grid().cellWarning(model().index(0, 1)), QString()) << "a folder that exists";
    typeInto(1, 1, QStringLiteral("/no/such/folder"));
    EXPECT_EQ(grid().cellWarning(model().index(0, 1)),
              QStringLiteral("This folder does not exist on this machine."));
}

TEST_F(UnsavedEditsTest, CellsCopyAndPasteAsInASpreadsheet) {
    state.config.FieldMaps << FieldMap{QStringLiteral("SHTNO"), QStringLiteral("SHEET"), {}};
    window().show();
    select(view::MAPPING);
    grid().setCurrentCell(1, 1);
    // Marks rows 1 and 2, columns 1 and 2. The second row's empty default still gets its tab,
    // hence the text ends in one.
    grid().selectionModel()->select(QItemSelection(model().index(0, 1), model().index(1, 2)),
                                    QItemSelectionModel::Select);
    EXPECT_EQ(grid().selectedText(), QStringLiteral("DOCNO\tnone\nSHEET\t"));

    grid().setCurrentCell(2, 2);
    // "one" fills row 2, the last; "three" would need row 3, so one cell is counted.
    EXPECT_EQ(grid().pasteText(QStringLiteral("one\r\nthree\r\n")), 1)
        << "cells past the grid's edge are left out";
    EXPECT_EQ(model().textMatrix(2, 2), QStringLiteral("one"));

    // A pasted value that cannot be saved is said at once, as a typed one is.
    grid().setCurrentCell(1, 2);
    grid().pasteText(QStringLiteral("a,\"b\""));
    ASSERT_EQ(messages->shown.size(), 1);
    EXPECT_TRUE(messages->shown[0].text.contains(QStringLiteral("comma and a double quote")));

    // Settings: the key and caption columns are not pasted into.
    messages->answers = {MsgAnswer::No};
    select(view::GENERALSETTINGS);
    const int row = settingRow(QStringLiteral("TIME_OUT"));
    grid().setCurrentCell(row, 1);
    // Column 1 takes no paste, so "caption" is dropped and 45 lands in column 2: one cell counted.
    EXPECT_EQ(grid().pasteText(QStringLiteral("caption\t45")), 1);
    EXPECT_EQ(state.config.settings.TIME_OUT, 45);
    EXPECT_EQ(model().textMatrix(row, 1), QStringLiteral("Process Time Out (0)=Dont"));
}
