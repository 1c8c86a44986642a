#pragma once

#include <QString>

#include "database/record_set.h"

namespace vpub {

class Connection;
class ConversionPipeline;
class DocumentStore;
class MessageService;
struct RunContext;

// How a conversion done ahead is found again at its request's turn: the request's document,
// sheet and BOID and the file the document names.
QString fnConversionIdentity(const QString& documentNumber, const QString& sheetNumber,
                             const QString& boid, const QString& source);

// Reads the request table ahead of the run, in the run's order, and hands the conversions of
// the requests that will be published to the pipeline. It only reads (the documents through a
// store that shows no messages) and judges as the run will: a guess that turns out wrong costs
// a conversion, never a result, since the run converts again what it does not find.
class RequestLookahead {
public:
    RequestLookahead(const RunContext& context, DocumentStore& documents, Connection& main,
                     const QString& requestSql, ConversionPipeline& pipeline);
    // Reads on until the pipeline holds enough work (or the table ends).
    void fill();

private:
    void consider();  // the current row

    const RunContext& context_;
    DocumentStore& documents_;
    ConversionPipeline& pipeline_;
    RecordSet rows_;
    bool ended_ = false;
};

}  // namespace vpub
