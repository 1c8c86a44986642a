// Publish runs while the tools and the file store fail them: the office suite or the distiller
// missing or failing, the store on a full disk or mounted read-only. The documents that cannot
// be exported stay requested, the others are published, and nothing partial reaches the store.
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include "run_fixture.h"
#include "support/sample_files.h"

using namespace vpub;
using vpub::test::DocumentSpec;
using vpub::test::RunFixture;

namespace {

DocumentSpec document(const QString& dwgno, const QString& ext = QStringLiteral(".TIF")) {
    DocumentSpec d;
    d.dwgno = dwgno;
    d.ext = ext;
    d.makeFile = ext == QLatin1String(".TIF");
    return d;
}

QString script(const vpub::test::TempDir& dir, const QString& name, const QByteArray& body) {
    const QString path = dir.write(QStringLiteral("tools/") + name, "#!/bin/sh\n" + body);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

bool anyLineContains(const QStringList& lines, const QString& text) {
    for (const QString& line : lines)
        if (line.contains(text)) return true;
    return false;
}

// The progress lines as a batch run gives them (the editor shows "Export Failed" instead of
// the reason).
struct BatchLines : VerboseSink {
    QStringList lines;
    void insertTopRow(const QString&, const QString& message, bool) override { lines << message; }
};

void asBatchRun(RunFixture& f, BatchLines& sink) {
    f.reporter.blnInteractive = false;
    f.reporter.blnVerbose = true;
    f.reporter.setVerboseSinkFactory([&sink]() -> VerboseSink* { return &sink; });
}

// A copy of the converter in the test's folder, so that the error reports of the conversions
// that fail land there rather than beside the built program.
void usePrivateConverter(RunFixture& f) {
    const QString copy = f.dir.file(QStringLiteral("converter/zuzavizar"));
    QDir().mkpath(f.dir.file(QStringLiteral("converter")));
    QFile::copy(f.exportContext.tools.converterProgram, copy);
    QFile::copy(QFileInfo(f.exportContext.tools.converterProgram)
                    .dir()
                    .filePath(QStringLiteral("zuzavizar-pdf.so")),
                f.dir.file(QStringLiteral("converter/zuzavizar-pdf.so")));
    f.exportContext.tools.converterProgram = copy;
}

QStringList requestsLeft(RunFixture& f) {
    return f.rows(f.main(),
                  QStringLiteral("SELECT [DWGNO], [FAILED], [COMMENT] FROM [PublishRequest] "
                                 "ORDER BY [DWGNO]"));
}

}  // namespace

// A Word document needs the office suite and, with job options, the distiller; a drawing needs
// neither. When one of them is missing or fails, only the Word document fails, with the reason
// in the progress.
TEST(RunFaults, OfficeSuiteOrDistillerMissingOrFailing) {
    struct Case {
        const char* name;
        const char* office;       // script body, "" for the real one, "-" for a missing one
        const char* ghostscript;  // likewise
        const char* reason;
    };
    const QList<Case> cases = {
        {"office suite missing", "-", "", "Unable to start the office suite"},
        {"office suite prints nothing",
         "echo 'Error: source file could not be loaded' >&2\nexit 0\n", "",
         "did not report its version"},
        {"distiller missing", "", "-", "was not found"},
        {"distiller fails", "", "echo 'Error: /ioerror in --showpage--'\nexit 1\n",
         "PDF Export failed"},
    };
    for (const Case& c : cases) {
        RunFixture f;
        BatchLines batch;
        asBatchRun(f, batch);
        auto tool = [&f](const char* body, const QString& name, QString& program) {
            if (QByteArray(body) == "-")
                program = f.dir.file(QStringLiteral("tools/no-such-") + name);
            else if (*body)
                program = script(f.dir, name, body);
        };
        tool(c.office, QStringLiteral("soffice"), f.exportContext.tools.officeProgram);
        tool(c.ghostscript, QStringLiteral("gs"), f.exportContext.tools.ghostscriptProgram);
        f.config.settings.DISTILLER_FILE =
            f.dir.write(QStringLiteral("Site.joboptions"),
                        "<< /CompatibilityLevel 1.5 >> setdistillerparams\n");
        f.addDocument(document(QStringLiteral("DS-0001-01"), QStringLiteral(".RTF")));
        f.dir.write(QStringLiteral("files/DS-0001-01.RTF"), vpub::test::rtfDocument(1));
        f.addDocument(document(QStringLiteral("AB-0001-01")));
        f.addRequest(QStringLiteral("DS-0001-01"), QStringLiteral("1"));
        f.addRequest(QStringLiteral("AB-0001-01"), QStringLiteral("1"));

        const RunCounts counts = f.run();
        EXPECT_EQ(counts.successes, 1) << c.name;
        EXPECT_EQ(counts.failures, 1) << c.name;
        EXPECT_EQ(requestsLeft(f),
                  QStringList{QStringLiteral(
                      "DWGNO=DS-0001-01|FAILED=-1|COMMENT=DS-0001-01_1 export failed")})
            << c.name;
        EXPECT_TRUE(anyLineContains(batch.lines, QLatin1String(c.reason)))
            << c.name << ":\n"
            << batch.lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(filesIn(f.config.settings.FILE_STORE_PATH),
                  QStringList{QStringLiteral("AB-0001-01.PDF")})
            << c.name;
    }
}

namespace {

// A tmpfs of 64 KiB mounted over a folder for the test's lifetime.
class SmallDisk {
public:
    explicit SmallDisk(const QString& folder) : folder_(folder) {
        QDir().mkpath(folder);
        QProcess mount;
        mount.start(QStringLiteral("mount"),
                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                     QStringLiteral("size=64k"), QStringLiteral("tmpfs"), folder});
        mount.waitForFinished();
        mounted_ = mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0;
        why_ = QString::fromLocal8Bit(mount.readAllStandardError()).trimmed();
    }
    ~SmallDisk() {
        if (mounted_) QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), folder_});
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    // Mounting needs privileges that a developer's own account lacks; as root it must work.
    bool notPermitted() const { return !mounted_ && ::geteuid() != 0; }
    QString why() const { return why_; }
    bool remount(const char* mode) {
        return QProcess::execute(
                   QStringLiteral("mount"),
                   {QStringLiteral("-o"), QLatin1String("remount,size=64k,") + QLatin1String(mode),
                    folder_}) == 0;
    }
    // Fills the disk to the last byte.
    void fill() {
        QFile filler(folder_ + QStringLiteral("/filler"));
        filler.open(QIODevice::WriteOnly);
        const QByteArray block(1024, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }

private:
    QString folder_;
    bool mounted_ = false;
    QString why_;
};

}  // namespace

