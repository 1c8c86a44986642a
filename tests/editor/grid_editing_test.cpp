// The configuration views of the main grid and the editing of their cells.
#include "editor/settings_rows.h"
#include "editor/view_keys.h"
#include "editor_fixture.h"

using namespace vpub;
using namespace vpub::test;

namespace {

// Gives the texts in list order, so comparisons in the tests also cover the order in which choices
// are offered.
QStringList items(QComboBox* combo) {
    QStringList all;
    for (int i = 0; i < combo->count(); ++i) all << combo->itemText(i);
    return all;
}

}  // namespace

// The settings are filled in before the view is selected, and the grid is then read by row number.
// Inserting or moving a setting shifts the rows after it and has to be followed in the table
// below.
TEST_F(EditorTest, GeneralSettingsShowsEverySettingInOrder) {
    PublisherSettings& s = state.config.settings;
    s.SOURCEDB_TYPE = QStringLiteral("ADOACCESS");
    s.PUBLISHDB_TYPE = QStringLiteral("ADOSQL");
    s.PUBLISH_HOUR = 7;
    s.RASTER_DPI = 300;
    s.TYPEX = true;
    s.PARALLEL_CONVERSIONS = 4;
    select(view::GENERALSETTINGS);
    // 32 settings and the header row. It is an ASSERT because the reads below depend on these rows
    // being there.
    ASSERT_EQ(model().rows(), 33);
    const struct {
        int row;
        const char *key, *caption, *value;
    } cases[] = {
        {1, "SOURCEDB_TYPE", "Source Database Type", "Set by DATASET or VADIVUD.CFG"},
        {3, "SOURCEDB_MAINDB_LOCATION", "Source Location", "Set by DATASET or VADIVUD.CFG"},
        {6, "PUBLISHDB_TYPE", "Publish Database Type", "ADOSQL"},
        {14, "PUBLISH_HOUR", "Hour to Start Publish Process", "7"},
        {21, "RASTER_DPI", "Raster Output DPI", "300"},
        {22, "TIME_OUT", "Process Time Out (0)=Dont", "0"},
        {24, "REDLINES", "Include Redlines in Output File", "False"},
        {25, "TYPEX", "Export the Digital Mask Redline(Layer 199)", "True"},
        {26, "NOMISC", "Do not export documents with MISC in the title", "False"},
        {27, "PARALLEL_CONVERSIONS", "Conversions at once (0)=One per Core", "4"},
        {28, "OFFICE_RESTART_AFTER", "Restart Office After (documents, 0)=Never", "200"},
        {29, "OFFICE_EXPORT", "Office Documents as PDF or PostScript", "PDF"},
        {30, "TEXT_LAYER", "Add a Text Layer to Scanned Pages (OCR)", "False"},
        {31, "TEXT_LAYER_LANGUAGES", "Text Layer Languages (eng+deu)", "eng"},
        {32, "TEXT_LAYER_TIME_OUT", "Text Layer Time Out per Page (0)=Dont", "60"},
    };
    // Column 0 holds the key, column 1 the caption and column 2 the value. SOURCEDB_TYPE shows a
    // note on where it is set and not the ADOACCESS stored above, while PUBLISHDB_TYPE shows its
    // stored value. Booleans appear as True or False.
    for (const auto& c : cases) {
        EXPECT_EQ(model().textMatrix(c.row, 0), QString::fromLatin1(c.key));
        EXPECT_EQ(model().textMatrix(c.row, 1), QString::fromLatin1(c.caption));
        EXPECT_EQ(model().textMatrix(c.row, 2), QString::fromLatin1(c.value));
    }
}

// Two rules are checked: the key and caption columns refuse editing, and some rows refuse it in
// the value column as well. The refusal is silent, unlike in views that cannot be edited at all,
// where a message appears.
TEST_F(EditorTest, KeyCaptionAndReadOnlyRowsDoNotEdit) {
    select(view::GENERALSETTINGS);
    EXPECT_FALSE(grid().editCell(4, 0));
    EXPECT_FALSE(grid().editCell(4, 1));
    for (const char* key : {"SOURCEDB_TYPE", "SOURCEDB_PROVIDER_STRING", "SOURCEDB_MAINDB_LOCATION",
                            "PUBLISHDB_TYPE", "PUBLISHDB_PROVIDER_STRING"})
        EXPECT_FALSE(grid().editCell(settingRow(QString::fromLatin1(key)), 2)) << key;
    // An ordinary setting does open, so the refusals above come from their rows and columns and
    // not from a grid that refuses everything.
    EXPECT_TRUE(grid().editCell(settingRow(QStringLiteral("DISTILLER_NAME")), 2));
    EXPECT_TRUE(messages->shown.isEmpty());
}

