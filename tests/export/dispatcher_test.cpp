/*
 * Runs the export dispatcher against recorded routes, so the choice of route, the naming of output
 * files and the wording of errors are checked without an office suite, distiller or converter.
 * DispatchFixture wires the recorder into the context, and its exportFile copies the dispatcher's
 * result back into output, ok and error. A test sets routes, settings or types first, exports,
 * then compares the recorded calls, progress lines and messages. The output member is both request
 * and result, so a second export on one fixture asks for the path the first one left.
 */
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

#include <gtest/gtest.h>

#include "config/records.h"
#include "export/dispatcher.h"
#include "export/export_context.h"
#include "export/routes.h"
#include "reporting/reporter.h"
#include "support/fixed_time.h"
#include "support/other_user.h"
#include "support/recording_messages.h"
#include "support/temp_dir.h"

using namespace vpub;
using vpub::test::TempDir;

namespace {

// Keeps each text with its colour in order of arrival, so a test can check that a reason comes
// before the outcome line.
struct RecordingTarget : ProgressTarget {
    QList<std::pair<QString, int>> lines;
    void setText(const QString& text, int colour) override { lines.append({text, colour}); }
};

// Routes that record what the dispatcher asked of them and answer as told.
struct RecordingRoutes : ExportRoutes {
    // The order of the entries is compared too. An empty list proves that no route was asked,
    // since each overridden method adds its own entry; print adds none, as its two callers have
    // done so.
    QStringList calls;
    QFile::Permissions inputPermissions;
    bool printSucceeds = true;
    QString printWhy;
    // A text here makes runConverter report failure even though it still writes the output file.
    // Left empty, the converter reports success, whether or not converterWrites let it create the
    // file.
    QString converterError;
    QStringList converterNotes;
    bool converterWrites = true;
    bool removeInputBeforeConverting = false;
    bool staleScriptSeen = false;
    QString distillerInput;

    ExportResult printWord(ExportCall&, const QString& input, const QString& ps,
                           const PublisherSettings&, ProgressTarget*) override {
        calls << QStringLiteral("word ") + QFileInfo(ps).fileName();
        return print(input, ps);
    }
    ExportResult printExcel(ExportCall&, const QString& input, const QString& ps,
                            const PublisherSettings&) override {
        calls << QStringLiteral("excel ") + QFileInfo(ps).fileName();
        return print(input, ps);
    }
    ExportResult print(const QString& input, const QString& ps) {
        // The mode is read during the route, because a change that was undone afterwards would not
        // show in a check made after the export.
        inputPermissions = QFile::permissions(input);
        // Nothing is written to this path here, so a file found now was there before the print
        // step.
        staleScriptSeen = QFileInfo::exists(ps);
        return {ps, printSucceeds, printSucceeds ? QString() : printWhy};
    }
    ExportResult createPdf(ExportCall&, const PublisherSettings&, const QString& input,
                           const QString& pdf) override {
        calls << QStringLiteral("pdf ") + pdf;
        distillerInput = input;
        // QFile does not create missing folders, so without this the open below would fail and
        // look like a distiller error.
        QDir().mkpath(QFileInfo(pdf).absolutePath());
        QFile f(pdf);
        // Success is simply whether the file could be opened. It stays empty, which is enough
        // where its existence is all that counts.
        return {pdf, f.open(QIODevice::WriteOnly), {}};
    }
    std::int32_t viewRotation(ExportCall&, const QString& input) override {
        calls << QStringLiteral("view");
        // This step comes before the converter, so the input disappears after the dispatcher has
        // already found it once.
        if (removeInputBeforeConverting) QFile::remove(input);
        return 270;
    }
    ExportResult runConverter(ExportCall&, const QString& input, const QString& output,
                              const QString& type, const PublisherSettings&, const QString& prefix,
                              std::int32_t rotation) override {
        inputPermissions = QFile::permissions(input);
        // The three texts are filled in together, which leaves %4 for the number: PLAN.TIF in the
        // store, Auto, B17 and 270 give "convert <store>/PLAN.TIF Auto B17 270".
        calls << QStringLiteral("convert %1 %2 %3 %4").arg(output, type, prefix).arg(rotation);
        // The temporary QFile creates an empty file and closes it at the end of the statement.
        if (converterWrites) QFile(output).open(QIODevice::WriteOnly);
        return {output, converterError.isEmpty(), converterError, converterNotes};
    }
};

// Members are built in the order they are declared: system stands before reporter and context
// before call, because the later ones are given the address of, or a reference to, the earlier
// ones.
struct DispatchFixture {
    TempDir dir;
    test::RecordingMessages messages;
    test::FixedTimeSystem system;  // 5 March 2024
    Reporter reporter{&system};
    RecordingTarget progress;
    RecordingRoutes routes;
    ExportContext context;
    ExportCall call{context};
    PublisherSettings settings;
    // The spelling varies between rows, "distiller" beside "DISTILLER" and ".abc" beside ".DOC",
    // so the tests also cover matching without regard to case. The .PDF row names the distiller
    // for a type the office suite does not print, and OTHER is a utility the dispatcher must
    // refuse.
    FileTypeList types = {
        {QStringLiteral(".DOC"), QStringLiteral("DISTILLER"), QStringLiteral(".PDF"), {}},
        {QStringLiteral(".RTF"), QStringLiteral("distiller"), QStringLiteral(".PDF"), {}},
        {QStringLiteral(".XLS"), QStringLiteral("DISTILLER"), QStringLiteral(".PDF"), {}},
        {QStringLiteral(".PDF"), QStringLiteral("DISTILLER"), QStringLiteral(".PDF"), {}},
        {QStringLiteral(".DWG"), QStringLiteral("ZUZAVIZAR"), QStringLiteral(".TIF"), {}},
        {QStringLiteral(".abc"), QStringLiteral("OTHER"), QStringLiteral(".PDF"), {}}};
    QString output;  // the output path asked for, then the one exported
    QString error;
    // Starts as true, so a test that expects a failure cannot pass on the initial value.
    bool ok = true;

