// Paths stored on Windows (the document's file, FILE_STORE_PATH, DISTILLER_FILE, view settings)
// opened through VpubPaths.Ini, with letter case ignored as Windows does.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "config/records.h"
#include "export/dispatcher.h"
#include "export/distiller.h"
#include "export/export_context.h"
#include "export/routes.h"
#include "export/view_settings.h"
#include "support/recording_messages.h"
#include "support/sample_files.h"
#include "support/temp_dir.h"
#include "test_tools.h"

using namespace vpub;
using vpub::test::TempDir;

namespace {

// The converter route without the converter: it notes the file it was given and writes the
// output.
struct NotingRoutes : ExportRoutes {
    // Holds the path of each conversion as the route received it, after mapping. An empty list
    // shows that the export failed before the converter was reached.
    QStringList inputs;
    ExportResult runConverter(ExportCall&, const QString& input, const QString& output,
                              const QString&, const PublisherSettings&, const QString&,
                              std::int32_t) override {
        // The result is ok only if the output can be opened for writing, which leaves an empty
        // file behind. Opening a file does not create folders, so the store folder must exist
        // beforehand.
        inputs << input;
        return {output, QFile(output).open(QIODevice::WriteOnly), {}};
    }
    // A fixed 0 keeps these exports independent of any view settings file beside the drawing.
    std::int32_t viewRotation(ExportCall&, const QString&) override { return 0; }
};

// A site whose drawings were on F:\DRAWINGS and whose store was F:\PUBLISH\STORE, now in
// "drawings" and "Publish/Store" of the test folder, with names in other letter cases.
struct MovedSite {
    // Order matters here: call is built from context, so context must come first, and dir,
    // declared first, is destroyed last, after everything that uses its paths.
    TempDir dir;
    test::RecordingMessages messages;
    NotingRoutes routes;
    ExportContext context;
    ExportCall call{context};
    PublisherSettings settings;
    // One row is enough: a .DWG document goes to the converter route and comes out as .TIF, so
    // AB-1234.DWG gives AB-1234.TIF.
    FileTypeList types = {
        {QStringLiteral(".DWG"), QStringLiteral("ZUZAVIZAR"), QStringLiteral(".TIF"), {}}};
    QString output;
    QString error;
    bool ok = false;

    MovedSite() {
        // These are pointers to members of this struct, so they stay valid just as long as the
        // site itself.
        call.services.messages = &messages;
        context.routes = &routes;
        context.centralPath = dir.file(QStringLiteral("central"));
        // The two rows differ in form on purpose: the first ends in a separator on both sides, the
        // second on neither. F:\PUBLISH\STORE must still become Publish, a separator, then STORE.
        context.pathMaps = {
            {QStringLiteral("F:\\DRAWINGS\\"), dir.file(QStringLiteral("drawings/"))},
            {QStringLiteral("F:\\PUBLISH"), dir.file(QStringLiteral("Publish"))}};
        // The folder is made as "Store" while the setting below says STORE, so the expected output
        // path shows whether the spelling on disk was used.
        QDir().mkpath(dir.file(QStringLiteral("Publish/Store")));
        settings.FILE_STORE_PATH = QStringLiteral("F:\\PUBLISH\\STORE");
    }
    // Runs the whole export for one stored path and keeps the result in output, ok and error. The
    // work folder is given as a local path, so only the document and the store go through the path
    // rows.
    void exportFile(const QString& stored) {
        const ExportResult r =
            fnExportDocument(call, stored, dir.file(QStringLiteral("work")), types, QString(),
                             settings, QStringLiteral("B1"), nullptr);
        output = r.outputPath;
        ok = r.ok;
        error = r.reason;
    }
};

}  // namespace

TEST(StoredPaths, AWindowsDocumentPathOpensTheFileWhateverItsCase) {
    MovedSite s;
    const QString onDisk = s.dir.write(QStringLiteral("drawings/Pumps/ab-1234.dwg"), "drawing");
    s.exportFile(QStringLiteral("F:\\DRAWINGS\\PUMPS\\AB-1234.DWG"));
    EXPECT_TRUE(s.ok) << s.error.toStdString();
    // The converter must get the name as it is on disk, since the stored spelling would not open
    // on a case-sensitive file system.
    EXPECT_EQ(s.routes.inputs, QStringList{onDisk});
    // The store folder as it is on disk, the file named after the document.
    EXPECT_EQ(s.output, s.dir.file(QStringLiteral("Publish/Store/AB-1234.TIF")));
    EXPECT_TRUE(QFileInfo::exists(s.output));
}

TEST(StoredPaths, APrefixNoRowMapsFailsTheDocumentNamingIt) {
    MovedSite s;
    // No row starts with G:, so the message must give both the prefix that lacks a row and the
    // file where rows are kept.
    s.exportFile(QStringLiteral("G:\\OLD\\AB-1234.DWG"));
    EXPECT_FALSE(s.ok);
    EXPECT_TRUE(s.error.contains(QLatin1String("G:\\")) &&
                s.error.contains(QLatin1String("VpubPaths.Ini")))
        << s.error.toStdString();
    EXPECT_TRUE(s.routes.inputs.isEmpty());

    // The second site has a document that maps and a store that does not, so a failure here can
    // come only from the store path.
    MovedSite store;
    store.dir.write(QStringLiteral("drawings/A.DWG"), "drawing");
    store.settings.FILE_STORE_PATH = QStringLiteral("\\\\ARCHIVE\\STORE\\PDF");
    store.exportFile(QStringLiteral("F:\\DRAWINGS\\A.DWG"));
    EXPECT_FALSE(store.ok);
    // For a network path the prefix to report is server and share, \\ARCHIVE\STORE\, without the
    // folder PDF below it.
    EXPECT_TRUE(store.error.contains(QLatin1String("\\\\ARCHIVE\\STORE\\")))
        << store.error.toStdString();
    EXPECT_TRUE(store.routes.inputs.isEmpty());
}

