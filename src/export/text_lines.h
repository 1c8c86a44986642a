#pragma once

#include <QByteArray>
#include <QStringList>

namespace vpub {

// The lines of a text file written by another program: UTF-8, or Windows-1252 for bytes that
// are not valid UTF-8; lines end in CR LF or LF alone.
QStringList fnTextLines(const QByteArray& bytes);

}  // namespace vpub