// A committed cell changes the settings in memory without Save, unlike the list views, where edits
// wait for it.
TEST_F(EditorTest, TypedSettingsReachTheSettingsAtOnce) {
    window().show();
    select(view::GENERALSETTINGS);
    PublisherSettings& s = state.config.settings;
    // Blanks around a number are dropped: " 12 " is stored as 12.
    typeInto(settingRow(QStringLiteral("PUBLISH_HOUR")), 2, QStringLiteral(" 12 "));
    EXPECT_EQ(s.PUBLISH_HOUR, 12);
    // The cell shows the number as it is stored.
    EXPECT_EQ(model().textMatrix(settingRow(QStringLiteral("PUBLISH_HOUR")), 2),
              QStringLiteral("12"));
    typeInto(settingRow(QStringLiteral("TIME_OUT")), 2, QStringLiteral("+30"));
    EXPECT_EQ(s.TIME_OUT, 30);
    // Exponent notation is accepted when the result is whole: 1.5e3 is 1500.
    typeInto(settingRow(QStringLiteral("RASTER_XSIZE")), 2, QStringLiteral("1.5e3"));
    EXPECT_EQ(s.RASTER_XSIZE, 1500);
    typeInto(settingRow(QStringLiteral("DISTILLER_FILE")), 2, QStringLiteral("Print.joboptions"));
    EXPECT_EQ(s.DISTILLER_FILE, QStringLiteral("Print.joboptions"));
    typeInto(settingRow(QStringLiteral("SOURCEDB_TABLE")), 2, QStringLiteral("NEWMAIN"));
    EXPECT_EQ(s.SOURCEDB_TABLE, QStringLiteral("NEWMAIN"));
    EXPECT_TRUE(messages->shown.isEmpty());
}

// The limit depends on the setting. PUBLISH_HOUR takes 16-bit values, so 40000 is over 32767,
// while RASTER_YSIZE takes 32-bit ones, so 1e12 is too large but -2147483648 still fits.
TEST_F(EditorTest, NumbersTooLargeForTheirSettingAreRefusedWithAMessage) {
    window().show();
    PublisherSettings& s = state.config.settings;
    s.PUBLISH_HOUR = 5;
    s.RASTER_YSIZE = 900;
    select(view::GENERALSETTINGS);
    const int hour = settingRow(QStringLiteral("PUBLISH_HOUR"));
    typeInto(hour, 2, QStringLiteral("40000"));
    EXPECT_EQ(s.PUBLISH_HOUR, 5);
    // The cell must go back to the stored 5 as well, or the grid would show a number that is not
    // in force.
    EXPECT_EQ(model().textMatrix(hour, 2), QStringLiteral("5"));
    typeInto(settingRow(QStringLiteral("RASTER_YSIZE")), 2, QStringLiteral("1e12"));
    EXPECT_EQ(s.RASTER_YSIZE, 900);
    typeInto(settingRow(QStringLiteral("RASTER_YSIZE")), 2, QStringLiteral("-2147483648"));
    // Written as a subtraction because 2147483648 does not fit an int, so the minus sign would be
    // applied to a wider type.
    EXPECT_EQ(s.RASTER_YSIZE, -2147483647 - 1);
    // Three numbers were typed into the two cells, but the lowest 32-bit value is accepted without
    // a message, which leaves two.
    ASSERT_EQ(messages->shown.size(), 2);
    // The whole text is compared: it quotes what was typed, names the setting by its caption and
    // not its key, gives the range and ends with the value kept.
    EXPECT_EQ(
        messages->shown[0].text,
        QStringLiteral("\"40000\" is not a number that Hour to Start Publish Process can hold: it "
                       "takes whole numbers from -32768 to 32767. The setting stays 5."));
    EXPECT_EQ(messages->shown[0].icon, MsgIcon::Exclamation);
}

