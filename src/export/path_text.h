#pragma once

#include <QString>

namespace vpub {

class SystemEnv;

// Splits a path at its last separator ("\" or "/"). The extension is the text from the last dot
// after that separator to the end, dot included, in the path's own letter case; folder, file
// name and stem (the file name without the extension) come in upper case. A path without any
// separator sets nothing: the outputs keep what the caller gave them.
// The upper-cased folder names no folder on a case-sensitive file system: callers that open
// files there use the folder as the path writes it.
void subSplitPath(const QString& path, QString& folder, QString& fileName, QString& stem,
                  QString& extension);

// A file name made from free text. A carriage return, "'", "," and ":" become "-" (or a blank
// without `dashes`); "/" and "\" become "-" (or stay without `dashes`); a line feed becomes a
// blank with `lineBreaks`. A blank that follows an emitted blank is dropped, so every second
// blank of a run goes.
QString fnCleanFileName(const QString& text, bool dashes, bool lineBreaks);

// The file name under which an export is stored: the cleaned stem and the extension, with
// anything that could leave the store folder (separators, NUL and other control characters)
// turned into "-". Empty when no usable name is left ("", "." or "..").
QString fnStoreFileName(const QString& stem, const QString& extension);

// Splits off the root of a path: a drive ("C:\"), a share ("\\server\share\"), or the text up
// to the first character of a doubled separator; empty when there is none. `rest` is what
// follows the root. Both "\" and "/" count as separators.
void subSplitRoot(const QString& path, QString& rest, QString& root);

// True when the system reports the root's drive (for a root-less path: the path's own mount)
// as removable or as a CD-ROM.
bool fnIsRemovableDrive(const QString& root, const SystemEnv& system);

// A non-empty text that does not end in a separator gets one.
QString fnAddBackslash(const QString& text);

}  // namespace vpub
