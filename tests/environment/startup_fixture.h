#pragma once

#include <gtest/gtest.h>

#include "environment/environment_state.h"
#include "platform/event_pump.h"
#include "platform/system_env.h"
#include "reporting/reporter.h"
#include "reporting/services.h"
#include "support/recording_messages.h"
#include "support/sample_data_set.h"
#include "support/server_env.h"
#include "support/server_schema.h"
#include "support/temp_dir.h"

namespace vpub::test {

// A workstation in a temporary folder: RURUVUZ points at `site`, where a data set is made on
// request; messages are recorded; the program folder and the system temp folder are private.
class StartupTest : public ::testing::Test {
protected:
    StartupTest();
    // Makes the data set below `site` (SQLite files, or the server's schema).
    CreatedDataSet makeSite(const QString& odbc = QString(),
                            const QString& name = QStringLiteral("Main"));
    QString site(const QString& rel = QString()) const;
    QStringList messageTexts() const;
    QString errorLog() const;

    TempDir dir_;
    FixedSystemEnv system_;
    RecordingMessages messages_;
    EventPump pump_;
    Reporter reporter_;
    Services services_;
    EnvironmentState env_;
};

}  // namespace vpub::test