    DispatchFixture() {
        call.services.messages = &messages;
        call.services.reporter = &reporter;
        call.services.system = &system;
        context.routes = &routes;
        settings.FILE_STORE_PATH = dir.file(QStringLiteral("store"));
    }
    // An empty name gives the store folder with its trailing slash, which DecisionTable puts in
    // place of "@".
    QString store(const QString& name) const { return dir.file(QStringLiteral("store/") + name); }
    void exportFile(const QString& input) {
        const ExportResult r =
            fnExportDocument(call, input, dir.file(QStringLiteral("work")), types, output, settings,
                             QStringLiteral("B17"), &progress);
        output = r.outputPath;
        ok = r.ok;
        error = r.reason;
    }
    // The content is no real document of any type; the recorded routes never parse it. The name
    // may include a folder, as in "folder.v2/README".
    QString document(const QString& name) {
        return dir.write(QStringLiteral("docs/") + name, "content");
    }
};

}  // namespace

// Each row gets a fresh fixture, so nothing carries over to the next. Example: "Draw, 1:2 'x'.dwg"
// has its stem put in capitals, and the comma, the colon and both apostrophes each become "-",
// which gives "DRAW- 1-2 -X-.TIF".
TEST(ExportDispatch, DecisionTable) {
    struct Case {
        const char* file;
        QStringList calls;  // store paths written as "@NAME"
        const char* output;
        bool ok;
        // A box is expected for an unknown utility and for a type without a row. The .pdf row
        // fails without one, its reason reaching the caller alone.
        bool message;
        const char* reason;  // part of the error text; "" when no step gives one
    };
    const QList<Case> cases = {
        {"plan.doc", {"word PLAN.pdf", "pdf @PLAN.PDF"}, "PLAN.PDF", true, false, ""},
        {"Plan.Rtf", {"word PLAN.pdf", "pdf @PLAN.PDF"}, "PLAN.PDF", true, false, ""},
        {"book.xls", {"excel BOOK.pdf", "pdf @BOOK.PDF"}, "BOOK.PDF", true, false, ""},
        {"scan.pdf", {}, "", false, false, "The Office route (DISTILLER) cannot export .pdf files"},
        {"Draw, 1:2 'x'.dwg",
         {"view", "convert @DRAW- 1-2 -X-.TIF Auto B17 270"},
         "DRAW- 1-2 -X-.TIF",
         true,
         false,
         ""},
        {"lower.dwg", {"view", "convert @LOWER.TIF Auto B17 270"}, "LOWER.TIF", true, false, ""},
        {"notes.abc", {}, "", false, true, "the export utility OTHER of .abc"},
        {"notes.txt", {}, "", false, true, "VpubExt.Ini has no row for .txt"},
        {"folder.v2/README", {}, "", false, true, "no row for files without an extension"},
    };
    for (const Case& c : cases) {
        DispatchFixture f;
        f.exportFile(f.document(QString::fromUtf8(c.file)));
        QStringList expected;
        // The loop takes a copy because replace changes the string in place and the table is
        // const.
        for (QString call : c.calls) expected << call.replace(QLatin1Char('@'), f.store(QString()));
        EXPECT_EQ(f.routes.calls, expected) << c.file;
        // An empty expected name means that no output path at all may come back, not the store
        // folder.
        EXPECT_EQ(f.output, *c.output ? f.store(QString::fromUtf8(c.output)) : QString()) << c.file;
        EXPECT_EQ(f.ok, c.ok) << c.file;
        // This must be an ASSERT, as shown[0] is read below and would be out of range in an empty
        // list.
        ASSERT_EQ(f.messages.shown.size(), c.message ? 1 : 0) << c.file;
        if (c.message) {
            EXPECT_EQ(f.messages.shown[0].text, QStringLiteral("Export Style Not Supported"));
            EXPECT_EQ(f.messages.shown[0].icon, MsgIcon::Critical);
        }
        // Every reason why nothing could be exported reaches the caller; where nothing failed
        // there is no reason.
        if (*c.reason)
            EXPECT_TRUE(f.error.contains(QLatin1String(c.reason))) << f.error.toStdString();
        else
            EXPECT_EQ(f.error, QString()) << c.file;
    }
}

