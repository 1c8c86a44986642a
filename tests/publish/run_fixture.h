#pragma once

#include <QStringList>
#include <memory>

#include "config/records.h"
#include "database/connection.h"
#include "database/data_set_connections.h"
#include "database/logical_names.h"
#include "environment/dataset_creation.h"
#include "export/export_context.h"
#include "platform/event_pump.h"
#include "platform/system_env.h"
#include "publish/data_set_documents.h"
#include "publish/publish_run.h"
#include "reporting/progress.h"
#include "reporting/reporter.h"
#include "support/fixed_time.h"
#include "support/recording_messages.h"
#include "support/temp_dir.h"

namespace vpub::test {

// Collects the run's progress lines in order.
class LineCollector : public ProgressTarget {
public:
    QStringList lines;
    void setText(const QString& text, int) override { lines << text; }
};

struct DocumentSpec {
    QString dwgno;
    QString sheet = QStringLiteral("1");
    QString title = QStringLiteral("Pump housing");
    QString revdescription = QStringLiteral("03");
    QString drgtype = QStringLiteral("ASSEMBLY");
    QString ext = QStringLiteral(".TIF");
    bool makeFile = true;  // write a small drawing for it
};

// A fresh SQLite data set with the publisher's configuration, the real export routes and the
// real converter program.
class RunFixture {
public:
    // `odbc` empty: SQLite files; else the tables go into that server database.
    explicit RunFixture(const QString& odbc = QString());

    // Adds a NEWMAIN row (and, unless told otherwise, its drawing file).
    void addDocument(const DocumentSpec& doc);
    void addRequest(const QString& dwgno, const QString& sheet, bool unpublish = false,
                    const QString& dbSource = QString(),
                    const QString& boid = QStringLiteral("B1"));
    RunCounts run(bool retry = false);

    Connection& main() { return *connections.connectionFor(LogicalDb::Main); }
    Connection& publishDb();
    // Rows of a query as "col=value" joined by "|", one text per row.
    QStringList rows(Connection& c, const QString& sql);
    QString fileFor(const QString& dwgno) const;

    TempDir dir;
    CreatedDataSet dataSet;
    DataSetConnections connections;
    RecordingMessages messages;
    EventPump pump;
    FixedTimeSystem system;  // every run happens at system.now()
    Reporter reporter{&system};
    PublisherConfig config;
    ExportContext exportContext;
    std::unique_ptr<DataSetDocuments> documents;
    RunContext context;
    LineCollector progress;

private:
    std::unique_ptr<Connection> publish_;
};

}  // namespace vpub::test
