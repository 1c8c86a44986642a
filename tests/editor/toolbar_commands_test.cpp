// Save, Add and Remove in the configuration views.
#include "editor/toolbar_commands.h"
#include "editor/view_keys.h"
#include "editor_fixture.h"

using namespace vpub;
using namespace vpub::test;

namespace {

// Presses Save, Add and Remove in the configuration views and compares three places: the grid, the
// lists in state.config and the files on disk. Selecting a view fills the grid from memory, Add
// and Remove change only the grid, and Save takes the grid to memory and file. Leaving a view with
// unsaved rows asks a question, so tests queue an answer in messages->answers before they select
// the next view.
class CommandsTest : public EditorTest {
protected:
    CommandsTest() { state.reporter.blnInteractive = true; }
    void press(const char* key) { window().toolbar()->button(QString::fromLatin1(key))->trigger(); }
    QString help() { return window().helpPanel()->text(); }
    // Add, then Enter in the cell it opens.
    void addRow() {
        // Add leaves an editor open in the new row. It is committed so that the row is settled
        // before a test goes on to change the model or save.
        press("ADD");
        grid().commitOpenEdit();
    }
    bool helpIsRed() { return window().helpPanel()->textColour() == QColor(255, 0, 0); }
};

}  // namespace

TEST_F(CommandsTest, SaveWritesTheViewsFileAndSaysSo) {
    state.config.FieldMaps = {{QStringLiteral("DWGNO"), QStringLiteral("DOCNO"), {}}};
    state.config.FileTypes = {{QStringLiteral(".DWG"), QStringLiteral("ZUZAVIZAR"),
                               QStringLiteral(".TIF"), QStringLiteral("NONE")}};
    state.config.Selections = {QStringLiteral("[DWGTYPE]='A'")};
    state.config.AdditionalSelections = {QStringLiteral("[REV]='B'")};
    state.config.PathMaps = {{QStringLiteral("F:\\DRAWINGS\\"), QStringLiteral("/srv/drawings/")}};
    // The table holds pointers to the path members of the state, so the path is read when a case
    // runs, not copied when the table is built.
    const struct {
        QString view;
        QString* file;
        const char* content;
        const char* message;
    } cases[] = {
        {view::MAPPING, &state.strMapFile, "DWGNO,DOCNO,\r\n", "Publisher Mappings saved"},
        {view::FILETYPES, &state.strExtFile, ".DWG,ZUZAVIZAR,.TIF,NONE\r\n",
         "Publisher File Types saved"},
        {view::SELECTION, &state.strSelectFile, "[DWGTYPE]='A'\r\n", "Publisher Selection saved"},
        {view::SELECTIONPLUS, &state.strSelectPlusFile, "[REV]='B'\r\n",
         "Additional Publisher Selection saved"},
        {view::PATHS, &state.strPathsFile, "F:\\DRAWINGS\\,/srv/drawings/\r\n",
         "Windows Paths saved"},
    };
    for (const auto& c : cases) {
        // Selecting the view loads its list into the grid, and saving it unchanged must give the
        // same rows back. An empty third field still gets its comma, as in "DWGNO,DOCNO,".
        select(c.view);
        press("SAVE");
        EXPECT_EQ(fileText(*c.file), QString::fromLatin1(c.content)) << c.view.toStdString();
        EXPECT_EQ(help(), QString::fromLatin1(c.message));
        EXPECT_FALSE(helpIsRed());
    }
}

TEST_F(CommandsTest, SaveSettingsWritesTheLiveValues) {
    dir.write(QStringLiteral("INIFILES/Vpublisher.Ini"), "* old comment\r\n");
    window().show();
    select(view::GENERALSETTINGS);
    typeInto(settingRow(QStringLiteral("DISTILLER_FILE")), 2, QStringLiteral("Print.joboptions"));
    press("SAVE");
    const QStringList lines = fileText(state.strSettingsFile).split(QStringLiteral("\r\n"));
    // There are 32 settings, each ended by \r\n, so the split gives 32 lines and one empty part
    // after the last line end.
    ASSERT_EQ(lines.size(), 33);
    EXPECT_EQ(lines[0], QStringLiteral("[SOURCEDB_TYPE]="));
    EXPECT_EQ(lines[15], QStringLiteral("[DISTILLER_FILE]=Print.joboptions"));
    EXPECT_EQ(lines[25], QStringLiteral("[NOMISC]=False"));
    EXPECT_EQ(lines[26], QStringLiteral("[PARALLEL_CONVERSIONS]=0"));
    EXPECT_EQ(lines[27], QStringLiteral("[OFFICE_RESTART_AFTER]=200"));
    EXPECT_EQ(lines[28], QStringLiteral("[OFFICE_EXPORT]=PDF"));
    EXPECT_EQ(lines[29], QStringLiteral("[TEXT_LAYER]=False"));
    EXPECT_EQ(lines[30], QStringLiteral("[TEXT_LAYER_LANGUAGES]=eng"));
    EXPECT_EQ(lines[31], QStringLiteral("[TEXT_LAYER_TIME_OUT]=60"));
    EXPECT_EQ(help(), QStringLiteral("Publisher Settings saved"));
}

