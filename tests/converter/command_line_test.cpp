// The command line as the publisher writes it: bracketed values back to back, as one argument
// or split at blanks over several.
#include <tiffio.h>

#include <QFile>

#include "converter/run_job.h"
#include "converter_fixture.h"

using namespace vpub::test;
using vpub::converter::JobResult;
using vpub::converter::runJob;

namespace {

const QDateTime kJobTime(QDate(2024, 3, 5), QTime(14, 7, 9));

QString publisherLine(const QString& in, const QString& out, const QString& pid) {
    return QStringLiteral(
               "[BACKCOLOUR=16777215][BPP=1][DOCTYPE=Auto][DPI=200][FILEIN=%1][FILEOUT=%2]"
               "[IMAGEX=210][IMAGEY=297][PID=%3][ROTATION=90][REDLINES=False][TYPEX=True]")
        .arg(in, out, pid);
}

}  // namespace

TEST_F(ConverterTest, PathsWithBlanksCommasAndAccentsSurviveEveryWayOfPassing) {
    const QString folder = QStringLiteral("Zeichnungen, Brücke Ø 2/");
    const QString in = dir.file(folder + QStringLiteral("Blatt 1, Ansicht é.tif"));
    dir.write(folder + QStringLiteral("placeholder"), {});
    writeTiff(in, {{200, 300, 1, 200}}, COMPRESSION_CCITTFAX4);
    const QString out = dir.file(folder + QStringLiteral("Ausgabe  zwei Leerzeichen.PDF"));
    const QString line = publisherLine(in, out, QStringLiteral("C1"));

    struct Way {
        const char* name;
        QStringList arguments;
    };
    const Way ways[] = {
        {"one argument", {line}},
        // Split at single blanks, as a command line read word by word would be.
        {"split at blanks", line.split(QLatin1Char(' '))},
        {"one value each", line.split(QStringLiteral("]["))},
    };
    for (const Way& way : ways) {
        QStringList args = way.arguments;
        if (args.size() > 1 && way.name == std::string("one value each"))
            for (qsizetype i = 0; i < args.size(); ++i) {
                if (i > 0) args[i].prepend(QLatin1Char('['));
                if (i + 1 < args.size()) args[i].append(QLatin1Char(']'));
            }
        QFile::remove(out);
        const RunResult r = runArguments(args);
        ASSERT_EQ(r.exitCode, 0) << way.name << ": "
                                 << reportReason(QStringLiteral("C1")).toStdString();
        const PdfInfo info = readPdfInfo(out);
        EXPECT_EQ(info.pages, 1) << way.name;
        EXPECT_EQ(info.pageSize.toSize(), QSize(108, 72)) << way.name;  // turned by 90
    }
}

TEST_F(ConverterTest, KeysIgnoreLetterCaseAndUnknownKeysAreSkipped) {
    const QString in = dir.file(QStringLiteral("a.tif"));
    writeTiff(in, {{100, 100, 8, 100}}, COMPRESSION_LZW);
    const QString out = dir.file(QStringLiteral("a.jpg"));
    const RunResult r =
        runArguments({QStringLiteral("[fileIn=%1][FileOut=%2][pid=L1][Colour=red][redlines=true]")
                          .arg(in, out)});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(QFile::exists(out));
    EXPECT_TRUE(r.stdErr.contains(QStringLiteral("COLOUR"))) << r.stdErr.toStdString();
}

// The job itself, without the program around it.
TEST_F(ConverterTest, MalformedCommandLinesAreReported) {
    const QString in = dir.file(QStringLiteral("a.tif"));
    writeTiff(in, {{100, 100, 1, 100}}, COMPRESSION_CCITTFAX4);
    const QString out = dir.file(QStringLiteral("a.pdf"));
    struct Case {
        QString text;
        QString reason;
    };
    const Case cases[] = {
        {QStringLiteral("[FILEIN=%1][FILEOUT=%2][PID=M1][DPI=200").arg(in, out),
         QStringLiteral("Missing ] after [DPI=")},
        {QStringLiteral("junk [FILEIN=%1][FILEOUT=%2][PID=M1]").arg(in, out),
         QStringLiteral("Unexpected text on the command line")},
        {QStringLiteral("[FILEIN=%1][PID=M1]").arg(in),
         QStringLiteral("No output file: [FILEOUT=] is missing or empty")},
        {QStringLiteral("[FILEIN=%1][FILEOUT=%2][PID=M1][REDLINES=maybe]").arg(in, out),
         QStringLiteral("Invalid value for REDLINES: maybe")},
    };
    for (const Case& c : cases) {
        const JobResult r = runJob(c.text, programFolder(), kJobTime);
        EXPECT_NE(r.exitStatus(), 0) << c.text.toStdString();
        EXPECT_TRUE(reportReason(QStringLiteral("M1")).startsWith(c.reason))
            << c.text.toStdString() << " gave " << reportReason(QStringLiteral("M1")).toStdString();
        EXPECT_FALSE(QFile::exists(out)) << c.text.toStdString();
        QFile::remove(reportPath(QStringLiteral("M1")));
    }
}

TEST_F(ConverterTest, JobNotesUnknownKeysAndSaysWhetherItsReportWasWritten) {
    const QString in = dir.file(QStringLiteral("missing.tif"));
    const QString text = QStringLiteral("[FILEIN=%1][FILEOUT=%2][PID=N1][Colour=red]")
                             .arg(in, dir.file(QStringLiteral("a.pdf")));
    QStringList notes;
    const JobResult r =
        runJob(text, programFolder(), kJobTime, [&](const QString& n) { notes << n; });
    EXPECT_EQ(notes, QStringList{QStringLiteral("ignoring unknown value [COLOUR=]")});
    EXPECT_EQ(r.exitStatus(), 1);
    EXPECT_EQ(r.reportPath, reportPath(QStringLiteral("N1")));
    EXPECT_TRUE(r.reportWritten);
    EXPECT_FALSE(r.reason.isEmpty());
    EXPECT_EQ(reportReason(QStringLiteral("N1")), r.reason);
    EXPECT_TRUE(TempDir::read(r.reportPath).startsWith("Conversion failed 05/03/24 14:07:09\r\n"))
        << "the report is dated with the job's time";

    // A folder that cannot take the report (it cannot even be made: a file stands in its way):
    // the failure is still told, and so is the lost report.
    const QString blocker = dir.write(QStringLiteral("a-file"), QByteArray());
    const JobResult lost = runJob(text, blocker + QLatin1String("/folder"), kJobTime);
    EXPECT_EQ(lost.exitStatus(), 1);
    EXPECT_FALSE(lost.reportWritten);
    EXPECT_EQ(lost.reason, r.reason);
    QFile::remove(reportPath(QStringLiteral("N1")));
}

TEST_F(ConverterTest, HelpDescribesTheCommandLineFormatsAndReport) {
    const RunResult r = runArguments({QStringLiteral("--help")});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* topic : {"[FILEIN=", "[ROTATION=", "[BACKCOLOUR=", "PxCvrtErr<PID>.txt",
                              "no redline layers", "PostScript", "line 2"})
        EXPECT_TRUE(r.stdOut.contains(QLatin1String(topic))) << topic;
}
