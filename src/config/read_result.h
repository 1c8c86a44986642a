#pragma once

#include <QString>

namespace vpub {

// What a configuration reader reports. `ok` is true when the whole file was read. `error`
// holds the description of an error that stopped the reading, for the caller to show; it
// stays empty when the file simply is not there.
struct ReadResult {
    bool ok = false;
    QString error;

    static ReadResult success() { return {true, {}}; }
    static ReadResult failure(const QString& why = {}) { return {false, why}; }
};

}  // namespace vpub
