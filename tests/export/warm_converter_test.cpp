// The converter kept running for a run: jobs go to one process, and a job that hangs or crashes
// costs only itself, through the same fnRunConverter the dispatcher calls.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>

#include <gtest/gtest.h>

#include "config/records.h"
#include "export/converter.h"
#include "export/export_context.h"
#include "export/warm_converter.h"
#include "platform/stop_signal.h"
#include "support/temp_dir.h"
#include "test_tools.h"

using namespace vpub;
using vpub::test::TempDir;

namespace {

// Serves jobs as "zuzavizar --serve" does. Documents whose names say so hang (with a child of
// their own), crash or fail with a report; the others get a small PDF.
const QByteArray kServingConverter = R"(here=$(dirname "$0")
[ "$1" = --serve ] || exit 64
echo $$ >> "$here/starts"
echo "$OMP_THREAD_LIMIT" > "$here/threads"
echo 'zuzavizar serving'
while IFS= read -r job; do
  out=$(printf '%s' "$job" | sed -n 's/.*\[FILEOUT=\(.*\)\]\[IMAGEX=.*/\1/p')
  pid=$(printf '%s' "$job" | sed -n 's/.*\[PID=\([^]]*\)\]\[ROTATION=.*/\1/p')
  case "$job" in
    *HANG*) sleep 600 & echo $! > "$here/child.pid"; wait ;;
    *CRASH*) kill -SEGV $$ ;;
    *FAIL*) printf 'Conversion failed 05/03/24 14:07:09\r\nNo pages in %s\r\n' "$job" \
              > "$here/PxCvrtErr$pid.txt"; echo 'failed No pages' ;;
    *NOTE*) echo 'note Page 2 of a.tif is published without text: too large'
            printf '%%PDF-1.4\n%%%%EOF\n' > "$out"; echo ok ;;
    *) printf '%%PDF-1.4\n%%%%EOF\n' > "$out"; echo ok ;;
  esac
done)";

struct WarmRun {
    TempDir dir;
    ExportContext context;
    ExportCall call{context};
    PublisherSettings settings;
    std::unique_ptr<WarmConverter> warm;

    explicit WarmRun(const QByteArray& script) {
        context.tools.converterProgram =
            test::writeScript(dir, QStringLiteral("bin/zuzavizar"), script);
        warm = std::make_unique<WarmConverter>(context.tools.converterProgram);
        call.warmConverter = warm.get();
        settings.TIME_OUT = 2;
        QDir().mkpath(dir.file(QStringLiteral("store")));
    }
    ExportResult convert(const QString& name) {
        const QString input =
            dir.write(QStringLiteral("docs/") + name + QStringLiteral(".TIF"), "x");
        return fnRunConverter(call, input,
                              dir.file(QStringLiteral("store/") + name + QStringLiteral(".PDF")),
                              QStringLiteral("Auto"), settings, name, 0,
                              QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    }
    int starts() const {
        return int(TempDir::read(dir.file(QStringLiteral("bin/starts"))).count('\n'));
    }
};

}  // namespace

TEST(WarmConverter, JobsGoToOneProcessAndFailuresKeepTheirReason) {
    WarmRun r(kServingConverter);
    EXPECT_TRUE(r.convert(QStringLiteral("A1")).ok);
    const ExportResult failed = r.convert(QStringLiteral("FAIL2"));
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.reason.startsWith(QStringLiteral("No pages in")))
        << failed.reason.toStdString();
    EXPECT_TRUE(r.convert(QStringLiteral("A3")).ok);
    EXPECT_TRUE(QFileInfo::exists(r.dir.file(QStringLiteral("store/A3.PDF"))));
    EXPECT_FALSE(QFileInfo::exists(r.dir.file(QStringLiteral("store/FAIL2.PDF"))));
    EXPECT_EQ(r.starts(), 1);
    EXPECT_EQ(r.warm->starts(), 1);
}

// A job that hangs is killed with everything it started, one that crashes fails alone, and
// the job after each gets a new converter.
// A job's notes (a page published without its text layer) come before its answer and go with
// that job alone.
TEST(WarmConverter, NotesComeWithTheirJob) {
    WarmRun r(kServingConverter);
    const ExportResult noted = r.convert(QStringLiteral("NOTE1"));
    EXPECT_TRUE(noted.ok) << noted.reason.toStdString();
    EXPECT_EQ(noted.notes,
              QStringList{QStringLiteral("Page 2 of a.tif is published without text: too large")});
    const ExportResult plain = r.convert(QStringLiteral("A2"));
    EXPECT_TRUE(plain.ok);
    EXPECT_TRUE(plain.notes.isEmpty());
    EXPECT_EQ(r.starts(), 1);
    EXPECT_EQ(TempDir::read(r.dir.file(QStringLiteral("bin/threads"))), "1\n")
        << "the kept converter reads with one thread";
}