// Text that is no whole number must not be cut down to one: "12abc" does not become 12, and 2.5 is
// not rounded. The old value stays in the cell and in the settings, and the message names it.
TEST_F(EditorTest, TextThatIsNotAWholeNumberIsRefusedAndTheOldValueKept) {
    window().show();
    PublisherSettings& s = state.config.settings;
    s.TIME_OUT = 120;
    s.PUBLISH_HOUR = 5;
    select(view::GENERALSETTINGS);
    const struct {
        const char* key;
        const char* typed;
        const char* caption;
        const char* kept;
    } cases[] = {
        {"TIME_OUT", "two minutes", "Process Time Out (0)=Dont", "120"},
        {"TIME_OUT", "", "Process Time Out (0)=Dont", "120"},
        {"PUBLISH_HOUR", "12abc", "Hour to Start Publish Process", "5"},
        {"PUBLISH_HOUR", "2.5", "Hour to Start Publish Process", "5"},
    };
    for (const auto& c : cases) {
        // Emptied for each case so that the count of one below belongs to this entry alone.
        messages->shown.clear();
        const int row = settingRow(QString::fromLatin1(c.key));
        typeInto(row, 2, QString::fromLatin1(c.typed));
        EXPECT_EQ(model().textMatrix(row, 2), QString::fromLatin1(c.kept)) << c.typed;
        ASSERT_EQ(messages->shown.size(), 1) << c.typed;
        EXPECT_TRUE(messages->shown[0].text.contains(QString::fromLatin1(c.caption))) << c.typed;
        EXPECT_TRUE(messages->shown[0].text.contains(QStringLiteral("whole numbers")));
        EXPECT_TRUE(messages->shown[0].text.endsWith(
            QStringLiteral("The setting stays ") + QString::fromLatin1(c.kept) + QLatin1Char('.')));
    }
    EXPECT_EQ(s.TIME_OUT, 120);
    EXPECT_EQ(s.PUBLISH_HOUR, 5);
    // Save writes the value in force and says so.
    dir.write(QStringLiteral("INIFILES/Vpublisher.Ini"), {});
    // Saving after the refusals shows that the file receives the kept 120 and nothing of the
    // rejected text.
    window().toolbar()->button(QStringLiteral("SAVE"))->trigger();
    EXPECT_TRUE(fileText(state.strSettingsFile).contains(QStringLiteral("[TIME_OUT]=120")));
}

// Compares the choices of each list in order, then commits one choice from four of them to see it
// arrive in a boolean, a number and two text settings.
TEST_F(EditorTest, ValueListsOfferTheirValues) {
    window().show();
    select(view::GENERALSETTINGS);
    const struct {
        const char* key;
        const char* values;
    } cases[] = {
        {"RASTER_BITSPP", "0|1|4|8|16|24|32"},
        {"RASTER_BACKCOLOUR", "WHITE|GREY|BLACK|RED|GREEN|BLUE|CYAN|MAGENTA|YELLOW"},
        {"RASTER_DPI", "75|96|150|200|300"},
        {"REDLINES", "TRUE|FALSE"},
        {"TYPEX", "TRUE|FALSE"},
        {"NOMISC", "TRUE|FALSE"},
        {"OFFICE_EXPORT", "PDF|POSTSCRIPT"},
        {"TEXT_LAYER", "TRUE|FALSE"},
    };
    for (const auto& c : cases) {
        auto* combo = openEditor<QComboBox>(settingRow(QString::fromLatin1(c.key)), 2);
        ASSERT_NE(combo, nullptr) << c.key;
        EXPECT_EQ(items(combo).join(QLatin1Char('|')), QString::fromLatin1(c.values));
        // A fixed list takes no typed text, so these cells cannot receive a value outside their
        // choices by keyboard.
        EXPECT_FALSE(combo->isEditable());
        // 0, each page keeping its own depth, is what settings without the key hold.
        if (QLatin1String(c.key) == QLatin1String("RASTER_BITSPP")) {
            EXPECT_EQ(combo->currentText(), QStringLiteral("0"));
        }
        // Closes the editor without storing, so that looking at a list leaves the setting as it
        // was for the checks that follow.
        cancel(combo);
    }
    // Choosing from a list stores the choice.
    auto* combo = openEditor<QComboBox>(settingRow(QStringLiteral("NOMISC")), 2);
    // The list offers TRUE where the grid shows True. Both spellings stand for the same stored
    // boolean.
    combo->setCurrentText(QStringLiteral("TRUE"));
    commit(combo);
    EXPECT_TRUE(state.config.settings.NOMISC);
    combo = openEditor<QComboBox>(settingRow(QStringLiteral("RASTER_DPI")), 2);
    combo->setCurrentText(QStringLiteral("200"));
    commit(combo);
    EXPECT_EQ(state.config.settings.RASTER_DPI, 200);
    combo = openEditor<QComboBox>(settingRow(QStringLiteral("OFFICE_EXPORT")), 2);
    combo->setCurrentText(QStringLiteral("POSTSCRIPT"));
    commit(combo);
    EXPECT_EQ(state.config.settings.OFFICE_EXPORT, QStringLiteral("POSTSCRIPT"));
    combo = openEditor<QComboBox>(settingRow(QStringLiteral("TEXT_LAYER")), 2);
    combo->setCurrentText(QStringLiteral("TRUE"));
    commit(combo);
    EXPECT_TRUE(state.config.settings.TEXT_LAYER);
}

