// Office documents published by a batch run read as the office suite's own PDF export of them:
// the same pages at the same sizes, the same words, links and bookmarks; also once the site's
// job options have been applied to them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>

#include "app/app_fixture.h"
#include "support/pdf_facts.h"
#include "support/sample_files.h"

namespace {

using vpub::test::PdfFacts;
using vpub::test::SiteFixture;

struct OfficeSample {
    const char* dwgno;
    const char* flat;  // the flat document it is made from
    QByteArray content;
    const char* format;
    const char* word;  // a word it surely shows
};

QList<OfficeSample> samples() {
    return {
        {"LETTER-01", "letter.fodt", vpub::test::flatTextDocument(), "docx", "effort"},
        {"VOLUMES-01", "volumes.fods", vpub::test::flatChartWorkbook(), "xlsx", "metres"},
        {"REVIEW-01", "review.fodp", vpub::test::flatWidePresentation(), "pptx", "spring"},
        {"HELLO-01", "hello.fodt", vpub::test::flatCjkDocument(), "docx", "世界"},
    };
}

// Adds a publish request for each sample and returns the suite's own export of each, by number.
QMap<QString, PdfFacts> addSamples(SiteFixture& f) {
    QMap<QString, PdfFacts> exported;
    for (const OfficeSample& s : samples()) {
        const QString made = f.dir.file(QStringLiteral("made"));
        const QString flat =
            f.dir.write(QStringLiteral("made/") + QLatin1String(s.dwgno) + QLatin1Char('.') +
                            QFileInfo(QLatin1String(s.flat)).suffix(),
                        s.content);
        const QString document = vpub::test::convertWithOffice(flat, QLatin1String(s.format), made);
        EXPECT_FALSE(document.isEmpty()) << s.dwgno;
        f.addFileRequest(QLatin1String(s.dwgno),
                         QLatin1Char('.') + QString::fromLatin1(s.format).toUpper(),
                         vpub::test::TempDir::read(document));
        exported[QLatin1String(s.dwgno)] = vpub::test::readPdfFacts(
            vpub::test::convertWithOffice(document, QStringLiteral("pdf"), made));
    }
    return exported;
}

void expectSameAsTheSuite(const SiteFixture& f, const QMap<QString, PdfFacts>& exported,
                          const char* versionAfter) {
    const QString store = f.site.workstation.CentralPath + QStringLiteral("/store/");
    for (const OfficeSample& s : samples()) {
        SCOPED_TRACE(s.dwgno);
        const PdfFacts& expected = exported[QLatin1String(s.dwgno)];
        ASSERT_TRUE(expected.read) << "the suite's own export";
        const PdfFacts published =
            vpub::test::readPdfFacts(store + QLatin1String(s.dwgno) + QStringLiteral(".PDF"));
        ASSERT_TRUE(published.read) << QDir(store).entryList().join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(published.pageSizes, expected.pageSizes);
        EXPECT_EQ(published.words, expected.words)
            << vpub::test::listDifference(expected.words, published.words).toStdString();
        EXPECT_TRUE(published.words.contains(QString::fromUtf8(s.word)));
        EXPECT_EQ(published.links, expected.links);
        EXPECT_EQ(published.bookmarks, expected.bookmarks);
        if (*versionAfter) {
            EXPECT_EQ(published.version, QLatin1String(versionAfter));
        }
    }
}

}  // namespace

TEST(OfficePublish, PublishedPdfsReadAsTheSuitesOwnExport) {
    SiteFixture f;
    const QMap<QString, PdfFacts> exported = addSamples(f);
    // What the comparison rests on: the samples show what they are meant to show.
    ASSERT_EQ(exported[QStringLiteral("VOLUMES-01")].pageSizes.size(), 2) << "two sheets";
    const QSize slide = exported[QStringLiteral("REVIEW-01")].pageSizes.value(0);
    EXPECT_NEAR(slide.width() * 9.0 / 16, slide.height(), 1.0) << "16:9 slides";
    EXPECT_EQ(exported[QStringLiteral("LETTER-01")].links,
              QStringList({QStringLiteral("https://example.com/pumps"),
                           QStringLiteral("https://example.com/valves")}));
    EXPECT_EQ(
        exported[QStringLiteral("LETTER-01")].bookmarks,
        QStringList({QStringLiteral("Pump maintenance"), QStringLiteral("Valve inspection")}));

    const vpub::test::Outcome run = f.run({QStringLiteral("--verbose")});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(f.requestsLeft().isEmpty())
        << f.requestsLeft().join(QLatin1Char(';')).toStdString();
    expectSameAsTheSuite(f, exported, "");

    // The office instance writes its PDF for its owner alone; stored as it is, it gets the mode
    // every store file gets from the run's umask, so the readers the site's umask lets in can
    // open it.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    for (const OfficeSample& s : samples()) {
        struct stat st {};
        const QString path = f.site.workstation.CentralPath + QStringLiteral("/store/") +
                             QLatin1String(s.dwgno) + QStringLiteral(".PDF");
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << s.dwgno;
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << s.dwgno;
    }
}

// With job options the distiller rewrites the suite's PDF: its settings apply (here the PDF
// version), and the text, links, bookmarks and page sizes survive.
TEST(OfficePublish, JobOptionsApplyAndTheTextLinksAndSizesSurvive) {
    SiteFixture f;
    const QMap<QString, PdfFacts> exported = addSamples(f);
    f.dir.write(QStringLiteral("site/central/INIFILES/Older.joboptions"),
                "<< /CompatibilityLevel 1.5 >> setdistillerparams\n");
    f.setSetting(QStringLiteral("DISTILLER_FILE"), QStringLiteral("Older"));
    ASSERT_NE(exported[QStringLiteral("LETTER-01")].version, QStringLiteral("1.5"));
    const vpub::test::Outcome run = f.run({QStringLiteral("--verbose")});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(f.requestsLeft().isEmpty())
        << f.requestsLeft().join(QLatin1Char(';')).toStdString();
    expectSameAsTheSuite(f, exported, "1.5");
}

// Without a font for Chinese, Japanese and Korean text such text is published as empty boxes:
// --check says so and names what to install.
TEST(OfficePublish, CheckNamesAMissingFontForChineseJapaneseAndKorean) {
    SiteFixture f;
    const QString what = QStringLiteral("font for Chinese, Japanese and Korean text");
    const vpub::test::Outcome installed = f.run({QStringLiteral("--check")});
    EXPECT_TRUE(installed.output.contains(QStringLiteral("ok      ") + what))
        << installed.output.toStdString();

    // A font configuration that knows no fonts at all.
    f.environment[QStringLiteral("FONTCONFIG_FILE")] = f.dir.write(
        QStringLiteral("no-fonts.conf"),
        "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>"
        "<cachedir>" +
            f.dir.file(QStringLiteral("font-cache")).toUtf8() + "</cachedir></fontconfig>\n");
    const vpub::test::Outcome missing = f.run({QStringLiteral("--check")});
    EXPECT_EQ(missing.exitCode, 78) << missing.output.toStdString();
    EXPECT_TRUE(missing.output.contains(QStringLiteral("FAILED  ") + what +
                                        QStringLiteral(": no installed font covers zh-cn, ja, ko; "
                                                       "install fonts-noto-cjk or "
                                                       "fonts-wqy-microhei")))
        << missing.output.toStdString();
}
