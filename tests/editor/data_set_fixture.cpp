/*
 * Prepares a running editor for the tests and gives them short ways to drive it and to look behind
 * it. open() has to succeed first, because it fills the AppState that the window, the settings and
 * the main connection come from. Helpers that click or select work through the window, while those
 * that add requests, documents or runs write straight to the databases. Rows should therefore be
 * added before the view that shows them is selected. closeEverything() ends the window before the
 * connections in the state.
 */
#include "data_set_fixture.h"

#include <QDir>
#include <QLineEdit>

#include "config/list_files.h"
#include "config/settings_file.h"
#include "database/data_set_connections.h"
#include "database/record_set.h"
#include "editor/detail_tabs.h"
#include "environment/startup_sequence.h"
#include "platform/paths.h"
#include "publish/publish_logs.h"
#include "publish/publish_run.h"
#include "support/sample_data_set.h"
#include "support/sample_files.h"

namespace vpub::test {

namespace {

QString iniFile(const AppState& s, const char* name) {
    return joinPath(joinPath(s.workstation.CentralPath, QStringLiteral("INIFILES")),
                    QLatin1String(name));
}

// The paths are kept in the state as well as read from. All of them are built on CentralPath, so
// open() calls this only after start-up has succeeded. The two selection files share one reader
// but fill separate lists.
void loadConfiguration(AppState& s) {
    s.strSettingsFile = iniFile(s, "Vpublisher.Ini");
    s.strMapFile = iniFile(s, "VpubMap.Ini");
    s.strSelectFile = iniFile(s, "VpubSelect.Ini");
    s.strSelectPlusFile = iniFile(s, "VpubSelectPlus.Ini");
    s.strExtFile = iniFile(s, "VpubExt.Ini");
    subReadPublisherSettings(s.strSettingsFile, s.config.settings);
    subReadFieldMaps(s.strMapFile, s.config.FieldMaps);
    subReadSelections(s.strSelectFile, s.config.Selections);
    subReadSelections(s.strSelectPlusFile, s.config.AdditionalSelections);
    subReadFileTypes(s.strExtFile, s.config.FileTypes);
}

// Drops the edit as Escape does.
void escape(QWidget* editor) {
    if (!editor) return;
    // Pending events are handled before returning, so that the effects of the key press are not
    // left for the next helper.
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::processEvents();
}

}  // namespace

// makeMessages() runs while state is being built and sets the messages pointer. That works only
// because messages is declared before state; declared after it, its nullptr initializer would run
// later and wipe the pointer. The variable RURUVUZ stays empty until open() knows the folder.
DataSetEditorTest::DataSetEditorTest()
    : state(makeMessages(), std::make_unique<FixedSystemEnv>(
                                QMap<QString, QString>{{QStringLiteral("RURUVUZ"), QString()}})) {}

DataSetEditorTest::~DataSetEditorTest() {
    closeEverything();
}

// This may run twice, once from a test's TearDown and again from the destructor: resetting an
// empty pointer does nothing, and the window is checked for null.
void DataSetEditorTest::closeEverything() {
    publish_.reset();
    if (launcher_.window()) launcher_.window()->close();
    state.env.connections.closeAll();
}

std::unique_ptr<MessageService> DataSetEditorTest::makeMessages() {
    // The state owns the object, and messages only points to it, so it is valid just as long as
    // state.
    auto m = std::make_unique<RecordingMessages>();
    messages = m.get();
    return m;
}

void DataSetEditorTest::open(const QString& odbc) {
    const QString folder = dir.file(QStringLiteral("site"));
    dataSet = makeDataSet(folder, odbc);

    // The cast holds because the constructor put a FixedSystemEnv into the state. The variable
    // must be set before subStartup(), which is to start on this data set.
    static_cast<FixedSystemEnv&>(*state.system).set(QStringLiteral("RURUVUZ"), folder);
    state.env.ProgramPath = dir.file(QStringLiteral("prog"));
    state.env.programName = QStringLiteral("vpublisher");
    state.env.privateTempFolder = dir.file(QStringLiteral("tmp"));
    const StartupResult started = subStartup(state.env, state.services());
    // A failed ASSERT leaves open() only, not its caller. Called from SetUp, as the tests do, the
    // fatal failure also makes gtest skip the test body.
    ASSERT_FALSE(started.ended) << started.reason.toStdString();
    loadConfiguration(state);
    state.blnDeleteAfterPublish = true;
    state.exportContext.tools.converterProgram = binDir() + QStringLiteral("/zuzavizar");
    ASSERT_TRUE(launcher_.showEditorFn()(state));
    window().activateWindow();
    QCoreApplication::processEvents();
}

GridView& DataSetEditorTest::logGrid() {
    return *window().details()->logGrid();
}

QAction* DataSetEditorTest::action(const char* name) {
    return window().findChild<QAction*>(QLatin1String(name));
}

// Rows are counted as in GridModel, where row 0 is the header, while the view's index counts data
// rows from 0. clickCell(2, 0) therefore clicks index row 1; columns are not shifted.
void DataSetEditorTest::clickCell(int row, int column) {
    const QRect r = grid().visualRect(model().index(row - 1, column));
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, r.center());
}

