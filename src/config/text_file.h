#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace vpub {

// Text files are written in UTF-8 with CR LF line ends. Files written by older tools are in
// the Windows-1252 code page, so reading takes every byte that is not part of valid UTF-8 as a
// Windows-1252 character, and accepts LF alone as a line end.

// Decodes file bytes: valid UTF-8 sequences as UTF-8, every other byte as Windows-1252. A
// leading UTF-8 byte-order mark is dropped.
QString decodeText(const QByteArray& bytes);

// The whole file decoded; std::nullopt when it cannot be opened or read, with the system's
// description in `error` when one is given.
std::optional<QString> readTextFile(const QString& path, QString* error = nullptr);

// The lines of a text: split at LF, a CR right before the LF dropped. A last line without a
// line end counts; an empty text has no lines.
QStringList splitLines(const QString& text);

// Replaces the file with the lines, each ended by CR LF, in UTF-8. The old content stays
// whole when the new one cannot be written. With `createFolder`, a missing folder is created.
bool writeTextLines(const QString& path, const QStringList& lines, bool createFolder = false);

// Blanks are spaces and tabs.
bool isBlank(QChar c);
QString trimBlanks(const QString& text);

}  // namespace vpub
