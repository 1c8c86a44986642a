// vpublisher chooses the editor only by the run-mode rule, and the editor can draw itself
// without a display.
#include <QImage>
#include <QLockFile>
#include <QProcess>

#include <gtest/gtest.h>

#include "app_fixture.h"

using vpub::test::Outcome;
using vpub::test::SiteFixture;

// Covers the switch in both cases and the bracketed form. Saving the picture also lets each run
// end by itself.
TEST(EditorMode, ShowOpensTheEditorWindowAndItsPictureIsSaved) {
    SiteFixture f;
    const QString picture = f.dir.file(QStringLiteral("editor.png"));
    for (const char* mode : {"/SHOW", "/show", "[SHOW=true]"}) {
        // Without this, a picture left by the previous mode could hide a failure of the next.
        QFile::remove(picture);
        const Outcome run =
            f.run({QStringLiteral("--screenshot=") + picture,
                   QStringLiteral("--screenshot-view=GENERALSETTINGS"), QString::fromLatin1(mode)});
        EXPECT_EQ(run.exitCode, 0) << mode << run.output.toStdString();
        const QImage image(picture);
        // Stops the test here, since the size of an unreadable picture says nothing.
        ASSERT_FALSE(image.isNull()) << mode;
        EXPECT_GE(image.width(), 900);
        EXPECT_GE(image.height(), 600);
    }
}

// The picture option is given each time, so a missing file shows that no editor was drawn.
TEST(EditorMode, OtherArgumentTextsAreBatchRunsThatOpenNoWindow) {
    SiteFixture f;
    const QString picture = f.dir.file(QStringLiteral("editor.png"));
    for (const char* text : {"/SHOW [MATCH=1]", "[SHOW=yes]", ""}) {
        QStringList arguments{QStringLiteral("--screenshot=") + picture};
        // The first text becomes two arguments, "/SHOW" and "[MATCH=1]", and the empty one adds
        // none.
        if (*text) arguments << QString::fromLatin1(text).split(QLatin1Char(' '));
        const Outcome run = f.run(arguments);
        EXPECT_NE(run.exitCode, -1) << text;  // it ended by itself
        EXPECT_FALSE(QFile::exists(picture)) << text;
    }
}

TEST(EditorMode, HelpNamesThePictureOptions) {
    SiteFixture f;
    const Outcome run = f.run({QStringLiteral("--help")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.output.contains(QStringLiteral("--screenshot=FILE")));
    EXPECT_TRUE(run.output.contains(QStringLiteral("/SHOW")));
}

TEST(EditorMode, ShowWithoutADisplaySaysSoBeforeTakingTheLock) {
    SiteFixture f;
    // The fixture's own offscreen setting and any display of the test machine would otherwise let
    // the editor start.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        f.environment.insert(QLatin1String(name), QString());
    // Another publisher holds the workstation's lock: the display is still what is reported.
    QLockFile held(f.dir.file(QStringLiteral("vpublisher.lock")));
    // The runs use this folder as TMPDIR, so they meet this lock. It is held until the test ends.
    ASSERT_TRUE(held.tryLock(0));
    for (const char* platform : {"", "xcb"}) {
        f.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QLatin1String(platform));
        const Outcome run = f.run({QStringLiteral("/SHOW")});
        // A run stopped by the lock would end with 75, so 2 shows that the display was checked
        // first.
        EXPECT_EQ(run.exitCode, 2) << platform << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QStringLiteral("needs a display")))
            << platform << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QStringLiteral("QT_QPA_PLATFORM=offscreen")));
    }
}
