// Text that would mean something to SQL, a shell or a path, in every value of a batch run that
// reaches a query, a command line or a file name, and the database password: the values are
// stored as written or refused, and the password shows up nowhere a person or another user
// could read it.
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include "app_fixture.h"
#include "support/sample_files.h"

using vpub::test::Outcome;
using vpub::test::SiteFixture;
using vpub::test::TempDir;

namespace {

// Records every argument it gets, its own command line, its parent's (the publisher's) and its
// environment, each entry on a line of its own, then runs the real program; a converter kept
// running also has the jobs it reads recorded.
QByteArray recordingWrapper(const QString& log, const QString& real) {
    return "#!/bin/sh\n"
           "{ echo '== args'; for a in \"$@\"; do printf '%s\\n' \"$a\"; done\n"
           "  echo '== cmdline'; tr '\\0' '\\n' < /proc/$$/cmdline\n"
           "  echo '== parent'; tr '\\0' '\\n' < /proc/$PPID/cmdline\n"
           "  echo '== environ'; tr '\\0' '\\n' < /proc/$$/environ; } >> '" +
           log.toUtf8() +
           "'\n"
           "if [ \"$1\" = --serve ]; then tee -a '" +
           log.toUtf8() + "' | '" + real.toUtf8() +
           "' \"$@\"; exit; fi\n"
           "exec '" +
           real.toUtf8() + "' \"$@\"\n";
}

// Every file below `folder`, as paths relative to it.
QStringList filesBelow(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

const QStringList kHostile = {
    QStringLiteral("O'Brien"),
    QStringLiteral("x'; DROP TABLE PUBLISHED;--"),
    QStringLiteral("a\"b;c"),
    QStringLiteral("$(touch PWNED)"),
    QStringLiteral("`touch PWNED`|x"),
    QStringLiteral("../../../tmp/EVIL"),
    QStringLiteral("][FILEOUT=/tmp/EVIL.PDF]"),
};

}  // namespace

// Document numbers, sheet numbers, BOIDs and file names full of quotes, semicolons, "../",
// "|" and "$(...)": each document is published (or fails) under exactly its own name, the
// values land in the publish table as written, no command runs and no file appears outside
// the store.
TEST(HostileInput, ValuesReachQueriesCommandLinesAndPathsOnlyAsData) {
    SiteFixture f;
    const QString argvLog = f.dir.file(QStringLiteral("converter-argv.txt"));
    f.useOwnConverter(
        recordingWrapper(argvLog, vpub::test::binDir() + QStringLiteral("/zuzavizar")));
    QDir().mkpath(f.dir.file(QStringLiteral("drawings")));
    for (int i = 0; i < kHostile.size(); ++i) {
        const QString& text = kHostile[i];
        const QString dwgno = QStringLiteral("HX-%1 ").arg(i) + text + QStringLiteral("-A");
        const QString sheet = text.left(10);  // the size of the sheet columns
        // The file name carries the text too, but no "/" (that would be a folder).
        QString name = QStringLiteral("HX-%1 ").arg(i) + text;
        name.replace(QLatin1Char('/'), QLatin1Char('_'));
        f.addDrawingRequest(name);  // a document and a request named like the file
        f.execute(QStringLiteral(
                      "UPDATE [NEWMAIN] SET [Dwgno] = ?, [Sheetno] = ?, [Revdescription] = 'A' "
                      "WHERE [Dwgno] = ?"),
                  {dwgno, sheet, name});
        f.execute(
            QStringLiteral("UPDATE [PublishRequest] SET [DWGNO] = ?, [SHEETNO] = ?, [BOID] = ? "
                           "WHERE [DWGNO] = ?"),
            {dwgno, sheet, text, name});
    }
    const QStringList before = filesBelow(f.dir.path());
    const Outcome run = f.run({QStringLiteral("--verbose")});
    const std::string out = run.output.toStdString();

    // The file name holding "][FILEOUT=" is refused before the converter runs; the others pass.
    EXPECT_EQ(run.exitCode, 1) << out;
    EXPECT_TRUE(run.output.contains(QStringLiteral("Name cannot be passed to the converter")))
        << out;
    const QStringList rows = f.query(
        QStringLiteral("SELECT [DOCNO], [SHEETNO], [BOID] FROM [PUBLISHED] ORDER BY [DOCNO]"));
    QStringList expected;
    for (int i = 0; i < kHostile.size() - 1; ++i)
        expected << QStringLiteral("HX-%1 ").arg(i) + kHostile[i] + QLatin1Char('|') +
                        kHostile[i].left(10) + QLatin1Char('|') + kHostile[i];
    expected.sort();
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(f.requestsLeft().size(), 1);
    EXPECT_EQ(f.query(QStringLiteral("SELECT COUNT(*) FROM [NEWMAIN]")),
              QStringList{QString::number(kHostile.size())});

    // Nothing ran and nothing was written outside the store (and the program's own files).
    EXPECT_FALSE(QFileInfo::exists(f.dir.file(QStringLiteral("PWNED"))));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/EVIL.PDF")));
    QStringList added = filesBelow(f.dir.path());
    for (const QString& old : before) added.removeOne(old);
    for (const QString& file : added)
        EXPECT_TRUE(file.startsWith(QLatin1String("site/")) ||
                    file == QLatin1String("converter-argv.txt"))
            << file.toStdString();
    // Each converter got one argument, with the names as written.
    const QString argv = QString::fromUtf8(TempDir::read(argvLog));
    EXPECT_TRUE(argv.contains(QStringLiteral("HX-3 $(touch PWNED).TIF]"))) << argv.toStdString();
}

namespace {

const QString kSecret = QStringLiteral("Pw-7f3!kq9Zr");

// What a run leaves that a person or another user can read.
QString everythingReadable(const SiteFixture& f, const Outcome& run) {
    QString all = run.output;
    all += QString::fromUtf8(
        TempDir::read(f.site.workstation.CentralPath + QStringLiteral("/ErrorLog.txt")));
    all += f.query(QStringLiteral("SELECT [SERROR] FROM [LOGERRORS]")).join(QLatin1Char('\n'));
    all +=
        f.query(QStringLiteral("SELECT [COMMENT] FROM [PublishRequest]")).join(QLatin1Char('\n'));
    return all;
}

}  // namespace

// The password in the environment of a whole run with a drawing, a Word document (office suite
// and distiller) and a failure: it reaches no output, log, error row, comment, and no child's
// command line or environment.
TEST(HostileInput, DatabasePasswordIsNeverShownLoggedOrPassedOn) {
    SiteFixture f;
    const QString argvLog = f.dir.file(QStringLiteral("children.txt"));
    f.useOwnConverter(
        recordingWrapper(argvLog, vpub::test::binDir() + QStringLiteral("/zuzavizar")));
    const QString tools = f.dir.file(QStringLiteral("tools"));
    QDir().mkpath(tools);
    for (const char* program : {"gs", "soffice"}) {
        const QString path = f.dir.write(
            QStringLiteral("tools/") + QLatin1String(program),
            recordingWrapper(argvLog, QStringLiteral("/usr/bin/") + QLatin1String(program)));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    f.environment.insert(QStringLiteral("PATH"),
                         tools + QStringLiteral(":") + qEnvironmentVariable("PATH"));
    f.environment.insert(QStringLiteral("PLEXORA_DB_PASSWORD"), kSecret);
    // Job options, so that Ghostscript is started for the Office document too.
    f.dir.write(QStringLiteral("site/central/INIFILES/Site.joboptions"),
                "<< /CompatibilityLevel 1.5 >> setdistillerparams\n");
    f.setSetting(QStringLiteral("DISTILLER_FILE"), QStringLiteral("Site"));
    f.addDrawingRequest(QStringLiteral("PW-0001-01"));
    f.addFileRequest(QStringLiteral("PW-0002-01"), QStringLiteral(".RTF"),
                     vpub::test::rtfDocument(1));
    f.addDrawingRequest(QStringLiteral("PW-0003-01"));
    QFile::remove(f.dir.file(QStringLiteral("drawings/PW-0003-01.TIF")));  // fails

    const Outcome run = f.run({QStringLiteral("--verbose")});
    EXPECT_EQ(run.exitCode, 1) << run.output.toStdString();
    EXPECT_EQ(f.query(QStringLiteral("SELECT COUNT(*) FROM [PUBLISHED]")),
              QStringList{QStringLiteral("2")});
    const QString children = QString::fromUtf8(TempDir::read(argvLog));
    for (const char* program : {"program/zuzavizar", "tools/gs", "tools/soffice"})
        EXPECT_TRUE(children.contains(QLatin1String(program)))
            << program << " ran and was recorded";
    EXPECT_FALSE(children.contains(kSecret)) << children.toStdString();
    EXPECT_FALSE(everythingReadable(f, run).contains(kSecret));
}

// A server data set that cannot be reached: the failure names the server but never the
// password that the connection string was given.
TEST(HostileInput, PasswordStaysOutOfConnectionFailures) {
    SiteFixture f;
    const auto& ws = f.site.workstation;
    f.dir.write(QStringLiteral("site/VADIVUD.CFG"),
                (ws.LocalPath + QStringLiteral("\r\n") + ws.CentralPath + QStringLiteral("\r\n") +
                 ws.DataPath + QStringLiteral("\r\n\r\n\r\nD:\r\nADO-SQL\r\n"))
                    .toUtf8());
    f.dir.write(
        QStringLiteral("site/local/Provider.Cfg"),
        "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=plexora;UID=publisher\r\n");
    f.environment.insert(QStringLiteral("PLEXORA_DB_PASSWORD"), kSecret);
    const Outcome run = f.run({QStringLiteral("--verbose")});
    EXPECT_EQ(run.exitCode, 2) << run.output.toStdString();
    EXPECT_FALSE(run.output.trimmed().isEmpty()) << "the failure is reported";
    EXPECT_FALSE(run.output.contains(kSecret)) << run.output.toStdString();
    EXPECT_FALSE(QString::fromUtf8(TempDir::read(ws.CentralPath + QStringLiteral("/ErrorLog.txt")))
                     .contains(kSecret));
}