TEST_F(CommandsTest, FailedSavesAreRedAndTheListStaysAsItsFileHasIt) {
    select(view::GENERALSETTINGS);
    press("SAVE");  // no settings file yet: nothing is created
    EXPECT_EQ(help(), QStringLiteral("Failed to save Publisher Settings"));
    EXPECT_TRUE(helpIsRed());
    EXPECT_FALSE(QFile::exists(state.strSettingsFile));

    // A plain file stands where the paths below need a folder, so opening "blocker/list.Ini" for
    // writing fails whatever rights the user has.
    const QString blocker = dir.write(QStringLiteral("blocker"), "a file, not a folder");
    const struct {
        QString view;
        QString* file;
        const char* message;
    } cases[] = {
        {view::MAPPING, &state.strMapFile, "Failed to save Publisher Mappings"},
        {view::FILETYPES, &state.strExtFile, "Failed to save Publisher FileTypes"},
        {view::SELECTION, &state.strSelectFile, "Failed to save Publisher Selection"},
        {view::SELECTIONPLUS, &state.strSelectPlusFile,
         "Failed to save Additional Publisher Selection"},
        {view::PATHS, &state.strPathsFile, "Failed to save Windows Paths"},
    };
    for (const auto& c : cases) {
        *c.file = blocker + QStringLiteral("/list.Ini");
        select(c.view);
        addRow();
        // An empty rule would be turned down before any write is tried. A readable one in row 1,
        // the first below the header, lets Save get as far as the file.
        if (c.view == view::SELECTION || c.view == view::SELECTIONPLUS)
            model().setTextMatrix(1, 0, QStringLiteral("[A]='1'"));
        press("SAVE");
        EXPECT_EQ(help(), QString::fromLatin1(c.message));
        EXPECT_TRUE(helpIsRed());
        messages->answers = {MsgAnswer::No};  // leaving asks about the rows not saved
    }
    // A list that could not be written must not change in memory either, or the next run would use
    // rows that the file does not have.
    EXPECT_TRUE(state.config.FieldMaps.isEmpty());
    EXPECT_TRUE(state.config.FileTypes.isEmpty());
    EXPECT_TRUE(state.config.Selections.isEmpty());
    EXPECT_TRUE(state.config.AdditionalSelections.isEmpty());
    EXPECT_TRUE(state.config.PathMaps.isEmpty());
}

TEST_F(CommandsTest, AddedDefaultRowsAreSavedByTheWritersRules) {
    select(view::FILETYPES);
    press("ADD");
    press("SAVE");
    // The default file type row is complete as it stands, so unlike the rows tested below it is
    // saved untouched.
    EXPECT_EQ(fileText(state.strExtFile), QStringLiteral(".XXX,ZUZAVIZAR,.PDF,NONE\r\n"));

    // An empty rule would fail every request of a run: the list is not saved with it.
    select(view::SELECTION);
    addRow();
    press("SAVE");
    EXPECT_FALSE(QFile::exists(state.strSelectFile));
    EXPECT_TRUE(state.config.Selections.isEmpty());
    // The refusal comes as a message that names the row, counted from 1 below the header, and
    // neither the file nor the memory is changed.
    ASSERT_EQ(messages->shown.size(), 1);
    EXPECT_TRUE(messages->shown[0].text.endsWith(
        QStringLiteral("Row 1: \"\" is empty: type a rule or remove the row.")));

    // An untouched mapping row stays in memory but not in the file.
    messages->answers = {MsgAnswer::No};
    select(view::MAPPING);
    addRow();
    press("SAVE");
    ASSERT_EQ(state.config.FieldMaps.size(), 1);
    EXPECT_EQ(state.config.FieldMaps[0].SourceField, QStringLiteral("UNKNOWN"));
    EXPECT_EQ(state.config.FieldMaps[0].PublishField, QStringLiteral("UNKNOWN"));
    EXPECT_EQ(fileText(state.strMapFile), QString());

    // A path row is filled in by typing; an untouched one is not written.
    window().show();
    select(view::PATHS);
    addRow();
    addRow();
    typeInto(1, 0, QStringLiteral("\\\\SERVER\\DRAWINGS\\"));
    typeInto(1, 1, QStringLiteral("/mnt/drawings/"));
    press("SAVE");
    EXPECT_EQ(fileText(state.strPathsFile),
              QStringLiteral("\\\\SERVER\\DRAWINGS\\,/mnt/drawings/\r\n"));
    // Both rows are kept in memory but only the one filled in is written, so after a save the list
    // can be longer than its file.
    ASSERT_EQ(state.config.PathMaps.size(), 2);
    EXPECT_EQ(state.config.PathMaps[1].WindowsPrefix, QStringLiteral("UNKNOWN"));
}