// Opening a list and leaving it without a choice must not change the setting. That needs the list
// to start on the stored value, because a combo box that started on its first entry would commit
// that one: RASTER_BITSPP would turn from 1 to 0.
TEST_F(EditorTest, FixedListsOpenOnTheStoredValue) {
    window().show();
    PublisherSettings& s = state.config.settings;
    s.TYPEX = true;
    s.NOMISC = false;
    s.RASTER_BITSPP = 1;  // monochrome, as a new data set holds
    // Lower case on purpose: the stored text is matched to the list entry WHITE without regard to
    // case.
    s.RASTER_BACKCOLOUR = QStringLiteral("white");
    select(view::GENERALSETTINGS);
    const struct {
        const char* key;
        const char* shown;
    } cases[] = {{"TYPEX", "TRUE"},
                 {"NOMISC", "FALSE"},
                 {"RASTER_BITSPP", "1"},
                 {"RASTER_BACKCOLOUR", "WHITE"}};
    for (const auto& c : cases) {
        auto* combo = openEditor<QComboBox>(settingRow(QString::fromLatin1(c.key)), 2);
        ASSERT_NE(combo, nullptr) << c.key;
        EXPECT_EQ(combo->currentText(), QLatin1String(c.shown)) << c.key;
        // Commits the untouched list, which is the step that would overwrite the setting if the
        // wrong entry were current.
        commit(combo);
    }
    EXPECT_TRUE(s.TYPEX);
    EXPECT_EQ(s.RASTER_BITSPP, 1);
}

// PURPLE is not among the offered colours, so no entry can be current. Committing in that state
// must leave the stored text alone instead of replacing it with an empty or first entry.
TEST_F(EditorTest, AValueOutsideAFixedListIsKeptWhenNothingIsChosen) {
    window().show();
    state.config.settings.RASTER_BACKCOLOUR = QStringLiteral("PURPLE");
    select(view::GENERALSETTINGS);
    auto* combo = openEditor<QComboBox>(settingRow(QStringLiteral("RASTER_BACKCOLOUR")), 2);
    ASSERT_NE(combo, nullptr);
    // -1 is Qt's index for no current item.
    EXPECT_EQ(combo->currentIndex(), -1);
    commit(combo);
    EXPECT_EQ(state.config.settings.RASTER_BACKCOLOUR, QStringLiteral("PURPLE"));
}

