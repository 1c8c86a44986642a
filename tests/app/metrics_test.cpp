// The run summary for monitoring (--metrics FILE): Prometheus text that node_exporter's textfile
// collector reads, replaced whole at the end of each batch run.
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "app_fixture.h"

namespace vpub::test {
namespace {

// What one parse yields. Problems are collected in `errors` instead of ending the parse, so a
// failing test can print every bad line at once. A clean text leaves `errors` empty, and the
// figures are only worth reading then.
struct Exposition {
    QMap<QString, double> samples;  // "name{labels}" -> value
    QMap<QString, QString> types;   // family -> type
    QStringList errors;
};

// Reads the text exposition format strictly: HELP and TYPE lines, then samples of families
// whose TYPE came first, each "name{label="value",...} number", and a final line end.
Exposition parseExposition(const QString& text) {
    // Group 2 is the family and group 3 the rest of the line, which for TYPE is the kind.
    static const QRegularExpression comment(
        QStringLiteral(R"(^# (HELP|TYPE) ([a-zA-Z_:][a-zA-Z0-9_:]*) (.*)$)"));
    static const QRegularExpression sample(QStringLiteral(
        R"(^([a-zA-Z_:][a-zA-Z0-9_:]*)(\{([a-zA-Z_][a-zA-Z0-9_]*="(?:[^"\\\n]|\\.)*")(,[a-zA-Z_][a-zA-Z0-9_]*="(?:[^"\\\n]|\\.)*")*\})? (\S+)( -?\d+)?$)"));
    Exposition e;
    // This has to look at the whole text, since the split below drops empty parts and would hide a
    // missing line end.
    if (!text.endsWith(QLatin1Char('\n'))) e.errors << QStringLiteral("no final line end");
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (const auto c = comment.match(line); c.hasMatch()) {
            if (c.captured(1) == QLatin1String("TYPE")) {
                static const QStringList kinds{
                    QStringLiteral("counter"), QStringLiteral("gauge"), QStringLiteral("histogram"),
                    QStringLiteral("summary"), QStringLiteral("untyped")};
                if (!kinds.contains(c.captured(3))) e.errors << line;
                if (e.types.contains(c.captured(2)))
                    e.errors << QStringLiteral("TYPE twice: ") + line;
                e.types.insert(c.captured(2), c.captured(3));
            }
            // A HELP line needs no more than its form. A malformed one, such as "# TYPE 1a gauge",
            // does not get here: it falls through and is reported as a bad sample, because no name
            // starts with '#'.
            continue;
        }
        const auto s = sample.match(line);
        bool number = false;
        // Without a match group 5 is empty, so the conversion fails too and `number` stays false.
        const double value = s.captured(5).toDouble(&number);
        if (!s.hasMatch() || !number) {
            e.errors << QStringLiteral("not a sample: ") + line;
            continue;
        }
        // The lookup leaves the labels out, so one TYPE line covers all label sets of its family.
        if (!e.types.contains(s.captured(1)))
            e.errors << QStringLiteral("sample before its TYPE: ") + line;
        // The label block is part of the key as written, so the same labels in another order count
        // as another sample.
        const QString key = s.captured(1) + s.captured(2);
        if (e.samples.contains(key)) e.errors << QStringLiteral("sample twice: ") + line;
        e.samples.insert(key, value);
    }
    return e;
}

TEST(Metrics, ExpositionParserRejectsWhatTheCollectorRejects) {
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"# HELP a_b x\n# TYPE a_b gauge\na_b 1\n", true},
        {"# TYPE a gauge\na{outcome=\"x\\\"y\"} 2.5\n", true},
        {"a 1\n", false},                             // no TYPE
        {"# TYPE a gauge\na 1", false},               // no final line end
        {"# TYPE a gauge\na{outcome=x} 1\n", false},  // label value unquoted
        {"# TYPE a gauge\na one\n", false},
        {"# TYPE a gauge\n# TYPE a gauge\na 1\n", false},
        {"# TYPE 1a gauge\n1a 1\n", false},
    };
    // The last case gives two errors, one for each line, as a name may not start with a digit; a
    // case needs only one to count as rejected.
    for (const auto& c : cases)
        EXPECT_EQ(parseExposition(QString::fromLatin1(c.text)).errors.isEmpty(), c.ok) << c.text;
}