// Which stored documents the office suite prints, as the run tells before converting them.
TEST(ExportDispatch, WhichDocumentsGoThroughTheOffice) {
    // The test creates none of these paths, so the answer has to come from the name and the type
    // table. "/docs/doc" checks that a bare name equal to an extension does not count as one.
    const DispatchFixture f;
    const std::pair<const char*, bool> cases[] = {
        {"/docs/plan.doc", true},          {"/docs/Plan.Rtf", true},   {"C:\\Docs\\BOOK.XLS", true},
        {"/docs/lower.dwg", false},        {"/docs/notes.abc", false}, {"/docs/notes.txt", false},
        {"/docs/folder.v2/README", false}, {"/docs/doc", false},
    };
    for (const auto& [path, office] : cases)
        EXPECT_EQ(fnExportsThroughOffice(QString::fromUtf8(path), f.types), office) << path;
}

// The same missing file is exported in both modes. In a batch the caller gets the real reason and
// no progress line; interactively the caller gets "Export Failed" and the reason moves to the
// progress lines.
TEST(ExportDispatch, MissingInputAndTheOutcomeLines) {
    DispatchFixture batch;
    batch.exportFile(batch.dir.file(QStringLiteral("docs/missing.dwg")));
    EXPECT_FALSE(batch.ok);
    EXPECT_EQ(batch.error, QStringLiteral("Input File Does not Exist"));
    EXPECT_TRUE(batch.routes.calls.isEmpty());
    EXPECT_TRUE(batch.progress.lines.isEmpty());

    DispatchFixture editor;
    editor.reporter.blnInteractive = true;
    editor.exportFile(editor.dir.file(QStringLiteral("docs/missing.dwg")));
    EXPECT_EQ(editor.error, QStringLiteral("Export Failed"));
    // The reason goes before the outcome line, which the status panel keeps.
    ASSERT_EQ(editor.progress.lines.size(), 2);
    EXPECT_EQ(editor.progress.lines[0],
              std::make_pair(QStringLiteral("Input File Does not Exist"), kColourRed));
    EXPECT_EQ(editor.progress.lines[1],
              std::make_pair(QStringLiteral(" export failed"), kColourRed));

    editor.error.clear();
    editor.exportFile(editor.document(QStringLiteral("plan.dwg")));
    EXPECT_TRUE(editor.ok);
    EXPECT_EQ(editor.error, QString());
    // The lines of the failed export are still in the list, so the newest one is taken instead of
    // a fixed index.
    EXPECT_EQ(editor.progress.lines.last(),
              std::make_pair(editor.store(QStringLiteral("PLAN.TIF exported successfully")),
                             kColourBlack));
}