// Opening this cell brings up the file dialog first, and the editor then appears with the chosen
// path already in it. The commit is still needed to store the path.
TEST_F(EditorTest, PublishLocationGoesThroughTheFileDialog) {
    window().show();
    state.config.settings.PUBLISHDB_MAINDB_LOCATION = QStringLiteral("/data/pub.mdb");
    select(view::GENERALSETTINGS);
    const int row = settingRow(QStringLiteral("PUBLISHDB_MAINDB_LOCATION"));

    // The answer has to be in place before the cell is opened, since the dialog runs while the
    // editor is being made.
    dialogs.nextFile = QStringLiteral("/data/other.mdb");
    auto* editor = openEditor<QLineEdit>(row, 2);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("/data/other.mdb"));
    commit(editor);
    EXPECT_EQ(state.config.settings.PUBLISHDB_MAINDB_LOCATION, QStringLiteral("/data/other.mdb"));
    ASSERT_EQ(dialogs.opens.size(), 1);
    EXPECT_EQ(dialogs.opens[0].title, QStringLiteral("Publish Database Location"));
    EXPECT_EQ(dialogs.opens[0].filter, QStringLiteral("Ms-Access Files (*.MDB)|*.MDB"));
    EXPECT_EQ(dialogs.opens[0].defaultExt, QStringLiteral(".MDB"));
    // The dialog starts from the location that was stored before the choice, not from the new one.
    EXPECT_EQ(dialogs.opens[0].initialFile, QStringLiteral("/data/pub.mdb"));

    // Cancelling puts the in-memory location back, whatever the cell held.
    model().setTextMatrix(row, 2, QStringLiteral("typed"));
    // The cell holds "typed", yet the editor shows /data/other.mdb, so the text comes from the
    // settings and not from the cell.
    editor = openEditor<QLineEdit>(row, 2);
    EXPECT_EQ(editor->text(), QStringLiteral("/data/other.mdb"));
    cancel(editor);
}

// The folder cells work like the file cell, with one difference: after a cancelled browse the
// editor keeps the text of the cell instead of going back to the settings.
TEST_F(EditorTest, StorageFoldersGoThroughTheFolderBrowser) {
    window().show();
    state.config.settings.FILE_STORE_PATH = QStringLiteral("/store");
    select(view::GENERALSETTINGS);
    const int row = settingRow(QStringLiteral("FILE_STORE_PATH"));
    // The same folder is given to the browser and then typed, so both ways of filling the editor
    // lead to the same stored path.
    dialogs.nextFolder = QStringLiteral("/store/pdf");
    typeInto(row, 2, QStringLiteral("/store/pdf"));
    EXPECT_EQ(state.config.settings.FILE_STORE_PATH, QStringLiteral("/store/pdf"));

    const int zip = settingRow(QStringLiteral("FILE_STORE_ZIP"));
    model().setTextMatrix(zip, 2, QStringLiteral("/zips"));
    auto* editor = openEditor<QLineEdit>(zip, 2);  // cancelled: the cell stays
    EXPECT_EQ(editor->text(), QStringLiteral("/zips"));
    cancel(editor);

    // One browse for each opened cell. The first of the pair is the folder the browser starts in,
    // the second its title: /store was the stored path at that time, and /zips was the text in the
    // cell.
    ASSERT_EQ(dialogs.folderCalls.size(), 2);
    EXPECT_EQ(dialogs.folderCalls[0].first, QStringLiteral("/store"));
    EXPECT_EQ(dialogs.folderCalls[0].second, QStringLiteral("Select Translated file path"));
    EXPECT_EQ(dialogs.folderCalls[1].first, QStringLiteral("/zips"));
    EXPECT_EQ(dialogs.folderCalls[1].second, QStringLiteral("Select Zipped file path"));
}

// Source and publish settings differ here so that the recorded question shows which database was
// asked. The values are set in memory and never saved, so the lists have to work from unsaved
// settings.
TEST_F(EditorTest, DatabaseListsUseTheInMemoryDatabaseSettings) {
    FakeLists lists;
    lists.tables = {QStringLiteral("NEWMAIN"), QStringLiteral("HISTORY")};
    lists.columns = {QStringLiteral("DOCNO"), QStringLiteral("PDFFILE")};
    PublisherSettings& s = state.config.settings;
    s.SOURCEDB_TYPE = QStringLiteral("ADOACCESS");
    s.SOURCEDB_MAINDB_LOCATION = QStringLiteral("/data/KORDB.MDB");
    s.PUBLISHDB_TYPE = QStringLiteral("ADOSQL");
    s.PUBLISHDB_PROVIDER_STRING = QStringLiteral("DSN=pub");
    s.PUBLISHDB_TABLE_MAIN = QStringLiteral("published");
    window({&lists, nullptr, nullptr}).show();
    select(view::GENERALSETTINGS);

    auto* combo = openEditor<QComboBox>(settingRow(QStringLiteral("SOURCEDB_TABLE")), 2);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(items(combo), lists.tables);
    // The table list of the source must be asked for at the source location.
    EXPECT_EQ(lists.asked.last().location, QStringLiteral("/data/KORDB.MDB"));
    cancel(combo);

    combo = openEditor<QComboBox>(settingRow(QStringLiteral("BOID_OUTPUTFIELD")), 2);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(items(combo), lists.columns);
    // BOID_OUTPUTFIELD is a column of the publish database, so the question carries that
    // database's provider string and its main table, published.
    EXPECT_EQ(lists.asked.last().providerString, QStringLiteral("DSN=pub"));
    EXPECT_EQ(lists.askedTables.last(), QStringLiteral("published"));
    combo->setCurrentText(QStringLiteral("PDFFILE"));
    commit(combo);
    EXPECT_EQ(s.BOID_OUTPUTFIELD, QStringLiteral("PDFFILE"));

    // A database that gives no names leaves plain text.
    lists.columns.clear();
    // A combo box without entries would leave nothing to choose, so the cell falls back to a line
    // edit.
    EXPECT_NE(openEditor<QLineEdit>(settingRow(QStringLiteral("SOURCEDB_DATE_FIELD")), 2), nullptr);
}

