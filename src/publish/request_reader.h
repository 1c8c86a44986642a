#pragma once

#include <memory>

#include "publish/request_item.h"

namespace vpub {

class ConversionPipeline;
class RecordSet;
struct RunContext;

// The reading stage of a run, in request order: claims the current request (several publishers
// over one server data set), reads it and its document, decides once what to do with it and
// hands its conversion to the pipeline. What the reading reports waits in the item for the
// request's turn.
class RequestReader {
public:
    RequestReader(const RunContext& context, RunLines lines, ConversionPipeline& pipeline);
    void setClaims(RequestClaims* claims) { claims_ = claims; }

    // The item of the record set's current row (which it stays on). Throws DbError when the
    // row cannot be read at all.
    std::unique_ptr<RequestItem> read(RecordSet& requests);
    // Gives back what a request read holds: its claim and its conversion.
    void drop(RequestItem& item);

private:
    PublishRequest readRequest(RecordSet& requests);
    void judge(RequestItem& item);

    const RunContext& context_;
    const RunLines lines_;
    ConversionPipeline& pipeline_;
    RequestClaims* claims_ = nullptr;
};

}  // namespace vpub