// The store runs out of space: every export fails cleanly, the requests stay, and once space
// is freed the next run publishes them.
TEST(RunFaults, FileStoreOnAFullDisk) {
    RunFixture f;
    BatchLines batch;
    asBatchRun(f, batch);
    usePrivateConverter(f);
    SmallDisk disk(f.dir.file(QStringLiteral("full-store")));
    if (disk.notPermitted())
        GTEST_SKIP() << "mounting a tmpfs is not permitted: " << disk.why().toStdString();
    ASSERT_TRUE(disk.mounted()) << disk.why().toStdString();
    f.config.settings.FILE_STORE_PATH = f.dir.file(QStringLiteral("full-store"));
    disk.fill();
    for (const char* n : {"FD-0001-01", "FD-0002-01"}) {
        f.addDocument(document(QString::fromLatin1(n)));
        f.addRequest(QString::fromLatin1(n), QStringLiteral("1"));
    }
    const RunCounts full = f.run();
    EXPECT_EQ(full.failures, 2);
    EXPECT_EQ(full.successes, 0);
    EXPECT_EQ(requestsLeft(f).size(), 2);
    EXPECT_TRUE(anyLineContains(batch.lines, QStringLiteral("No space left on device")))
        << batch.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(filesIn(f.config.settings.FILE_STORE_PATH), QStringList{QStringLiteral("filler")})
        << "nothing partial is left on the full disk";

    QFile::remove(f.config.settings.FILE_STORE_PATH + QStringLiteral("/filler"));
    const RunCounts freed = f.run();
    EXPECT_EQ(freed.successes, 2);
    EXPECT_TRUE(requestsLeft(f).isEmpty());
    EXPECT_EQ(filesIn(f.config.settings.FILE_STORE_PATH),
              (QStringList{QStringLiteral("FD-0001-01.PDF"), QStringLiteral("FD-0002-01.PDF")}));
}

// The store is mounted read-only: the exports fail, the requests stay, and once it can be
// written again the next run publishes them.
TEST(RunFaults, FileStoreReadOnly) {
    RunFixture f;
    BatchLines batch;
    asBatchRun(f, batch);
    usePrivateConverter(f);
    SmallDisk disk(f.dir.file(QStringLiteral("ro-store")));
    if (disk.notPermitted())
        GTEST_SKIP() << "mounting a tmpfs is not permitted: " << disk.why().toStdString();
    ASSERT_TRUE(disk.mounted()) << disk.why().toStdString();
    ASSERT_TRUE(disk.remount("ro"));
    f.config.settings.FILE_STORE_PATH = f.dir.file(QStringLiteral("ro-store"));
    f.addDocument(document(QStringLiteral("RO-0001-01")));
    f.addRequest(QStringLiteral("RO-0001-01"), QStringLiteral("1"));
    const RunCounts readOnly = f.run();
    EXPECT_EQ(readOnly.failures, 1);
    EXPECT_EQ(requestsLeft(f),
              QStringList{
                  QStringLiteral("DWGNO=RO-0001-01|FAILED=-1|COMMENT=RO-0001-01_1 export failed")});
    EXPECT_TRUE(anyLineContains(batch.lines, QStringLiteral("Read-only file system")))
        << batch.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(filesIn(f.config.settings.FILE_STORE_PATH).isEmpty());

    ASSERT_TRUE(disk.remount("rw"));
    EXPECT_EQ(f.run().successes, 1);
    EXPECT_TRUE(requestsLeft(f).isEmpty());
}