// No field list is given to this window, so the combo box holds just the two computed names. It
// must then accept typing, or a field such as TITLE could not be entered.
TEST_F(EditorTest, MappingCellsOfferFieldsThenTheComputedNames) {
    window().show();
    select(view::MAPPING);
    EXPECT_EQ(model().rows(), 1);  // no entries: the header row alone
    window().toolbar()->button(QStringLiteral("ADD"))->trigger();
    // Add opens the new row's first cell.
    auto* combo = grid().viewport()->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    // The header counts as row 0 in textMatrix but not in Qt's indexes, so the new row is 1 for
    // textMatrix and 0 here.
    EXPECT_EQ(grid().currentIndex(), model().index(0, 0));
    EXPECT_EQ(items(combo),
              (QStringList{QStringLiteral("SHORTDWGNO"), QStringLiteral("REVREASON")}));
    EXPECT_TRUE(combo->isEditable());
    combo->setCurrentText(QStringLiteral("TITLE"));
    commit(combo);
    EXPECT_EQ(model().textMatrix(1, 0), QStringLiteral("TITLE"));
    EXPECT_TRUE(state.config.FieldMaps.isEmpty());  // list edits wait for Save
    // Column 2 of a mapping is free text, with no list behind it.
    EXPECT_NE(openEditor<QLineEdit>(1, 2), nullptr);
}

// With known fields the list is closed to typing, in contrast to a window without them. The fields
// come first and the two computed names after them.
TEST_F(EditorTest, MappingFieldListComesFromTheDocumentFields) {
    FakeLists lists;
    // The blanks around DWGNO must be gone in the list, or a chosen name would not equal the
    // stored one.
    lists.fields = {QStringLiteral(" DWGNO "), QStringLiteral("TITLE")};
    state.config.FieldMaps = {{QStringLiteral("DWGNO"), QStringLiteral("DOCNO"), {}}};
    window({&lists, nullptr, nullptr}).show();
    select(view::MAPPING);
    auto* combo = openEditor<QComboBox>(1, 0);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(items(combo).join(QLatin1Char('|')),
              QStringLiteral("DWGNO|TITLE|SHORTDWGNO|REVREASON"));
    EXPECT_FALSE(combo->isEditable());
}

