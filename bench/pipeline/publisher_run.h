#pragma once

#include <QList>
#include <QProcessEnvironment>
#include <QString>

#include "backlog.h"

namespace bench {

struct PublisherRun {
    double seconds = 0;     // the vpublisher process from start to end
    double cpuSeconds = 0;  // its processor time, with the converters and office suites it ran
    long peakKiB = -1;      // its peak resident memory, when asked for
    int status = -1;        // its exit status
    int published = 0;      // rows in the publish table
    int storeFiles = 0;     // files in the file store
    int pending = 0;        // requests left in PublishRequest (failed ones stay, marked)
    QString error;          // set when the data set could not be made or read
};

// Makes a fresh SQLite data set in `folder` with one publish request per document (all of one
// drawing type that the selection rules take), runs `vpublisher --jobs N` on it in batch mode
// and reads back what the run left. Only the run is timed. `extra` is added to the run's
// environment.
PublisherRun runPublisher(const QString& folder, const QList<Document>& documents,
                          const QString& vpublisher, const QString& vpubDataset, int jobs,
                          bool measureMemory = false, const QProcessEnvironment& extra = {});

// Whether the run left what it should: every document with a file published and in the store,
// the missing ones pending, exit status 1 when any failed (0 otherwise).
bool runAsExpected(const PublisherRun& run, const QList<Document>& documents, QString& why);

}  // namespace bench
