// Progress lines and the error log, at a fixed time on a machine with a fixed name.
#include <QDir>

#include <gtest/gtest.h>

#include "reporting/reporter.h"
#include "support/fixed_time.h"
#include "support/temp_dir.h"

using namespace vpub;
using vpub::test::TempDir;

namespace {

// 5 March 2024, 14:07:09, on "drafting-07".
class Machine : public test::FixedTimeSystem {
public:
    // Read afresh on each call, so a test can rename the machine between two log lines.
    QString computerName() const override { return name; }
    QString name = QStringLiteral("drafting-07");
};

// Keeps each call as one string, such as "text Opening 255", so that the method chosen, the line
// and the colour are compared together.
struct Target : ProgressTarget {
    QStringList calls;
    void setText(const QString& text, int colour) override {
        calls << QStringLiteral("text %1 %2").arg(text).arg(colour);
    }
    void appendItem(const QString& text, int colour) override {
        calls << QStringLiteral("item %1 %2").arg(text).arg(colour);
    }
};

// Joins time and message with a bar and adds "|red" only for an error, so a wrong flag changes the
// string.
struct Rows : VerboseSink {
    QStringList rows;
    void insertTopRow(const QString& time, const QString& message, bool isError) override {
        rows << time + QLatin1Char('|') + message + (isError ? QStringLiteral("|red") : QString());
    }
};

}  // namespace

// The kind decides between setText and appendItem, whatever its letter case and with or without
// "control" after it. An unknown or empty kind must leave the target alone.
TEST(Progress, EachTargetKindGetsTheLineOnlyWhileTheEditorIsActive) {
    const struct {
        const char* kind;
        const char* call;  // "" when the target is left alone
    } cases[] = {
        {"LABEL", "text Opening 255"},
        {"label control", "text Opening 255"},
        {"Text", "text Opening 255"},
        {"TEXT CONTROL", "text Opening 255"},
        {"LIST", "item Opening 255"},
        {"combo", "item Opening 255"},
        {"PANEL", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        Machine machine;
        Reporter reporter(&machine);
        Target target;
        // blnInteractive has not been set yet, so this also checks that a new reporter starts as a
        // batch run.
        reporter.subDisplayProgress(QStringLiteral("Opening"), &target, QLatin1String(c.kind),
                                    true);
        EXPECT_TRUE(target.calls.isEmpty()) << "batch run: " << c.kind;
        reporter.blnInteractive = true;
        reporter.subDisplayProgress(QStringLiteral("Opening"), &target, QLatin1String(c.kind),
                                    true);
        // The calls are joined without a separator, so a second call for the same line would
        // lengthen the string and fail too.
        EXPECT_EQ(target.calls.join(QString()), QLatin1String(c.call)) << c.kind;
        // With no target the call only has to return; there is nothing to compare afterwards.
        reporter.subDisplayProgress(QStringLiteral("Opening"), nullptr, QLatin1String(c.kind),
                                    true);
    }
}

TEST(Progress, VerboseRowsCarryTheTimeAndTheErrorFlag) {
    Machine machine;
    Reporter reporter(&machine);
    Rows rows;
    // The factory hands out the address of a local, so the test keeps ownership and the reporter
    // must not delete the sink.
    reporter.setVerboseSinkFactory([&rows]() -> VerboseSink* { return &rows; });
    reporter.subDisplayProgress(QStringLiteral("quiet"), nullptr, QStringLiteral("LABEL"), false);
    EXPECT_TRUE(rows.rows.isEmpty()) << "no verbose rows while the flag is off";

    reporter.blnVerbose = true;
    reporter.subDisplayProgress(QStringLiteral("first"), nullptr, QStringLiteral("LABEL"), false);
    // 61 seconds carry into the minutes: 14:07:09 becomes 14:08:10.
    machine.setNow(machine.now().addSecs(61));
    reporter.subDisplayProgress(QStringLiteral("second"), nullptr, QStringLiteral("ANY"), true);
    // The line sent while the flag was off must not turn up late, so just two rows are expected.
    EXPECT_EQ(rows.rows, (QStringList{QStringLiteral("14:07:09-05-03-24|first"),
                                      QStringLiteral("14:08:10-05-03-24|second|red")}));
}

TEST(ErrorLog, LinesAreAppendedToErrorLogTxtInTheCentralFolder) {
    TempDir dir;
    Machine machine;
    Reporter reporter(&machine);
    reporter.setCentralPath(dir.path());
    // Without an error the last two fields are still written, as '0' and 'Not an error'.
    reporter.subWriteErrorLog(QStringLiteral("OpenDBTable"), std::nullopt,
                              QStringLiteral("Checking for table NOTES in DESKTOP"));
    // The length 9 is needed: without it the conversion would stop at the NUL itself and the
    // reporter would get a plain "site".
    machine.name = QString::fromUtf8("site\0rest", 9);  // the name ends at a NUL character
    machine.setNow(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58)));
    reporter.subWriteErrorLog(QStringLiteral("clsRxViewSettings.Read"),
                              ErrorInfo{13, QStringLiteral("Type mismatch")},
                              QStringLiteral("Unknown Error"));
    // Both lines must be in the file, which shows that the second write appended. Each ends in CR
    // LF, and the day comes before the month.
    EXPECT_EQ(TempDir::read(dir.file(QStringLiteral("ErrorLog.txt"))),
              QByteArray("'05/03/24 14:07:09','drafting-07','OpenDBTable','Checking for table "
                         "NOTES in DESKTOP','0','Not an error'\r\n"
                         "'31/12/24 23:59:58','site','clsRxViewSettings.Read','Unknown Error',"
                         "'13','Type mismatch'\r\n"));
}

TEST(ErrorLog, NoLogForAnEmptyCentralPathOrTheDriveC) {
    TempDir dir;
    // A folder named "c:" in the working folder, where a log for "c:" would land.
    QDir(dir.path()).mkpath(QStringLiteral("c:"));
    const QString previous = QDir::currentPath();
    // A relative "c:" is looked up in the working folder, so a log written by mistake lands where
    // the checks below can see it.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    for (const char* central : {"", "   ", "c:", " C: ", "C:"}) {
        Machine machine;
        Reporter reporter(&machine);
        reporter.setCentralPath(QLatin1String(central));
        reporter.subWriteErrorLog(QStringLiteral("fnSaveProvider"), std::nullopt, QString());
        EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("c:/ErrorLog.txt")))) << central;
        EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("ErrorLog.txt")))) << central;
    }
    // One slash makes the difference: "c:/" is accepted and, seen from this working folder, leads
    // into the folder made above.
    Reporter reporter;
    reporter.setCentralPath(QStringLiteral("c:/"));  // a folder on the drive, not the drive
    reporter.subWriteErrorLog(QStringLiteral("fnSaveProvider"), std::nullopt, QString());
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("c:/ErrorLog.txt"))));
    // The working folder belongs to the whole process, so tests run after this one would otherwise
    // start in this test's folder.
    QDir::setCurrent(previous);
}
