#pragma once

#include <QDateTime>
#include <deque>
#include <memory>
#include <optional>

#include "publish/publish_run.h"
#include "publish/request_item.h"
#include "publish/request_reader.h"
#include "publish/request_writes.h"
#include "publish/store_move.h"

namespace vpub {

class Connection;
class ConversionPipeline;
class RecordSet;

// Works through an open request record set (positioned on its first row) on an open publish
// connection, in three stages: reading (in request order: RequestReader claims the request,
// reads it and its document, decides once what to do and hands its conversion to the
// pipeline), converting (on the pipeline's workers, several at once), and writing (in request
// order again: the reading's and the conversion's lines, StoreMove's move of the store file
// into place, RequestWrites' rows and marks). A run's output, rows and store read as if each
// request had been handled and written before the next was read. Publish rows are filled
// through `fieldMaps`.
class RequestWalk {
public:
    RequestWalk(const RunContext& context, const FieldMapList& fieldMaps, Connection& publish,
                ProgressTarget* target, long logId, ConversionPipeline& pipeline);
    ~RequestWalk();
    RequestWalk(const RequestWalk&) = delete;
    RequestWalk& operator=(const RequestWalk&) = delete;
    // The connection of the request table (and of the documents it marks in the main
    // database): each request's writes to it are one transaction. Null: each write commits.
    void setMainConnection(Connection* main) { writes_.setMainConnection(main); }
    // Claims each request before handling it (several publishers over one server data set).
    void setClaims(RequestClaims* claims) { reader_.setClaims(claims); }
    // False when reading the request table failed before its end.
    bool run(RecordSet& requests);
    const RunCounts& counts() const { return counts_; }
    QDateTime lastRequestDate() const { return lastDate_; }
    QString lastRequestBy() const { return lastBy_; }

private:
    // Reading: reads on while the pipeline needs work and the bound of requests alive allows.
    void readAhead(RecordSet& requests);
    // Whether a request alive is for the current row's document: it is read once that one's
    // writes are done, so that it sees them.
    bool documentAlive(RecordSet& requests) const;
    // Writing: the request at the head, once its conversion is done.
    void write(RecordSet& requests, RequestItem& item);
    RequestOutcome publish(RecordSet& requests, RequestItem& item);
    RequestOutcome unpublish(PublishRequest& request);

    const RunContext& context_;
    const RunLines lines_;
    ConversionPipeline& pipeline_;
    RunCounts counts_;
    RequestReader reader_;
    StoreMove store_;
    RequestWrites writes_;
    QDateTime lastDate_;
    QString lastBy_;
    std::deque<std::unique_ptr<RequestItem>> alive_;  // read and not yet written, in order
    bool ended_ = false;                              // reading is over
    std::optional<QString> readError_;                // why reading ended early
};

}  // namespace vpub