// The choices in column 2 depend on the utility in column 1 of the same row, so they have to be
// worked out when the editor opens and not once for the column.
TEST_F(EditorTest, ExportExtFollowsTheRowsUtility) {
    window().show();
    state.config.FileTypes = {{QStringLiteral(".DOC"), QStringLiteral("DISTILLER"),
                               QStringLiteral(".PDF"), QStringLiteral("NONE")}};
    select(view::FILETYPES);
    EXPECT_NE(openEditor<QLineEdit>(1, 0), nullptr);
    auto* combo = openEditor<QComboBox>(1, 2);
    ASSERT_NE(combo, nullptr);
    // DISTILLER makes just one format, so the list has a single entry.
    EXPECT_EQ(items(combo), QStringList{QStringLiteral(".PDF")});
    cancel(combo);

    combo = openEditor<QComboBox>(1, 1);
    EXPECT_EQ(items(combo),
              (QStringList{QStringLiteral("DISTILLER"), QStringLiteral("ZUZAVIZAR")}));
    combo->setCurrentText(QStringLiteral("ZUZAVIZAR"));
    commit(combo);
    combo = openEditor<QComboBox>(1, 2);
    // The utility was changed and committed just before, and the same cell now offers three
    // formats without the view being selected again.
    EXPECT_EQ(items(combo).join(QLatin1Char('|')), QStringLiteral(".PDF|.TIF|.JPG"));
    cancel(combo);

    combo = openEditor<QComboBox>(1, 3);
    EXPECT_EQ(items(combo).join(QLatin1Char('|')),
              QStringLiteral("ORIGINAL|CONVERTED|ZIP|CONVERTEDZIP|NONE"));
    cancel(combo);

    model().setTextMatrix(1, 1, QStringLiteral("OTHER"));
    // A utility that is not in the list has no known formats, so the export cell becomes plain
    // text.
    EXPECT_NE(openEditor<QLineEdit>(1, 2), nullptr);
}

// A refused edit must give a reason here, as the user could otherwise take the grid for broken.
// The wording depends on the view, and the message has just an OK button.
TEST_F(EditorTest, ViewsThatCannotBeEditedSaySoInWordsAndOpenNoEditor) {
    window().show();
    const struct {
        const QString& key;
        const char* says;
    } cases[] = {
        {view::REPORTS, "Nothing can be edited in this view"},
        {view::PUBLIST, "The Publish List cannot be edited here"},
    };
    for (const auto& c : cases) {
        // Each case comes from the settings view, so the editing rules of an editable view must be
        // dropped when the next one is selected.
        select(view::GENERALSETTINGS);
        select(c.key);
        messages->shown.clear();
        // These views can be empty here, and an edit needs a row to refer to, so one is added when
        // the header stands alone.
        if (model().rows() < 2) model().addRow({QStringLiteral("D1"), QStringLiteral("1")});
        EXPECT_FALSE(grid().editCell(1, 0)) << qPrintable(c.key);
        ASSERT_EQ(messages->shown.size(), 1) << qPrintable(c.key);
        EXPECT_TRUE(messages->shown[0].text.startsWith(QLatin1String(c.says)))
            << qPrintable(messages->shown[0].text);
        EXPECT_EQ(messages->shown[0].buttons, MsgButtons::Ok);
    }
    EXPECT_EQ(state.config.settings.DISTILLER_NAME, QString());  // not a settings view any more
}

// The two views look alike but read different lists of the configuration. Different contents and
// lengths make a mix-up visible: two entries give 3 rows with the header, one entry gives 2.
TEST_F(EditorTest, SelectionViewsShowTheirOwnList) {
    state.config.Selections = {QStringLiteral("[DWGTYPE]='A'"), QStringLiteral("[STATUS]='IFC'")};
    state.config.AdditionalSelections = {QStringLiteral("[REV]='B'")};
    select(view::SELECTION);
    EXPECT_EQ(model().rows(), 3);
    EXPECT_EQ(model().textMatrix(2, 0), QStringLiteral("[STATUS]='IFC'"));
    select(view::SELECTIONPLUS);
    EXPECT_EQ(model().rows(), 2);
    EXPECT_EQ(model().textMatrix(1, 0), QStringLiteral("[REV]='B'"));
    EXPECT_NE(openEditor<QLineEdit>(1, 0), nullptr);
}

// Needs no window, as it parses text alone. A bar at the start is a mark that the list accepts
// typing and not an empty first value: "|A|B" gives A and B, the same values as "A|B".
TEST(ValueLists, LeadingBarAcceptsTyping) {
    const ValueList fixed = parseValueList(QStringLiteral("A|B"));
    EXPECT_EQ(fixed.values, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_FALSE(fixed.acceptsTyping);
    const ValueList open = parseValueList(QStringLiteral("|A|B"));
    EXPECT_EQ(open.values, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_TRUE(open.acceptsTyping);
    EXPECT_TRUE(parseValueList(QString()).values.isEmpty());
    // A lone bar has to give no values at all, where a plain split at the bar would give two empty
    // ones.
    EXPECT_TRUE(parseValueList(QStringLiteral("|")).values.isEmpty());
}