TEST(StoredPaths, TwoFilesDifferingOnlyInCaseAreAFailureNamingBoth) {
    MovedSite s;
    // Neither name equals AB.DWG exactly, so an exact match cannot settle the choice. The test
    // needs a case-sensitive file system: elsewhere the second write would replace the first file.
    s.dir.write(QStringLiteral("drawings/ab.dwg"), "one");
    s.dir.write(QStringLiteral("drawings/Ab.DWG"), "two");
    s.exportFile(QStringLiteral("F:\\DRAWINGS\\AB.DWG"));
    EXPECT_FALSE(s.ok);
    EXPECT_TRUE(s.error.contains(QLatin1String("ab.dwg")) &&
                s.error.contains(QLatin1String("Ab.DWG")))
        << s.error.toStdString();
    // Picking one of the two could publish the wrong drawing, so nothing may reach the converter.
    EXPECT_TRUE(s.routes.inputs.isEmpty());
}

TEST(StoredPaths, ViewSettingsBesideAMovedDocumentAreFound) {
    MovedSite s;
    s.dir.write(QStringLiteral("drawings/Pumps/ab-1234.dwg"), "drawing");
    s.dir.write(QStringLiteral("drawings/Pumps/ab-1234.xml"),
                "<Settings><Rotation Field_Type=\"LONG\">90</Rotation></Settings>\n");
    clsRxViewSettings view(s.call);
    // Naming the document already settles SettingsFileName, with the lower-case spelling found on
    // disk. The values come only with Read().
    view.ViewFileName(QStringLiteral("F:\\DRAWINGS\\PUMPS\\AB-1234.DWG"));
    EXPECT_EQ(view.SettingsFileName, s.dir.file(QStringLiteral("drawings/Pumps/ab-1234.xml")));
    view.Read();
    EXPECT_EQ(view.Rotation(), 90);
}

TEST(StoredPaths, JobOptionsNamedByAWindowsPath) {
    // These options set the PDF version, so a published file of version 1.3 shows that they were
    // applied.
    const QByteArray level13("<< /CompatibilityLevel 1.3 >> setdistillerparams\n");
    struct Case {
        const char* name;
        // The settings carry no extension, while the files do: ARCHIVE13 stands for
        // ARCHIVE13.joboptions.
        const char* setting;
        const char* mappedFile;    // made below the mapped folder, "" for none
        const char* iniFilesFile;  // made in INIFILES, "" for none
        bool ok;
    } cases[] = {
        {"mapped, letter case differs", "F:\\SETTINGS\\ARCHIVE13", "Settings/Archive13.joboptions",
         "", true},
        {"mapped folder lacks it: the name in INIFILES", "F:\\SETTINGS\\ARCHIVE13", "",
         "ARCHIVE13.joboptions", true},
        {"unmapped, the name in INIFILES", "Q:\\ACROBAT\\ARCHIVE13", "", "ARCHIVE13.joboptions",
         true},
        {"unmapped and nowhere", "Q:\\ACROBAT\\ARCHIVE13", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new folder, otherwise a file made for an earlier case could be found by
        // a later one.
        TempDir dir;
        test::RecordingMessages messages;
        ExportContext context;
        ExportCall call{context};
        call.services.messages = &messages;
        context.centralPath = dir.file(QStringLiteral("central"));
        // With this single row F:\SETTINGS\ARCHIVE13 is looked for below f/SETTINGS and must match
        // f/Settings/Archive13.joboptions. Paths on Q: have no row at all.
        context.pathMaps = {{QStringLiteral("F:\\"), dir.file(QStringLiteral("f"))}};
        // The first character tells whether a name was given: for "" it is the terminating zero
        // and no file is written.
        if (*c.mappedFile) dir.write(QStringLiteral("f/") + QLatin1String(c.mappedFile), level13);
        if (*c.iniFilesFile)
            dir.write(QStringLiteral("central/INIFILES/") + QLatin1String(c.iniFilesFile), level13);
        PublisherSettings settings;
        settings.FILE_STORE_PATH = dir.file(QStringLiteral("store"));
        settings.DISTILLER_FILE = QLatin1String(c.setting);
        const QString ps = dir.write(QStringLiteral("work/PLAN.ps"), test::postScriptPages(1));
        const ExportResult r =
            fnCreatePDF(call, settings, ps, dir.file(QStringLiteral("store/PLAN.PDF")));
        const QString &pdf = r.outputPath, &error = r.reason;
        EXPECT_EQ(r.ok, c.ok) << error.toStdString();
        if (c.ok) {
            EXPECT_EQ(test::pdfInfo(pdf).version, QStringLiteral("1.3"));
        } else {
            // The message must show the drive as it was stored, so that the setting at fault can
            // be recognised.
            EXPECT_TRUE(error.contains(QLatin1String("Q:\\"))) << error.toStdString();
        }
    }
}
