#pragma once

#include <QString>

#include "config/read_result.h"
#include "config/records.h"

namespace vpub {

// The list files are streams of comma-separated values (see FieldReader). Each reader empties
// its list first, then appends the records in file order.

// "VpubMap.Ini": records of source field, publish field, default value. Records without a
// source field are skipped; a last record with too few values takes empty values.
ReadResult subReadFieldMaps(const QString& path, FieldMapList& list);

// "VpubSelect.Ini", "VpubSelectPlus.Ini": one entry per value; an entry equal to the one
// appended just before it (letter case ignored) is dropped, and so are empty values before the
// first entry.
ReadResult subReadSelections(const QString& path, SelectionList& list);

// "VpubExt.Ini": records of file extension, export utility, export extension, compress type,
// each without surrounding blanks. Records without a file extension are skipped. A last record with
// too few values stops the reading with an error; the rows before it stay.
ReadResult subReadFileTypes(const QString& path, FileTypeList& list);

// "VpubPaths.Ini": records of Windows prefix and local folder, each without surrounding blanks.
// Records without a prefix are skipped; a last record with too few values takes an empty folder.
ReadResult subReadPathMaps(const QString& path, PathMapList& list);

// The writers replace the whole file, one line per row with the values joined by commas; a
// value holding a comma is put in double quotes. Rows whose first or second value is "UNKNOWN"
// (a selection entry that is "UNKNOWN"), letter case ignored, are left out. False, writing
// nothing, when the file cannot be written or a value cannot be carried by the format.
bool subSaveFieldMaps(const FieldMapList& list, const QString& path);
// A mapping row the user has not filled in: its source or publish field is "UNKNOWN" (letter
// case ignored), as a row added in the editor starts.
bool isUnfilledFieldMap(const FieldMap& map);
bool subSaveSelections(const SelectionList& list, const QString& path);
bool subSaveFileTypes(const FileTypeList& list, const QString& path);
bool subSavePathMaps(const PathMapList& list, const QString& path);

}  // namespace vpub
