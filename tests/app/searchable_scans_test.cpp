// Searchable scans: with the text layer on, a batch run publishes scanned drawings and letters
// whose PDFs readers search and copy; a page that cannot be read is published without text and
// the progress output says why; --check lists the language packs and fails on a missing one.
#include <tiffio.h>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "app_fixture.h"
#include "support/pdf_facts.h"
#include "support/sample_files.h"
#include "support/scan_samples.h"

namespace vpub::test {
namespace {

QStringList linesWith(const QString& output, const QString& part) {
    QStringList out;
    for (const QString& line : output.split(QLatin1Char('\n')))
        if (line.contains(part)) out << line;
    return out;
}

// A scan as the site's document file: 1-bit G4 at 300 dpi.
QByteArray tiffOf(const ScannedPage& page) {
    TempDir scratch;
    const QString path = scratch.file(QStringLiteral("scan.tif"));
    writeTiffImage(path, page.image, COMPRESSION_CCITTFAX4, 1, 300);
    return TempDir::read(path);
}

double shareFound(const QStringList& known, QStringList found) {
    int hits = 0;
    for (const QString& word : known)
        if (found.removeOne(word)) ++hits;
    return double(hits) / double(std::max<qsizetype>(1, known.size()));
}

struct Scan {
    QString dwgno;
    ScannedPage page;
};

}  // namespace

TEST(SearchableScans, ABatchRunPublishesScannedDrawingsAndLettersWithTheirText) {
    SiteFixture f;
    f.setSetting(QStringLiteral("TEXT_LAYER"), QStringLiteral("True"));
    const QString title = QStringLiteral("PUMP HOUSING ASSEMBLY");
    const QList<Scan> scans = {
        {QStringLiteral("VX-4711-002"),
         scannedDrawing(QStringLiteral("VX-4711-002"), title, {300, 1, 0, 0, 1})},
        {QStringLiteral("VX-4711-003"),
         scannedDrawing(QStringLiteral("VX-4711-003"), title, {300, 1, 90, 0, 2})},
        {QStringLiteral("LT-0001"), scannedLetter({300, 1, 0, 0, 3})},
    };
    for (const Scan& s : scans) f.addFileRequest(s.dwgno, QStringLiteral(".TIF"), tiffOf(s.page));
    const Outcome run = f.run({QStringLiteral("--verbose")});
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(f.requestsLeft().isEmpty()) << f.requestsLeft().join(';').toStdString();
    const QDir store(f.site.workstation.CentralPath + QStringLiteral("/store"));
    for (const Scan& s : scans) {
        const PdfFacts facts = readPdfFacts(store.filePath(s.dwgno + QStringLiteral(".PDF")));
        ASSERT_TRUE(facts.read) << s.dwgno.toStdString();
        EXPECT_GE(shareFound(s.page.words, facts.words), 0.9)
            << s.dwgno.toStdString() << ": " << facts.words.join(' ').toStdString();
        if (s.dwgno.startsWith(QLatin1String("VX"))) {
            EXPECT_TRUE(facts.words.contains(s.dwgno)) << facts.words.join(' ').toStdString();
            EXPECT_GE(shareFound(title.split(QLatin1Char(' ')), facts.words), 1.0)
                << facts.words.join(' ').toStdString();
        }
    }
    EXPECT_TRUE(linesWith(run.output, QStringLiteral("without")).isEmpty())
        << run.output.toStdString();

    // A language pack the site named but never installed: the letter is published, without
    // text, and its progress line says why.
    f.setSetting(QStringLiteral("TEXT_LAYER_LANGUAGES"), QStringLiteral("eng+qqq"));
    f.addFileRequest(QStringLiteral("LT-0002"), QStringLiteral(".TIF"),
                     tiffOf(scannedLetter({300, 1, 0, 0, 4}, 1)));
    const Outcome missing = f.run({QStringLiteral("--verbose")});
    ASSERT_EQ(missing.exitCode, 0) << missing.output.toStdString();
    EXPECT_TRUE(f.requestsLeft().isEmpty());
    EXPECT_EQ(linesWith(missing.output, QStringLiteral("LT-0002.TIF is published without a text "
                                                       "layer: the language pack qqq is not "
                                                       "installed"))
                  .size(),
              1)
        << missing.output.toStdString();
    EXPECT_TRUE(readPdfFacts(store.filePath(QStringLiteral("LT-0002.PDF"))).words.isEmpty());
}

// --check lists the installed language packs; with the text layer on, one of its languages
// missing fails the check and names the package that brings it.
TEST(SearchableScans, CheckListsTheLanguagePacksAndFailsOnAMissingOne) {
    SiteFixture f;
    const QString what = QStringLiteral("text layer language packs");
    const Outcome off = f.run({QStringLiteral("--check")});
    const QStringList offLines = linesWith(off.output, QStringLiteral("ok      ") + what);
    ASSERT_EQ(offLines.size(), 1) << off.output.toStdString();
    EXPECT_TRUE(offLines[0].contains(QStringLiteral("(text layer off)")));
    EXPECT_TRUE(offLines[0].contains(QStringLiteral(": eng"))) << offLines[0].toStdString();

    f.setSetting(QStringLiteral("TEXT_LAYER"), QStringLiteral("True"));
    const Outcome on = f.run({QStringLiteral("--check")});
    EXPECT_EQ(linesWith(on.output, QStringLiteral("ok      ") + what).size(), 1)
        << on.output.toStdString();
    EXPECT_TRUE(on.output.contains(QStringLiteral("(text layer on: eng)")));

    f.setSetting(QStringLiteral("TEXT_LAYER_LANGUAGES"), QStringLiteral("eng+qqq"));
    const Outcome failed = f.run({QStringLiteral("--check")});
    EXPECT_EQ(failed.exitCode, 78) << failed.output.toStdString();
    const QStringList lines = linesWith(failed.output, QStringLiteral("FAILED  ") + what);
    ASSERT_EQ(lines.size(), 1) << failed.output.toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("TEXT_LAYER_LANGUAGES names qqq")));
    EXPECT_TRUE(lines[0].contains(QStringLiteral("install tesseract-ocr-qqq")));
    EXPECT_EQ(linesWith(failed.output, QStringLiteral("FAILED")).size(),
              linesWith(on.output, QStringLiteral("FAILED")).size() + 1)
        << "only the language check changed";
}

}  // namespace vpub::test
