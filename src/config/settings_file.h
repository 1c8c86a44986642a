#pragma once

#include <QString>

#include "config/read_result.h"
#include "config/records.h"

namespace vpub {

// Fills the record from "Vpublisher.Ini": lines "[KEY]=value", keys in any letter case, "*"
// comment lines. A missing file changes nothing. A value that does not convert (a Boolean that
// is neither True, False nor a number, a number too large for its field, a key without "=")
// stops the reading at that line; the fields read before it keep their new values.
ReadResult subReadPublisherSettings(const QString& path, PublisherSettings& settings);

// Replaces the content of an existing "Vpublisher.Ini" with the 26 settings, one per line in
// their fixed order. False, writing nothing, when the file does not exist or cannot be written,
// or when a value holds a line break.
bool subSaveSettings(const PublisherSettings& settings, const QString& path);

}  // namespace vpub
