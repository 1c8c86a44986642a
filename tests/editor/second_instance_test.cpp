// An editor started while another publisher holds the workstation.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include "environment/workstation_files.h"
#include "platform/instance_lock.h"
#include "platform/private_folder.h"
#include "qstring_print.h"
#include "startup/app_state.h"
#include "startup/command_line.h"
#include "startup/main_sequence.h"
#include "support/recording_messages.h"
#include "support/temp_dir.h"

using namespace vpub;
using namespace vpub::test;

// Starts the program's main sequence while the workstation lock is already taken and checks how it
// gives up. The test takes the lock itself, then runs Main once for each set of arguments. Each
// run must return kExitLocked without opening the editor; only those that ask for the editor show
// a message.
TEST(SecondInstance, TheEditorSaysWhoHoldsTheWorkstationAndABatchRunOnlyPrints) {
    TempDir dir;
    const QMap<QString, QString> vars{{QStringLiteral("TMPDIR"), dir.path()},
                                      {QStringLiteral("RURUVUZ"), dir.path()}};
    const FixedSystemEnv system(vars);
    const PrivateFolder folder = fnPrivateTempFolder(dir.path());
    ASSERT_TRUE(folder.ok()) << qPrintable(folder.problem);
    // The lock file and configuration path come from the same variables that each AppState gets
    // below, so Main runs into this very lock. It has to stay in scope until the loop is done.
    SingleInstanceLock held(fnLockFolder(system, folder.path), workstationConfigPath(system));
    ASSERT_TRUE(held.tryLock());

    const struct {
        const char* argument;
        bool editor;
    } cases[] = {{"/SHOW", true}, {"[SHOW=true]", true}, {"", false}};
    for (const auto& c : cases) {
        auto messages = std::make_unique<RecordingMessages>();
        // The reference is taken before the pointer is moved into the state, which owns the
        // recorder from then on; it is valid as long as the state lives.
        RecordingMessages& shown = *messages;
        AppState state(std::move(messages), std::make_unique<FixedSystemEnv>(vars));
        const QStringList arguments =
            *c.argument ? QStringList{QString::fromLatin1(c.argument)} : QStringList{};
        bool opened = false;
        // The callback stands in for opening the editor and only notes that it was called.
        const int status = Main(state, parseCommandLine(arguments), [&](AppState&) {
            opened = true;
            return true;
        });
        EXPECT_EQ(status, kExitLocked) << c.argument;
        EXPECT_FALSE(opened);
        if (!c.editor) {
            EXPECT_TRUE(shown.shown.isEmpty()) << "a batch run says it on standard error only";
            continue;
        }
        ASSERT_EQ(shown.shown.size(), 1) << c.argument;
        const QString text = shown.shown[0].text;
        EXPECT_TRUE(text.contains(QStringLiteral("is in use by another publisher")));
        // The holder is this test process, so its own process id is the one to expect in the text.
        EXPECT_TRUE(
            text.contains(QStringLiteral("process %1 on ").arg(QCoreApplication::applicationPid())))
            << qPrintable(text);
        EXPECT_EQ(shown.shown[0].icon, MsgIcon::Exclamation);
    }
}
