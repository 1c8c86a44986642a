// Replays the inputs kept for the fuzz targets through the same entry functions that the fuzzers
// call: the seeds (fuzz/corpus/<target>) and every input that once made a target fail
// (fuzz/regressions/<target>). An input that crashes again fails the whole test program.
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "fuzz_entries.h"

namespace vpub::fuzz {

// Names a target in the test's listing.
void PrintTo(const Target& target, std::ostream* out) {
    *out << target.name;
}

}  // namespace vpub::fuzz

namespace {

QStringList inputsOf(const QString& kind, const char* target) {
    QDir dir(QStringLiteral(VPUB_FUZZ_INPUTS "/") + kind + QLatin1Char('/') +
             QLatin1String(target));
    QStringList paths;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

class Replay : public ::testing::TestWithParam<vpub::fuzz::Target> {};

TEST_P(Replay, KeptInputsRunThrough) {
    const vpub::fuzz::Target target = GetParam();
    const QStringList seeds = inputsOf(QStringLiteral("corpus"), target.name);
    EXPECT_FALSE(seeds.isEmpty()) << "every target has seed inputs";
    for (const QString& path : seeds + inputsOf(QStringLiteral("regressions"), target.name)) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray bytes = file.readAll();
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(target.entry(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                               static_cast<std::size_t>(bytes.size())),
                  0);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, Replay, ::testing::ValuesIn(vpub::fuzz::targets()),
                         [](const auto& info) { return std::string(info.param.name); });

// Inputs kept under a name that no target has would never be replayed.
TEST(Replay, EveryFolderOfInputsIsATarget) {
    QStringList names;
    for (const vpub::fuzz::Target& target : vpub::fuzz::targets())
        names << QLatin1String(target.name);
    for (const char* kind : {"corpus", "regressions"}) {
        const QDir dir(QStringLiteral(VPUB_FUZZ_INPUTS "/") + QLatin1String(kind));
        for (const QString& folder : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            EXPECT_TRUE(names.contains(folder)) << kind << "/" << folder.toStdString();
    }
}

}  // namespace