void DataSetEditorTest::chooseLogType(const QString& type) {
    QComboBox* logType = window().details()->logType();
    // Setting the index from code does not make Qt emit activated, so the signal is sent by hand
    // below.
    logType->setCurrentIndex(logType->findText(type));
    emit logType->activated(logType->currentIndex());  // as the user's choice does
}

QStringList DataSetEditorTest::gridRows(const GridModel& grid) {
    QStringList out;
    for (int r = 1; r < grid.rows(); ++r) out << grid.rowTexts(r).join(QLatin1Char('|'));
    return out;
}

int DataSetEditorTest::settingRow(const QString& key) {
    for (int r = 1; r < model().rows(); ++r)
        if (model().textMatrix(r, 0) == key) return r;
    return -1;
}

QStringList DataSetEditorTest::offered(int row, int column) {
    // processEvents() does not carry out deferred deletions, so an editor closed earlier could
    // still be a child of the viewport and findChild would return it instead of the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // earlier editors
    // The marker text keeps a cell that refuses editing apart from one whose editor offers no
    // values, which gives an empty list.
    if (!grid().editCell(row, column)) return {QStringLiteral("(no edit)")};
    QStringList values;
    auto* combo = grid().viewport()->findChild<QComboBox*>();
    for (int i = 0; combo && i < combo->count(); ++i) values << combo->itemText(i);
    escape(combo ? combo : static_cast<QWidget*>(grid().viewport()->findChild<QLineEdit*>()));
    return values;
}

bool DataSetEditorTest::plainEditor(int row, int column) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!grid().editCell(row, column)) return false;
    auto* combo = grid().viewport()->findChild<QComboBox*>();
    auto* line = grid().viewport()->findChild<QLineEdit*>();
    escape(combo ? combo : static_cast<QWidget*>(line));
    // An editable combo box contains a line edit of its own, so finding a line edit proves a plain
    // editor only when there is no combo box.
    return !combo && line;
}

Connection& DataSetEditorTest::mainDb() {
    Connection* main = state.env.connections.connectionFor(LogicalDb::Main);
    if (!main->isOpen()) main->open();
    return *main;
}

// This connection is the tests' own and is opened once from the settings of that moment. Changing
// PUBLISHDB_MAINDB_LOCATION afterwards does not move it until closeEverything() has dropped it.
Connection& DataSetEditorTest::publishDb() {
    if (!publish_)
        publish_ = openPublishConnection(
            state.config.settings,
            state.env.connections.credentialFor(state.config.settings.PUBLISHDB_PROVIDER_STRING)
                .password,
            state.services());
    return *publish_;
}

QStringList DataSetEditorTest::rows(Connection& db, const QString& sql,
                                    const QVariantList& params) {
    QStringList out;
    RecordSet rs;
    rs.open(db, sql, params);
    for (; !rs.eof(); rs.moveNext()) {
        QStringList cells;
        for (const ColumnInfo& f : rs.fields()) cells << rs.text(f.name);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// An empty string and a Null source are different here: the default dbSource is an empty string,
// and QVariant() stores Null. The back office value is derived, so D-2 gets B-D-2. An empty
// comment leaves the sample's own default in place.
void DataSetEditorTest::addRequest(const QString& dwgno, const QString& sheet,
                                   const QVariant& dbSource, bool failed, const QString& comment) {
    SampleRequest request;
    request.dwgno = dwgno;
    request.sheet = sheet;
    request.dbSource = dbSource;
    request.boid = QStringLiteral("B-") + dwgno;
    request.failed = failed;
    if (!comment.isEmpty()) request.comment = comment;
    insertRequest(mainDb(), request);
}

void DataSetEditorTest::writeDrawing(const QString& dwgno) {
    test::writeDrawing(dir.file(QStringLiteral("files/") + dwgno + QStringLiteral(".TIF")));
}

void DataSetEditorTest::addDocument(const QString& dwgno, bool withFile) {
    QDir().mkpath(dir.file(QStringLiteral("files")));
    if (withFile) writeDrawing(dwgno);
    // The document row gets the path without an extension, while writeDrawing() adds .TIF to the
    // file name.
    insertDocument(mainDb(), {dwgno, dir.file(QStringLiteral("files/") + dwgno)});
}

long DataSetEditorTest::addRun(const LoggedRun& run) {
    long id = 0;
    const QDateTime requested(QDate(2026, 12, 15), QTime(9, 30));
    // The run row must be saved first, because it fills in the id that the detail and error rows
    // below are stored under.
    subSaveRunLog(publishDb(), run.exported, id, requested, run.requestBy, requested);
    for (const QString& d : run.documents) {
        // "D-2|2|no" splits into document, sheet and exported flag. All three parts must be given,
        // since they are read by position, and anything but "yes" counts as not exported.
        const QStringList f = d.split(QLatin1Char('|'));
        subSavePubLogDetail(publishDb(), id, f[0], f[1], QStringLiteral(".TIF"),
                            QStringLiteral(".PDF"), false, f[2] == QLatin1String("yes"), *messages);
    }
    for (const QString& e : run.errors) subSaveErrorLog(publishDb(), id, e);
    return id;
}

QStringList DataSetEditorTest::messageTexts() const {
    QStringList out;
    for (const auto& m : messages->shown) out << m.text;
    return out;
}

}  // namespace vpub::test