TEST_F(CommandsTest, AddMakesTheNewRowCurrent) {
    state.config.Selections = {QStringLiteral("A"), QStringLiteral("B")};
    select(view::SELECTION);
    grid().setCurrentCell(1, 0);
    press("ADD");
    // The header counts as row 0: with A and B that makes three rows, and the new one is the
    // fourth, at index 3.
    EXPECT_EQ(model().rows(), 4);
    EXPECT_EQ(grid().currentGridRow(), 3);
    EXPECT_TRUE(buttons().remove);
    messages->answers = {MsgAnswer::No};
    select(view::GENERALSETTINGS);
    press("ADD");  // Add is off here; even when called it adds nothing
    // Goes past the button and its enabled state, so the handler itself has to ignore Add in this
    // view. The 33 rows are the header and the 32 settings.
    window().toolbar()->buttonClicked(QStringLiteral("ADD"));
    EXPECT_EQ(model().rows(), 33);
}

TEST_F(CommandsTest, RemoveTakesTheCurrentRowOutOfTheGridOnly) {
    // File and memory start with the same two rows, so a change to either one can be seen.
    const QString mapFile = dir.write(QStringLiteral("INIFILES/VpubMap.Ini"), "A,B,\r\nC,D,\r\n");
    state.config.FieldMaps = {{QStringLiteral("A"), QStringLiteral("B"), {}},
                              {QStringLiteral("C"), QStringLiteral("D"), {}}};
    window().show();
    select(view::MAPPING);
    clickCell(1, 0);
    press("REMOVE");
    EXPECT_EQ(model().rows(), 2);
    // The rows below move up: C was in row 2 and is now in row 1.
    EXPECT_EQ(model().textMatrix(1, 0), QStringLiteral("C"));
    // Leaving without Save: memory and file as before; coming back shows both rows.
    messages->answers = {MsgAnswer::No};
    select(view::FILETYPES);
    EXPECT_EQ(state.config.FieldMaps.size(), 2);
    EXPECT_EQ(fileText(mapFile), QStringLiteral("A,B,\r\nC,D,\r\n"));
    select(view::MAPPING);
    // The header and both mappings are back, because the view is filled from memory again and the
    // removal never got there.
    EXPECT_EQ(model().rows(), 3);
    // Remove then Save: gone from both.
    clickCell(2, 0);
    press("REMOVE");
    press("SAVE");
    EXPECT_EQ(fileText(mapFile), QStringLiteral("A,B,\r\n"));
    EXPECT_EQ(state.config.FieldMaps.size(), 1);
}

TEST_F(CommandsTest, RemoveWithoutACurrentDataRowDoesNothing) {
    state.config.Selections = {QStringLiteral("A")};
    select(view::SELECTION);
    // Nothing has been clicked, so there is no current data row, and the header must not be taken
    // in its place.
    window().toolbar()->buttonClicked(QStringLiteral("REMOVE"));
    EXPECT_EQ(model().rows(), 2);
}

TEST(RunIds, LeadingNumberOfTheIdCell) {
    EXPECT_EQ(leadingRunId(QStringLiteral("42")), 42);
    // Spaces in front are skipped and reading stops at the first character that is not a digit.
    EXPECT_EQ(leadingRunId(QStringLiteral(" 17 runs")), 17);
    EXPECT_EQ(leadingRunId(QStringLiteral("ID")), 0);
    // The number is larger than a 32-bit int can hold (2147483647) and gives 0, the same as a cell
    // without a number, rather than a wrapped value that could match another run.
    EXPECT_EQ(leadingRunId(QStringLiteral("99999999999")), 0);
}