// A page the converter published without its text layer says why in a progress line of its
// own, before the outcome line; the document counts as exported.
TEST(ExportDispatch, ConverterNotesBecomeProgressLines) {
    DispatchFixture editor;
    editor.reporter.blnInteractive = true;
    const QString note = QStringLiteral("Page 1 of plan.dwg is published without text: too large");
    // converterError stays empty, so the note travels with a successful result. It is expected in
    // black, as the red lines belong to failures.
    editor.routes.converterNotes = {note};
    editor.exportFile(editor.document(QStringLiteral("plan.dwg")));
    EXPECT_TRUE(editor.ok);
    ASSERT_EQ(editor.progress.lines.size(), 2);
    EXPECT_EQ(editor.progress.lines[0], std::make_pair(note, kColourBlack));
    EXPECT_EQ(editor.progress.lines[1],
              std::make_pair(editor.store(QStringLiteral("PLAN.TIF exported successfully")),
                             kColourBlack));
}

// Fails the export at three stages: in the print step, in the converter, and between reading the
// view settings and starting the converter. The recorded calls show that no later step ran in the
// first and last case.
TEST(ExportDispatch, FailuresOfTheRoutesReachTheCaller) {
    DispatchFixture print;
    print.routes.printSucceeds = false;
    print.routes.printWhy = QStringLiteral("Not a Word document: x");
    print.exportFile(print.document(QStringLiteral("x.doc")));
    EXPECT_FALSE(print.ok);
    EXPECT_EQ(print.error, QStringLiteral("Not a Word document: x"));
    EXPECT_EQ(print.routes.calls, QStringList{QStringLiteral("word X.pdf")})
        << "no PDF step after a failed print";
    EXPECT_EQ(print.output, QString());

    DispatchFixture converter;
    converter.routes.converterError = QStringLiteral("Unsupported drawing version");
    converter.exportFile(converter.document(QStringLiteral("plan.dwg")));
    EXPECT_FALSE(converter.ok)
        << "an output file does not count when the converter reported an error";
    EXPECT_EQ(converter.error, QStringLiteral("Unsupported drawing version"));

    DispatchFixture vanished;
    vanished.routes.removeInputBeforeConverting = true;
    const QString input = vanished.document(QStringLiteral("plan.dwg"));
    vanished.exportFile(input);
    EXPECT_FALSE(vanished.ok);
    // The prefix is day, month and year with two digits each, so the fixed 5 March 2024 gives
    // 050324. The text is compared letter for letter.
    EXPECT_EQ(vanished.error,
              QStringLiteral("050324-") + input + QStringLiteral(" Input file deosnt exist"))
        << "dated with the day of the export";
    EXPECT_EQ(vanished.routes.calls, QStringList{QStringLiteral("view")});
}

TEST(ExportDispatch, EveryCallStartsNotExported) {
    DispatchFixture f;
    f.exportFile(f.document(QStringLiteral("good.dwg")));
    EXPECT_TRUE(f.ok);
    // The converter now reports success but creates nothing, so the export may count as done only
    // if the output file is really there.
    f.routes.converterWrites = false;
    f.routes.converterError.clear();
    // Without this the next export would ask for the path of GOOD.TIF, which the first one
    // created, and the missing output would go unnoticed.
    f.output.clear();
    f.exportFile(f.document(QStringLiteral("bad.dwg")));
    EXPECT_FALSE(f.ok);
    f.exportFile(f.document(QStringLiteral("unknown.xyz")));
    EXPECT_FALSE(f.ok);
}

