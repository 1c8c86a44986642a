#include <gtest/gtest.h>

#include "startup/command_line.h"
#include "support/recording_messages.h"

using namespace vpub;
using vpub::test::RecordingMessages;

TEST(GetRunValue, BracketedValues) {
    const struct {
        const char* line;
        const char* key;
        const char* expected;
    } cases[] = {
        {"", "DATASET", ""},
        {"[DATASET=North][MATCH=1]", "DATASET", "North"},
        {"[DATASET=North][MATCH=1]", "MATCH", "1"},
        {"[dataset=North]", "DATASET", ""},                 // the key's letter case counts
        {"[DATASET=]", "DATASET", ""},                      // empty value
        {"[DATASET=North Site]", "DATASET", "North Site"},  // inner blank kept
        {"[DATASET= x ]", "DATASET", " x "},                // blanks kept
        {"[DATASET=A][DATASET=B]", "DATASET", "A"},         // first occurrence wins
        {"/SHOW [DATASET=North]", "DATASET", "North"},
    };
    for (const auto& c : cases) {
        RecordingMessages messages;
        EXPECT_EQ(fnGetRunValue(QString::fromLatin1(c.line), QString::fromLatin1(c.key), messages),
                  QString::fromLatin1(c.expected))
            << c.line;
        EXPECT_TRUE(messages.shown.isEmpty());
    }
}

TEST(GetRunValue, MissingClosingBracketIsReportedAndEmpty) {
    RecordingMessages messages;
    const QString line = QStringLiteral("[MATCH=1][DATASET=North");
    EXPECT_EQ(fnGetRunValue(line, QStringLiteral("DATASET"), messages), QString());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("Error Finding Runvalue ") + line +
                                                  QStringLiteral("\r\n")));
    EXPECT_EQ(messages.shown[0].buttons, MsgButtons::Ok);
    // The next extraction still runs.
    EXPECT_EQ(readRunValues(line, messages).match, QStringLiteral("1"));
}

TEST(RunValues, ModeAndMatchChoice) {
    const struct {
        const char* text;
        bool editor;
        bool matchAny;
    } cases[] = {
        {"", false, false},
        {"/SHOW", true, false},
        {"/show", true, false},
        {"/SHOW ", false, false},
        {"/SHOW [DATASET=North]", false, false},
        {"[SHOW=True]", true, false},
        {"[SHOW=true][DATASET=North]", true, false},
        {"[SHOW=yes]", false, false},
        {"[MATCH=1]", false, true},
        {"[MATCH=01]", false, false},
        {"[MATCH=true]", false, false},
    };
    for (const auto& c : cases) {
        RecordingMessages messages;
        const RunValues v = readRunValues(QString::fromLatin1(c.text), messages);
        EXPECT_EQ(v.editor, c.editor) << c.text;
        EXPECT_EQ(v.blnMatchAny, c.matchAny) << c.text;
    }
}

TEST(CommandLine, DashedOptionsAreTakenOutFirst) {
    const CommandLine cl =
        parseCommandLine({QStringLiteral("--verbose"), QStringLiteral("[DATASET=North"),
                          QStringLiteral("Site]"), QStringLiteral("--bogus")});
    EXPECT_TRUE(cl.verbose);
    EXPECT_FALSE(cl.help);
    EXPECT_EQ(cl.argumentText, QStringLiteral("[DATASET=North Site]"));
    EXPECT_EQ(cl.unknownOptions, QStringList{QStringLiteral("--bogus")});
    EXPECT_EQ(parseCommandLine({QStringLiteral("--verbose"), QStringLiteral("/SHOW")}).argumentText,
              QStringLiteral("/SHOW"));
}

// Options are known or a usage error; an argument that goes on inside an open bracketed value is
// text, whatever it begins with.
TEST(CommandLine, OptionsOutsideValuesAreKnownOrUsageErrors) {
    const struct {
        QStringList args;
        QString text;
        QStringList unknown;
        bool check;
        QString metrics;
        int jobs = -1;
    } cases[] = {
        {{QStringLiteral("-n")}, {}, {QStringLiteral("-n")}, false, {}},
        {{QStringLiteral("-V"), QStringLiteral("--dry-run")},
         {},
         {QStringLiteral("-V"), QStringLiteral("--dry-run")},
         false,
         {}},
        {{QStringLiteral("[DATASET=North"), QStringLiteral("-2]")},
         QStringLiteral("[DATASET=North -2]"),
         {},
         false,
         {}},
        {{QStringLiteral("[MATCH=1]"), QStringLiteral("-x")},
         QStringLiteral("[MATCH=1]"),
         {QStringLiteral("-x")},
         false,
         {}},
        {{QStringLiteral("--check")}, {}, {}, true, {}},
        {{QStringLiteral("--metrics"), QStringLiteral("/m/v.prom"), QStringLiteral("[MATCH=1]")},
         QStringLiteral("[MATCH=1]"),
         {},
         false,
         QStringLiteral("/m/v.prom")},
        {{QStringLiteral("--metrics=/m/v.prom")}, {}, {}, false, QStringLiteral("/m/v.prom")},
        {{QStringLiteral("--metrics")}, {}, {QStringLiteral("--metrics")}, false, {}},
        {{QStringLiteral("--metrics=")}, {}, {QStringLiteral("--metrics=")}, false, {}},
        {{QStringLiteral("--jobs"), QStringLiteral("3")}, {}, {}, false, {}, 3},
        {{QStringLiteral("--jobs=0")}, {}, {}, false, {}, 0},
        {{QStringLiteral("--jobs"), QStringLiteral("-1")},
         {},
         {QStringLiteral("--jobs"), QStringLiteral("-1")},
         false,
         {}},
        {{QStringLiteral("--jobs=two")}, {}, {QStringLiteral("--jobs=two")}, false, {}},
        {{QStringLiteral("--jobs")}, {}, {QStringLiteral("--jobs")}, false, {}},
    };
    for (const auto& c : cases) {
        const CommandLine cl = parseCommandLine(c.args);
        const std::string name = c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(cl.argumentText, c.text) << name;
        EXPECT_EQ(cl.unknownOptions, c.unknown) << name;
        EXPECT_EQ(cl.check, c.check) << name;
        EXPECT_EQ(cl.metricsFile, c.metrics) << name;
        EXPECT_EQ(cl.jobs, c.jobs) << name;
    }
}
