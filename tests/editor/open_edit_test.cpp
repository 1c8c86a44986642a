// Text typed into a cell and not yet confirmed with Enter: every command that reads the grid
// takes it first, or refuses when the view refuses the text.
#include <QToolButton>

#include "editor/view_keys.h"
#include "editor_fixture.h"

using namespace vpub;
using namespace vpub::test;

namespace {

class OpenEditTest : public EditorTest {
protected:
    OpenEditTest() {
        state.reporter.blnInteractive = true;
        state.config.settings.PUBLISH_HOUR = 12;
        dir.write(QStringLiteral("INIFILES/Vpublisher.Ini"), "[PUBLISH_HOUR]=12\r\n");
        state.config.FieldMaps = {{QStringLiteral("DWGNO"), QStringLiteral("DOCNO"), {}}};
        window().show();
    }
    // Types into a cell's plain editor and leaves the editor open, as a user who has not
    // pressed Enter yet.
    QLineEdit* typeWithoutEnter(int row, int column, const QString& text) {
        auto* editor = openEditor<QLineEdit>(row, column);
        if (!editor) return nullptr;
        editor->selectAll();
        QTest::keyClicks(editor, text);
        return editor;
    }
    // A click on a toolbar button, which takes no focus from the cell's editor.
    void click(const char* key) {
        QWidget* button =
            window().toolbar()->widgetForAction(window().toolbar()->button(QLatin1String(key)));
        ASSERT_NE(qobject_cast<QToolButton*>(button), nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QString help() { return window().helpPanel()->text(); }
};

}  // namespace

TEST_F(OpenEditTest, SaveTakesTheValueBeingTyped) {
    select(view::GENERALSETTINGS);
    const int hour = settingRow(QStringLiteral("PUBLISH_HOUR"));
    ASSERT_NE(typeWithoutEnter(hour, 2, QStringLiteral("5")), nullptr);
    click("SAVE");
    EXPECT_EQ(state.config.settings.PUBLISH_HOUR, 5);
    EXPECT_TRUE(fileText(state.strSettingsFile).contains(QStringLiteral("[PUBLISH_HOUR]=5\r\n")));
    EXPECT_EQ(model().textMatrix(hour, 2), QStringLiteral("5"));
    EXPECT_EQ(help(), QStringLiteral("Publisher Settings saved"));

    select(view::MAPPING);
    ASSERT_NE(typeWithoutEnter(1, 2, QStringLiteral("N/A")), nullptr);
    click("SAVE");
    ASSERT_EQ(state.config.FieldMaps.size(), 1);
    EXPECT_EQ(state.config.FieldMaps[0].DefaultValue, QStringLiteral("N/A"));
    EXPECT_EQ(fileText(state.strMapFile), QStringLiteral("DWGNO,DOCNO,N/A\r\n"));
    EXPECT_TRUE(messages->shown.isEmpty());
}

TEST_F(OpenEditTest, AddAndAViewSwitchTakeTheValueBeingTyped) {
    select(view::MAPPING);
    ASSERT_NE(typeWithoutEnter(1, 2, QStringLiteral("typed")), nullptr);
    click("ADD");
    ASSERT_EQ(model().rows(), 3);
    EXPECT_EQ(model().textMatrix(1, 2), QStringLiteral("typed"));
    EXPECT_EQ(model().textMatrix(2, 0), QStringLiteral("UNKNOWN"));

    // The edits are asked about on leaving; the typed value is among those saved.
    messages->answers = {MsgAnswer::No};
    select(view::GENERALSETTINGS);
    ASSERT_NE(typeWithoutEnter(settingRow(QStringLiteral("PUBLISH_HOUR")), 2, QStringLiteral("7")),
              nullptr);
    messages->answers = {MsgAnswer::Yes};
    select(view::FILETYPES);
    EXPECT_EQ(state.config.settings.PUBLISH_HOUR, 7);
    EXPECT_EQ(window().currentViewKey(), view::FILETYPES);
}

TEST_F(OpenEditTest, ARefusedValueStopsTheCommand) {
    select(view::GENERALSETTINGS);
    const int hour = settingRow(QStringLiteral("PUBLISH_HOUR"));
    const QString before = fileText(state.strSettingsFile);
    ASSERT_NE(typeWithoutEnter(hour, 2, QStringLiteral("99999")), nullptr);
    click("SAVE");
    ASSERT_EQ(messages->shown.size(), 1);
    EXPECT_EQ(messages->shown[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(fileText(state.strSettingsFile), before) << "nothing saved";
    EXPECT_NE(help(), QStringLiteral("Publisher Settings saved"));
    EXPECT_EQ(state.config.settings.PUBLISH_HOUR, 12);
    EXPECT_EQ(model().textMatrix(hour, 2), QStringLiteral("12"));

    // The view stays, with its tree node, so that the value can be typed again.
    ASSERT_NE(typeWithoutEnter(hour, 2, QStringLiteral("40000")), nullptr);
    select(view::MAPPING);
    EXPECT_EQ(messages->shown.size(), 2);
    EXPECT_EQ(window().currentViewKey(), view::GENERALSETTINGS);
    EXPECT_EQ(NavigationTree::keyOf(window().tree()->currentItem()), view::GENERALSETTINGS);
    EXPECT_EQ(model().rows(), 33);
}