TEST(ExportDispatch, OutputPathOfTheCaller) {
    DispatchFixture f;
    f.output = f.dir.file(QStringLiteral("elsewhere/chosen.tif"));
    f.exportFile(f.document(QStringLiteral("plan.dwg")));
    EXPECT_TRUE(f.ok);
    EXPECT_EQ(f.output, f.dir.file(QStringLiteral("elsewhere/chosen.tif")))
        << "kept for the converter";

    // The path chosen above is still in output and is passed in again, which is what makes this a
    // check of its replacement.
    f.exportFile(f.document(QStringLiteral("plan.doc")));
    EXPECT_EQ(f.output, f.store(QStringLiteral("PLAN.PDF"))) << "replaced for the distiller";
}

// The source is read as it is: its mode is never changed, not even while it is exported.
TEST(ExportDispatch, SourceModeIsNeverChanged) {
    const QFile::Permissions mode(QFile::ReadOwner | QFile::ReadGroup);
    // The drawing goes through runConverter and the document through print, the two places where
    // the recorder notes the mode.
    for (const char* name : {"plan.dwg", "plan.doc"}) {
        DispatchFixture f;
        const QString input = f.document(QString::fromLatin1(name));
        QFile::setPermissions(input, mode);
        f.exportFile(input);
        EXPECT_TRUE(f.ok) << name;
        // The mask keeps the owner, group and other bits and drops Qt's "user" bits, which depend
        // on who runs the test. Owner and group read come out as 0x4040.
        EXPECT_EQ(f.routes.inputPermissions & 0x7077, mode) << name << " while it is exported";
        EXPECT_EQ(QFileInfo(input).permissions() & 0x7077, mode) << name;
    }
}

// A source the publisher may not read fails its export with the reason; nothing reaches a
// route. Run as root, the publisher acts as another user here, since root reads any file.
TEST(ExportDispatch, UnreadableSourceFailsWithTheReason) {
    const test::OtherUser other;
    if (::geteuid() == 0 && !other.available()) GTEST_SKIP() << test::OtherUser::kSkipReason;
    for (const char* name : {"plan.dwg", "plan.doc"}) {
        DispatchFixture f;
        const QString input = f.document(QString::fromLatin1(name));
        other.own(f.dir.path());
        QFile::setPermissions(input, QFile::Permissions());
        {
            // Acting lives only inside this block, so the export runs as the other user and the
            // checks after it do not.
            std::optional<test::OtherUser::Acting> acting;
            // An ordinary user is already refused by a file without any permission bits, so the
            // object stays empty when there is no other user to act as.
            if (other.available()) acting.emplace(other);
            f.exportFile(input);
        }
        EXPECT_FALSE(f.ok) << name;
        EXPECT_TRUE(f.routes.calls.isEmpty()) << name;
        EXPECT_TRUE(f.error.startsWith(QLatin1String("Input file cannot be read: ") + input))
            << f.error.toStdString();
        EXPECT_EQ(QFileInfo(input).permissions() & 0x7077, QFile::Permissions()) << name;
    }
}

// OFFICE_EXPORT chooses what the office suite writes for the distiller: its own PDF, or
// PostScript printed as before; the intermediate file is named for what it holds.
TEST(ExportDispatch, TheOfficeRouteNamesTheIntermediateFile) {
    // Case and surrounding blanks do not matter, and an empty setting means PDF: " postscript "
    // must lead to PLAN.ps, and so to work/PLAN.ps as the distiller's input.
    const std::pair<const char*, const char*> cases[] = {
        {"PDF", "PLAN.pdf"},         {"", "PLAN.pdf"},
        {"pdf", "PLAN.pdf"},         {"POSTSCRIPT", "PLAN.ps"},
        {" postscript ", "PLAN.ps"},
    };
    for (const auto& [setting, intermediate] : cases) {
        DispatchFixture f;
        f.settings.OFFICE_EXPORT = QString::fromLatin1(setting);
        f.exportFile(f.document(QStringLiteral("plan.doc")));
        EXPECT_TRUE(f.ok) << setting;
        // value(0) gives an empty string when nothing was called, so a missing call fails the
        // comparison instead of reading past the end.
        EXPECT_EQ(f.routes.calls.value(0), QLatin1String("word ") + QLatin1String(intermediate))
            << setting;
        EXPECT_EQ(f.routes.distillerInput,
                  f.dir.file(QLatin1String("work/") + QLatin1String(intermediate)))
            << setting;
    }
}

