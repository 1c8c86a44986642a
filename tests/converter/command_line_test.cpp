// The command line as the publisher writes it: bracketed values back to back, as one argument
// or split at blanks over several.
#include <tiffio.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "converter/run_job.h"
#include "converter_fixture.h"

using namespace vpub::test;
using vpub::converter::JobResult;
using vpub::converter::runJob;

namespace {

// A fixed time makes the first line of a report predictable: 5 March 2024 is expected there as
// 05/03/24, day before month.
const QDateTime kJobTime(QDate(2024, 3, 5), QTime(14, 7, 9));

// Passing the three texts to one arg call fills the places in a single pass, so a "%" followed by
// a digit inside a path is not taken for another place.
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
    // The folder has to be there before writeTiff puts a file into it.
    dir.write(folder + QStringLiteral("placeholder"), {});
    writeTiff(in, {{200, 300, 1, 200}}, COMPRESSION_CCITTFAX4);
    // The two blanks in a row are deliberate. Splitting at single blanks yields an empty argument
    // between "Ausgabe" and "zwei", and the program must turn it back into two blanks to find the
    // right name.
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
        // Splitting at "][" removes both brackets, so they are put back here. "[A=1][B=2][C=3]"
        // gives "[A=1", "B=2" and "C=3]": the first part lacks only its closing bracket, the last
        // only its opening one, and those between lack both.
        QStringList args = way.arguments;
        if (args.size() > 1 && way.name == std::string("one value each"))
            for (qsizetype i = 0; i < args.size(); ++i) {
                if (i > 0) args[i].prepend(QLatin1Char('['));
                if (i + 1 < args.size()) args[i].append(QLatin1Char(']'));
            }
        // Removes the output of the previous way, so that the page read below was written by this
        // call.
        QFile::remove(out);
        const RunResult r = runArguments(args);
        ASSERT_EQ(r.exitCode, 0) << way.name << ": "
                                 << reportReason(QStringLiteral("C1")).toStdString();
        const PdfInfo info = readPdfInfo(out);
        EXPECT_EQ(info.pages, 1) << way.name;
        // The input is 200 by 300 pixels at 200 dpi, which is 1 by 1.5 inches or 72 by 108 points;
        // ROTATION=90 swaps the sides.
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
    // The unknown key is named in capitals whatever its spelling in the job, and only as a notice,
    // since the exit code stays 0.
    EXPECT_TRUE(r.stdErr.contains(QStringLiteral("COLOUR"))) << r.stdErr.toStdString();
}

// The job itself, without the program around it.
TEST_F(ConverterTest, MalformedCommandLinesAreReported) {
    // The input is a real drawing, so a failure below comes from the text of the command line and
    // not from a missing file.
    const QString in = dir.file(QStringLiteral("a.tif"));
    writeTiff(in, {{100, 100, 1, 100}}, COMPRESSION_CCITTFAX4);
    const QString out = dir.file(QStringLiteral("a.pdf"));
    struct Case {
        QString text;
        QString reason;
    };
    // Every line carries PID=M1, and the report must appear under that name even if the fault
    // stands before the PID, as with "junk", or if the last bracket is missing.
    const Case cases[] = {
        {QStringLiteral("[FILEIN=%1][FILEOUT=%2][PID=M1][DPI=200").arg(in, out),
         QStringLiteral("Missing ] after [DPI=")},
        {QStringLiteral("junk [FILEIN=%1][FILEOUT=%2][PID=M1]").arg(in, out),
         QStringLiteral("Unexpected text on the command line")},
        {QStringLiteral("[FILEIN=%1][PID=M1]").arg(in),
         QStringLiteral("No output file: [FILEOUT=] is missing or empty")},
        {QStringLiteral("[FILEIN=%1][FILEOUT=%2][PID=M1][REDLINES=maybe]").arg(in, out),
         QStringLiteral("Invalid value for REDLINES: maybe")},
        {QStringLiteral("[FILEIN=%1][FILEOUT=%2][PID=M1][OCR=True][OCRTIMEOUT=soon]").arg(in, out),
         QStringLiteral("Invalid value for OCRTIMEOUT: soon")},
    };
    for (const Case& c : cases) {
        const JobResult r = runJob(c.text, programFolder(), kJobTime);
        EXPECT_NE(r.exitStatus(), 0) << c.text.toStdString();
        // Compares only the beginning, so a reason may go on after the expected words.
        EXPECT_TRUE(reportReason(QStringLiteral("M1")).startsWith(c.reason))
            << c.text.toStdString() << " gave " << reportReason(QStringLiteral("M1")).toStdString();
        EXPECT_FALSE(QFile::exists(out)) << c.text.toStdString();
        // Without this the next case could read the report of the one before it.
        QFile::remove(reportPath(QStringLiteral("M1")));
    }
}

