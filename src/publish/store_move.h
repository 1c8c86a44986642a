#pragma once

#include <QString>

#include "export/export_result.h"
#include "publish/request_item.h"

namespace vpub {

class Connection;
struct RunContext;

// The store side of a request's turn: the converted file's owner is checked, its data reaches
// the disk, and it is moved into place under its store name, or refused.
class StoreMove {
public:
    StoreMove(const RunContext& context, Connection& publish, ProgressTarget* target);

    // The conversion was done on a worker: at the request's turn its lines and messages go out,
    // its store file's owner is checked and the file moves into place (`request.storeClash`
    // says why a file of another document stopped it).
    ExportResult move(PublishRequest& request, ConversionJob& job);
    // Flushes a published file's data and its name in the store to the disk; "" when done, else
    // why not.
    static QString durable(const QString& path);

private:
    // Why the store file may not be written for this request ("" when it may).
    QString owner(const PublishRequest& request, const QString& storePath);

    const RunContext& context_;
    Connection& publish_;
    ProgressTarget* target_;
};

}  // namespace vpub