TEST(Metrics, ARunWritesItsSummaryAndReplacesTheFileWhole) {
    // One request for each outcome: a publication, a withdrawal and a file that cannot be
    // converted. The last one makes the run exit with 1.
    SiteFixture f;
    f.addDrawingRequest(QStringLiteral("AB-0001-01"));
    f.addDrawingRequest(QStringLiteral("AB-0002-01"), true);
    f.addFileRequest(QStringLiteral("AB-0003-01"), QStringLiteral(".TIF"), "not a drawing");
    const QString folder = f.dir.file(QStringLiteral("node-exporter"));
    QDir().mkpath(folder);
    const QString metrics = folder + QStringLiteral("/vpublisher.prom");
    // A link to the old file keeps what it held: a file written in place would change it too.
    const QByteArray old = "# TYPE old gauge\nold 1\n";
    f.dir.write(QStringLiteral("node-exporter/vpublisher.prom"), old);
    // The link lies outside `folder` because the listing below expects the metrics file to be
    // alone there.
    const QString keptLink = f.dir.file(QStringLiteral("old-link"));
    ASSERT_EQ(
        ::link(QFile::encodeName(metrics).constData(), QFile::encodeName(keptLink).constData()), 0);

    // Whole seconds, rounded down, taken on both sides of the run. A run from 10.0 to 10.9 gives
    // 10 twice, so the upper bounds below allow one second more.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const Outcome out = f.run({QStringLiteral("--metrics"), metrics});
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    ASSERT_EQ(out.exitCode, 1) << out.output.toStdString();

    EXPECT_EQ(TempDir::read(keptLink), old) << "the old file was replaced, not rewritten";
    // Hidden files are listed as well, or a leftover with a leading dot would go unnoticed.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("vpublisher.prom")})
        << "no temporary file is left beside it";
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(metrics).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u) << "the collector runs as another user";

    const Exposition e = parseExposition(QString::fromUtf8(TempDir::read(metrics)));
    ASSERT_TRUE(e.errors.isEmpty()) << e.errors.join(QLatin1Char('\n')).toStdString();
    const QMap<QString, double> expected{
        {QStringLiteral("vpublisher_run_requests{outcome=\"published\"}"), 1},
        {QStringLiteral("vpublisher_run_requests{outcome=\"withdrawn\"}"), 1},
        {QStringLiteral("vpublisher_run_requests{outcome=\"export_failed\"}"), 1},
        {QStringLiteral("vpublisher_run_requests{outcome=\"not_found\"}"), 0},
        {QStringLiteral("vpublisher_run_requests{outcome=\"failed_selection\"}"), 0},
        {QStringLiteral("vpublisher_run_documents_exported"), 1},
        {QStringLiteral("vpublisher_run_exit_status"), 1},
    };
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // A missing key reads as 0, which would pass for the outcomes expected to be 0, so
        // presence is checked first.
        ASSERT_TRUE(e.samples.contains(it.key())) << it.key().toStdString();
        EXPECT_EQ(e.samples.value(it.key()), it.value()) << it.key().toStdString();
    }
    const double ended = e.samples.value(QStringLiteral("vpublisher_run_end_time_seconds"));
    EXPECT_GE(ended, double(before));
    EXPECT_LE(ended, double(after + 1));
    const double duration = e.samples.value(QStringLiteral("vpublisher_run_duration_seconds"));
    EXPECT_GT(duration, 0.0);
    EXPECT_LE(duration, double(after - before + 1));

    // The next run replaces it with its own figures; a check leaves it alone.
    ASSERT_EQ(f.run({QStringLiteral("--check"), QStringLiteral("--metrics"), metrics}).exitCode, 0);
    // The check itself exits with 0, so a 1 here is still the figure of the first run.
    EXPECT_EQ(parseExposition(QString::fromUtf8(TempDir::read(metrics)))
                  .samples.value(QStringLiteral("vpublisher_run_exit_status")),
              1);
    ASSERT_EQ(f.run({QStringLiteral("--metrics=") + metrics}).exitCode, 1);  // AB-0003 again
    const Exposition next = parseExposition(QString::fromUtf8(TempDir::read(metrics)));
    EXPECT_EQ(next.samples.value(QStringLiteral("vpublisher_run_requests{outcome=\"published\"}")),
              0);
    // Only the failed request was left to try. Figures added up over both runs would give 2 here,
    // and 1 for the published ones.
    EXPECT_EQ(
        next.samples.value(QStringLiteral("vpublisher_run_requests{outcome=\"export_failed\"}")),
        1);
}

}  // namespace
}  // namespace vpub::test
