// vpublisher chooses the editor only by the run-mode rule, and the editor can draw itself
// without a display.
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

using vpub::test::TempDir;

namespace {

struct Outcome {
    int exitCode = -1;
    QString output;
};

// Runs vpublisher in its own workstation and temporary folder, so that its single-instance
// lock cannot meet another test's.
Outcome runPublisher(const TempDir& dir, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("RURUVUZ"), dir.path());
    env.insert(QStringLiteral("TMPDIR"), dir.path());
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(vpub::test::binDir() + QStringLiteral("/vpublisher"), arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitCode(), QString::fromLocal8Bit(process.readAll())};
}

}  // namespace

TEST(EditorMode, ShowOpensTheEditorWindowAndItsPictureIsSaved) {
    TempDir dir;
    const QString picture = dir.file(QStringLiteral("editor.png"));
    for (const char* mode : {"/SHOW", "/show", "[SHOW=true]"}) {
        QFile::remove(picture);
        const Outcome run = runPublisher(
            dir, {QStringLiteral("--screenshot=") + picture,
                  QStringLiteral("--screenshot-view=GENERALSETTINGS"), QString::fromLatin1(mode)});
        EXPECT_EQ(run.exitCode, 0) << mode << run.output.toStdString();
        const QImage image(picture);
        ASSERT_FALSE(image.isNull()) << mode;
        EXPECT_GE(image.width(), 900);
        EXPECT_GE(image.height(), 600);
    }
}

TEST(EditorMode, OtherArgumentTextsAreBatchRunsThatOpenNoWindow) {
    TempDir dir;
    const QString picture = dir.file(QStringLiteral("editor.png"));
    for (const char* text : {"/SHOW [MATCH=1]", "[SHOW=yes]", ""}) {
        QStringList arguments{QStringLiteral("--screenshot=") + picture};
        if (*text) arguments << QString::fromLatin1(text).split(QLatin1Char(' '));
        const Outcome run = runPublisher(dir, arguments);
        EXPECT_NE(run.exitCode, -1) << text;  // it ended by itself
        EXPECT_FALSE(QFile::exists(picture)) << text;
    }
}

TEST(EditorMode, HelpNamesThePictureOptions) {
    TempDir dir;
    const Outcome run = runPublisher(dir, {QStringLiteral("--help")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.output.contains(QStringLiteral("--screenshot=FILE")));
    EXPECT_TRUE(run.output.contains(QStringLiteral("/SHOW")));
}