TEST_F(ConverterTest, JobNotesUnknownKeysAndSaysWhetherItsReportWasWritten) {
    // The file is never written, so the job fails and both a note and a report can be checked in
    // one run.
    const QString in = dir.file(QStringLiteral("missing.tif"));
    const QString text = QStringLiteral("[FILEIN=%1][FILEOUT=%2][PID=N1][Colour=red]")
                             .arg(in, dir.file(QStringLiteral("a.pdf")));
    QStringList notes;
    const JobResult r =
        runJob(text, programFolder(), kJobTime, [&](const QString& n) { notes << n; });
    // The unknown key gives exactly one note, passed to the callback. The failure itself is not a
    // note; it arrives in the result.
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
    // Losing the report must not replace the reason why the conversion failed.
    EXPECT_EQ(lost.reason, r.reason);
    QFile::remove(reportPath(QStringLiteral("N1")));
}

TEST_F(ConverterTest, HelpDescribesTheCommandLineFormatsAndReport) {
    const RunResult r = runArguments({QStringLiteral("--help")});
    EXPECT_EQ(r.exitCode, 0);
    // Only fragments are looked for, so the wording around them may change without breaking the
    // test.
    for (const char* topic : {"[FILEIN=", "[ROTATION=", "[BACKCOLOUR=", "PxCvrtErr<PID>.txt",
                              "no redline layers", "PostScript", "line 2"})
        EXPECT_TRUE(r.stdOut.contains(QLatin1String(topic))) << topic;
}

// Kept running, the converter answers each job line as a single call would end: the same
// output files, the same error reports, and one answer line per job.
TEST_F(ConverterTest, ServedJobsGiveTheOutputsAndReportsOfSingleCalls) {
    const QString in = dir.file(QStringLiteral("Blatt 1 é.tif"));
    writeTiff(in, {{200, 300, 1, 200}}, COMPRESSION_CCITTFAX4);
    const QString missing = dir.file(QStringLiteral("missing.tif"));
    struct Job {
        QString out, pid, inPath;
    };
    // The failing job stands in the middle, so the answer to S3 shows that the process carries on
    // after a failure.
    const Job jobs[] = {
        {dir.file(QStringLiteral("served/a.TIF")), QStringLiteral("S1"), in},
        {dir.file(QStringLiteral("served/b.PDF")), QStringLiteral("S2"), missing},
        {dir.file(QStringLiteral("served/c.PDF")), QStringLiteral("S3"), in},
    };
    QByteArray input;
    // The second line feed adds a blank line after each job. Blank lines get no answer, so four
    // jobs and the greeting make the five lines expected below.
    for (const Job& j : jobs) input += publisherLine(j.inPath, j.out, j.pid).toUtf8() + "\n\n";
    // This job ends in CR LF instead of LF, and the carriage return must not disturb it.
    input += "[FILEIN=" + in.toUtf8() +
             "][FILEOUT=" + dir.file(QStringLiteral("served/d.PDF")).toUtf8() +
             "][PID=S4][COLOUR=7]\r\n";
    const RunResult served = runServing(input);
    ASSERT_EQ(served.exitCode, 0) << served.stdErr.toStdString();
    const QStringList answers = served.stdOut.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Stops the test here if the count is wrong, since the answers are then read by index.
    ASSERT_EQ(answers.size(), 5) << served.stdOut.toStdString();
    EXPECT_EQ(answers[0], QStringLiteral("zuzavizar serving"));
    EXPECT_EQ(answers[1], QStringLiteral("ok"));
    // The answer repeats the reason from the job's report, so a caller can learn it without
    // opening the report file.
    EXPECT_EQ(answers[2], QStringLiteral("failed ") + reportReason(QStringLiteral("S2")));
    EXPECT_TRUE(answers[2].contains(QStringLiteral("no such file"))) << answers[2].toStdString();
    EXPECT_EQ(answers[3], QStringLiteral("ok"));
    EXPECT_EQ(answers[4], QStringLiteral("ok")) << "an unknown key is ignored";
    EXPECT_TRUE(served.stdErr.contains(QStringLiteral("ignoring unknown value [COLOUR=]")));
    EXPECT_FALSE(QFileInfo::exists(jobs[1].out));

    // The same jobs as single calls.
    for (const Job& j : jobs) {
        QString single = j.out;
        // A separate folder and a separate PID keep the results of the served run in place for the
        // comparison.
        single.replace(QStringLiteral("/served/"), QStringLiteral("/single/"));
        const QString pid = j.pid + QStringLiteral("x");
        const RunResult r = runArguments({publisherLine(j.inPath, single, pid)});
        // Whether the served run left an output decides the exit code expected from the single
        // call: 0 for S1 and S3, 1 for S2.
        EXPECT_EQ(r.exitCode, QFileInfo::exists(j.out) ? 0 : 1) << j.pid.toStdString();
        EXPECT_EQ(reportReason(pid), reportReason(j.pid)) << j.pid.toStdString();
        if (j.out.endsWith(QLatin1String(".TIF"))) {
            // TIFF outputs must match byte for byte; for PDF outputs only the page size is
            // compared.
            EXPECT_EQ(TempDir::read(single), TempDir::read(j.out));
        } else if (QFileInfo::exists(j.out)) {
            EXPECT_EQ(readPdfInfo(single).pageSize, readPdfInfo(j.out).pageSize);
        }
    }
}