TEST(ExportDispatch, LeftoverIntermediateFileIsRemovedFirst) {
    for (const char* route : {"PDF", "POSTSCRIPT"}) {
        DispatchFixture f;
        f.settings.OFFICE_EXPORT = QLatin1String(route);
        // Both names are left over in both runs, so whichever one the route picks already exists
        // and must be gone when print looks.
        f.dir.write(QStringLiteral("work/PLAN.ps"), "%!PS from an earlier run");
        f.dir.write(QStringLiteral("work/PLAN.pdf"), "%PDF- from an earlier run");
        f.exportFile(f.document(QStringLiteral("plan.doc")));
        EXPECT_FALSE(f.routes.staleScriptSeen) << route;
    }
}

TEST(ExportDispatch, NoStoreFolderOrNoFileName) {
    DispatchFixture noStore;
    noStore.settings.FILE_STORE_PATH.clear();
    for (const char* name : {"plan.doc", "plan.dwg"}) {
        noStore.exportFile(noStore.document(QString::fromLatin1(name)));
        EXPECT_FALSE(noStore.ok);
        EXPECT_EQ(noStore.error,
                  QStringLiteral("No folder for exported files (FILE_STORE_PATH) is set"));
    }
    // The one entry comes from the drawing: its view settings are read before the output path is
    // worked out. The .doc stops before its print step.
    EXPECT_EQ(noStore.routes.calls, QStringList{QStringLiteral("view")})
        << "nothing printed or converted";

    DispatchFixture dots;
    // With nothing to add, the whole name would be ".", which means the store folder itself, so an
    // error naming the input is expected.
    dots.types = {{QStringLiteral(".x"), QStringLiteral("ZUZAVIZAR"), QString(), {}}};
    const QString input = dots.document(QStringLiteral("..x"));  // stem ".", no extension to add
    dots.exportFile(input);
    EXPECT_FALSE(dots.ok);
    EXPECT_EQ(dots.error, QStringLiteral("No file name can be made for ") + input);
}

// The extension from the type table is cleaned together with the stem: "PLAN/../../escaped.TIF"
// has each slash turned into "-", and the dots are then harmless parts of one file name.
TEST(ExportDispatch, ExportedNamesStayInTheStoreFolder) {
    DispatchFixture f;
    f.types = {{QStringLiteral(".DWG"),
                QStringLiteral("ZUZAVIZAR"),
                QStringLiteral("/../../escaped.TIF"),
                {}}};
    f.exportFile(f.document(QStringLiteral("plan.dwg")));
    EXPECT_TRUE(f.ok);
    EXPECT_EQ(f.output, f.store(QStringLiteral("PLAN-..-..-escaped.TIF")));
    // Taken as a path, store/PLAN/../../escaped.TIF would end up here, one level above the store.
    EXPECT_FALSE(QFileInfo::exists(f.dir.file(QStringLiteral("escaped.TIF"))));
}

TEST(ExportDispatch, StoreFolderThatCannotBeCreated) {
    DispatchFixture f;
    // A plain file holds the name, so the folder cannot be made. The drawing gets as far as its
    // view settings and never reaches the converter.
    f.dir.write(QStringLiteral("store"), "a file where the folder should be");
    f.exportFile(f.document(QStringLiteral("plan.dwg")));
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(f.error,
              QStringLiteral("Unable to create the folder ") + f.dir.file(QStringLiteral("store")));
    EXPECT_EQ(f.routes.calls, QStringList{QStringLiteral("view")});
}