TEST(WarmConverter, HangOrCrashCostsOnlyTheJobInHand) {
    struct Case {
        const char* name;
        const char* reason;
    };
    for (const Case& c :
         {Case{"HANG1", "Timed Out"}, Case{"CRASH1", "The converter ended abnormally"}}) {
        SCOPED_TRACE(c.name);
        WarmRun r(kServingConverter);
        EXPECT_TRUE(r.convert(QStringLiteral("A0")).ok);
        const ExportResult bad = r.convert(QLatin1String(c.name));
        EXPECT_FALSE(bad.ok);
        EXPECT_EQ(bad.reason, QLatin1String(c.reason));
        if (QByteArray(c.name).startsWith("HANG")) {
            EXPECT_FALSE(test::processRunning(r.dir.file(QStringLiteral("bin/child.pid"))))
                << "the hanging job's child was killed with its converter";
        }
        EXPECT_TRUE(r.convert(QStringLiteral("A2")).ok);
        EXPECT_TRUE(QFileInfo::exists(r.dir.file(QStringLiteral("store/A2.PDF"))));
        EXPECT_EQ(r.starts(), 2);
    }
}

// A converter that does not serve jobs (it ends at once on "--serve") still converts: each
// job is started as a program of its own, as before.
TEST(WarmConverter, ConverterThatDoesNotServeGetsOneCallPerJob) {
    WarmRun r(R"(here=$(dirname "$0")
[ "$1" = --serve ] && { echo serve >> "$here/calls"; exit 2; }
echo job >> "$here/calls"
out=$(printf '%s' "$*" | sed -n 's/.*\[FILEOUT=\(.*\)\]\[IMAGEX=.*/\1/p')
printf '%%PDF-1.4\n%%%%EOF\n' > "$out")");
    EXPECT_TRUE(r.convert(QStringLiteral("A1")).ok);
    EXPECT_TRUE(r.convert(QStringLiteral("A2")).ok);
    EXPECT_EQ(TempDir::read(r.dir.file(QStringLiteral("bin/calls"))), "serve\njob\njob\n");
}

// Asked to stop while a job runs: the converter is ended, the job fails as "Stopped" with
// nothing in the store, and a later job gets a new converter.
TEST(WarmConverter, StopSignalEndsTheConverter) {
    WarmRun r(kServingConverter);
    r.settings.TIME_OUT = 0;
    EXPECT_TRUE(r.convert(QStringLiteral("A0")).ok);
    setStopSignal(SIGTERM);
    const ExportResult stopped = r.convert(QStringLiteral("HANG1"));
    setStopSignal(0);
    EXPECT_FALSE(stopped.ok);
    EXPECT_EQ(stopped.reason, QStringLiteral("Stopped"));
    EXPECT_FALSE(QFileInfo::exists(r.dir.file(QStringLiteral("store/HANG1.PDF"))));
    EXPECT_TRUE(r.convert(QStringLiteral("A2")).ok);
}

// One job is one line to a kept converter: a file name with a line break would make two jobs
// (and two answers) of one there, so such a job gets a converter of its own.
TEST(WarmConverter, NameWithALineBreakNeverReachesTheKeptConverter) {
    WarmRun r(R"(here=$(dirname "$0")
if [ "$1" = --serve ]; then
  echo 'zuzavizar serving'
  while IFS= read -r job; do
    printf '%s\n' "$job" >> "$here/served"
    out=$(printf '%s' "$job" | sed -n 's/.*\[FILEOUT=\(.*\)\]\[IMAGEX=.*/\1/p')
    printf '%%PDF-1.4\n%%%%EOF\n' > "$out"; echo ok
  done
  exit 0
fi
echo single >> "$here/single")");
    EXPECT_TRUE(r.convert(QStringLiteral("A1")).ok);
    r.convert(QStringLiteral("B2\n[PID=X"));
    EXPECT_TRUE(r.convert(QStringLiteral("A3")).ok);
    EXPECT_EQ(TempDir::read(r.dir.file(QStringLiteral("bin/single"))), "single\n");
    const QByteArray served = TempDir::read(r.dir.file(QStringLiteral("bin/served")));
    EXPECT_EQ(served.count('\n'), 2) << served.toStdString();
    EXPECT_FALSE(served.contains("B2")) << served.toStdString();
}
