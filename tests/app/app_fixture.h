#pragma once

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "environment/dataset_creation.h"
#include "support/other_user.h"
#include "support/sample_data_set.h"
#include "support/temp_dir.h"

namespace vpub::test {

struct Outcome {
    int exitCode = -1;  // -1: it did not end by itself in time
    QString output;
};

// A SQLite data set below `dir` made as a new site would make one, and the program folder the
// runs use (the built programs, unless a test puts its own converter beside a copy).
class SiteFixture {
public:
    explicit SiteFixture(const QString& sub = QStringLiteral("site"));

    // Runs vpublisher on the site with its own temporary folder (so that its single-instance
    // lock meets no other test's) and waits up to `timeoutMs`.
    Outcome run(const QStringList& arguments, int timeoutMs = 120000) const;
    // Starts vpublisher without waiting.
    void start(QProcess& process, const QStringList& arguments) const;
    // Copies vpublisher into a folder of its own with `converterScript` as its zuzavizar.
    void useOwnConverter(const QByteArray& converterScript);

    // Adds a document with a small drawing (TIFF) and a publish request for it.
    void addDrawingRequest(const QString& dwgno, bool unpublish = false);
    // Adds a document whose file `dwgno` + `ext` holds `content`, and a publish request for it.
    void addFileRequest(const QString& dwgno, const QString& ext, const QByteArray& content);
    // Sets one value of Vpublisher.Ini.
    void setSetting(const QString& key, const QString& value);
    // Requests left in PublishRequest as "DWGNO|FAILED|COMMENT", in key order.
    QStringList requestsLeft() const;
    QStringList query(const QString& sql) const;
    void execute(const QString& sql, const QVariantList& params = {}) const;

    TempDir dir;
    CreatedDataSet site;
    QString programFolder;
    // Environment values the runs get besides the fixture's own (PATH, say).
    QMap<QString, QString> environment;
    // Runs vpublisher as this user instead of the test's own (give it the site first).
    const OtherUser* runAs = nullptr;
    // The folder vpublisher is started from (empty: `dir`).
    QString workingFolder;

private:
    void addRequestFor(SampleDocument document, const QString& titlePrefix, bool unpublish) const;
};

// How a test converter takes its jobs: one per call (each job its own process), or kept
// running as "zuzavizar --serve" (one job per line of its input).
enum class ConverterKind { SingleCall, Serving };

// A converter script that runs the shell function `jobFunction` (a body for "job() { ... }",
// which sees the job's bracketed values in "$job") before each job: when it returns 0 the job
// counts as done, else the built converter converts it. A SingleCall script refuses "--serve",
// so the publisher falls back to starting it for each job.
QByteArray testConverter(ConverterKind kind, const QByteArray& jobFunction);

}  // namespace vpub::test
