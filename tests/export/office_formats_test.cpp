// Today's Office formats through the Office route, each made by the office suite from the flat
// documents the demo publishes.
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "config/file_types.h"
#include "config/records.h"
#include "export/dispatcher.h"
#include "export/export_context.h"
#include "support/recording_messages.h"
#include "support/sample_files.h"
#include "support/temp_dir.h"
#include "test_tools.h"

using namespace vpub;
using vpub::test::TempDir;

// Takes each row from the flat document to the Office format and on to the published PDF. The rows
// share one store and one message recorder, so the check after the loop covers them all.
TEST(OfficeFormats, EachNewExtensionIsPublishedAsAPdfOfItsDocument) {
    const struct {
        const char* flat;    // in demo/office
        const char* format;  // as the office suite's --convert-to takes it
        const char* word;    // a word of the document that the PDF must hold
        int pages;
    } cases[] = {
        {"pump-datasheet.fodt", "docx", "PX-50", 1},
        {"pump-datasheet.fodt", "docm", "PX-50", 1},
        {"pump-datasheet.fodt", "dotx", "PX-50", 1},
        {"pump-datasheet.fodt", "odt", "PX-50", 1},
        {"pump-datasheet.fodt", "txt", "PX-50", 1},
        {"parts-list.fods", "xlsx", "Valve body", 1},
        {"parts-list.fods", "xlsm", "Valve body", 1},
        {"parts-list.fods", "ods", "Valve body", 1},
        {"parts-list.fods", "csv", "Valve body", 1},
        {"pump-overview.fodp", "ppt", "Maintenance", 2},
        {"pump-overview.fodp", "pptx", "Maintenance", 2},
        {"pump-overview.fodp", "odp", "Maintenance", 2},
    };
    TempDir dir;
    test::RecordingMessages messages;
    ExportContext context;
    ExportCall call{context};
    call.services.messages = &messages;
    context.centralPath = dir.file(QStringLiteral("central"));
    PublisherSettings settings;
    settings.FILE_STORE_PATH = dir.file(QStringLiteral("store"));
    FileTypeList types;
    // Gives every extension the program counts as Office the same rule. A format in the table
    // above that fnOfficeExtensions did not list would have no file type here.
    for (const QString& ext : fnOfficeExtensions())
        types.append({ext, QStringLiteral("DISTILLER"), QStringLiteral(".PDF"), {}});
    const QString flats = test::sourceDir() + QLatin1String("/demo/office/");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const QString made =
            test::convertWithOffice(flats + QLatin1String(c.flat), QLatin1String(c.format),
                                    dir.file(QStringLiteral("made")));
        // An empty name means the conversion failed. Nothing after it could work, so the test ends
        // here and the later rows are not run.
        ASSERT_FALSE(made.isEmpty());
        // Stored names carry the extension in upper case, as the File Types list does.
        const QString document =
            dir.file(QStringLiteral("docs/DOC-") + QLatin1String(c.format) + QLatin1Char('.') +
                     QString::fromLatin1(c.format).toUpper());
        QDir().mkpath(dir.file(QStringLiteral("docs")));
        // QFile::copy does not overwrite a file. The format is part of the name, DOC-docx.DOCX
        // beside DOC-docm.DOCM, so no two rows meet.
        ASSERT_TRUE(QFile::copy(made, document));
        const ExportResult r =
            fnExportDocument(call, document, dir.file(QStringLiteral("local/TEMP")), types,
                             QString(), settings, QStringLiteral("1"), nullptr);
        const QString& output = r.outputPath;
        EXPECT_TRUE(r.ok) << r.reason.toStdString();
        // The base name is put in capitals too: docs/DOC-docx.DOCX comes out as
        // store/DOC-DOCX.PDF.
        EXPECT_EQ(output,
                  dir.file(QStringLiteral("store/DOC-") + QString::fromLatin1(c.format).toUpper() +
                           QLatin1String(".PDF")));
        const test::PdfInfo info = test::pdfInfo(output);
        EXPECT_EQ(info.pages, c.pages);
        // The page count alone would accept a blank page; the word shows that the document's text
        // reached the PDF.
        EXPECT_TRUE(info.text.contains(QLatin1String(c.word))) << info.text.toStdString();
    }
    EXPECT_TRUE(messages.shown.isEmpty());
}