// A converter kept running for drawings never loads the PDF reader; the first PDF input does.
TEST_F(ConverterTest, PdfReaderIsLoadedOnlyForPdfInput) {
    const QString in = dir.file(QStringLiteral("drawing.tif"));
    writeTiff(in, {{200, 300, 1, 200}}, COMPRESSION_CCITTFAX4);
    QProcess serving;
    serving.start(programFolder() + QStringLiteral("/zuzavizar"), {QStringLiteral("--serve")});
    ASSERT_TRUE(serving.waitForStarted());
    const auto answer = [&serving](const QString& job) {
        serving.write(job.toUtf8() + '\n');
        // Data may arrive in pieces, so this waits until a whole line can be read. A wait that
        // brings nothing within 60 seconds ends with a text that matches no expected answer.
        while (!serving.canReadLine())
            if (!serving.waitForReadyRead(60000)) return QByteArray("no answer");
        return serving.readLine().trimmed();
    };
    // On Linux, /proc/<pid>/maps lists the files mapped into a process, so the library's name
    // appears there once it has been loaded.
    const auto pdfReaderLoaded = [&serving] {
        return TempDir::read(QStringLiteral("/proc/%1/maps").arg(serving.processId()))
            .contains("libpoppler");
    };
    // Written by job L2 and then used as the input of L3, so the order of the jobs matters.
    const QString pdf = dir.file(QStringLiteral("drawing.PDF"));
    // The greeting has to be taken first, or each later answer would be compared with the wrong
    // job.
    EXPECT_EQ(answer(QString()), "zuzavizar serving");  // the greeting; the blank line is skipped
    EXPECT_EQ(answer(QStringLiteral("[FILEIN=%1][FILEOUT=%2][PID=L1]")
                         .arg(in, dir.file(QStringLiteral("copy.TIF")))),
              "ok");
    EXPECT_EQ(answer(QStringLiteral("[FILEIN=%1][FILEOUT=%2][PID=L2]").arg(in, pdf)), "ok");
    // L2 has already produced a PDF at this point: writing one does not load the reader.
    EXPECT_FALSE(pdfReaderLoaded());
    EXPECT_EQ(answer(QStringLiteral("[FILEIN=%1][FILEOUT=%2][PID=L3]")
                         .arg(pdf, dir.file(QStringLiteral("back.TIF")))),
              "ok");
    EXPECT_TRUE(pdfReaderLoaded());
    // Closing the input is how the serving process is told to end; it must then finish by itself
    // with exit code 0.
    serving.closeWriteChannel();
    EXPECT_TRUE(serving.waitForFinished(10000));
    EXPECT_EQ(serving.exitCode(), 0);
}
