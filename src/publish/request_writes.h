#pragma once

#include <QString>

#include "config/records.h"
#include "publish/request_item.h"

namespace vpub {

class Connection;
class RecordSet;
struct RunContext;
struct RunCounts;

// The database steps of a request's turn: its publish row, its log rows, the document's mark and
// the request's removal or mark, one transaction per database (the publish database's first),
// with the progress line of each outcome; what they came to is counted in `counts`. Publish rows
// are filled through `fieldMaps`.
class RequestWrites {
public:
    RequestWrites(const RunContext& context, const FieldMapList& fieldMaps, Connection& publish,
                  RunLines lines, long logId, RunCounts& counts);
    // The connection of the request table (and of the documents it marks in the main
    // database): each request's writes to it are one transaction. Null: each write commits.
    void setMainConnection(Connection* main) { main_.connection = main; }

    // A request's turn begins: its progress lines carry the next row number.
    void beginTurn() { ++rowNumber_; }
    // The exported file's type (its extension) goes into the log rows from now on.
    void exported(const QString& path);
    // Writes the request's publish row (withdraws it when `unpublish`); false when it could not
    // be written. It is committed with the rest of the turn (finish).
    bool writeRow(PublishRequest& request, bool unpublish);
    // Ends the turn: the log rows, the document's mark and the request's removal or mark.
    void finish(RecordSet& requests, PublishRequest& request, RequestOutcome outcome);
    // The progress line of an outcome.
    QString outcomeText(RequestOutcome outcome, const PublishRequest& request) const;

private:
    void markFailed(RecordSet& requests, bool failed, const QString& comment);
    void removeOrKeep(RecordSet& requests, RequestOutcome outcome, const PublishRequest& request);

    // One transaction of a request's writes to one database.
    struct WriteGroup {
        Connection* connection = nullptr;
        bool open = false;
        void begin();
        void commit();
        void rollback() noexcept;
    };
    // Commits the group; false (after reporting why and undoing its writes) when that fails.
    bool commitGroup(WriteGroup& group);

    const RunContext& context_;
    const FieldMapList& fieldMaps_;
    Connection& publish_;
    const RunLines lines_;
    const long logId_;
    RunCounts& counts_;
    WriteGroup publishWrites_;
    WriteGroup main_;
    long long rowNumber_ = 0;
    QString lastExportType_;
};

}  // namespace vpub
