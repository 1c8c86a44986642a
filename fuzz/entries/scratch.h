#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace vpub::fuzz {

// A folder of this process for the files the parsers read.
const QString& scratchFolder();
// Writes `bytes` to `name` in the scratch folder and returns its path.
QString scratchFile(const QString& name, const QByteArray& bytes);
QByteArray bytesOf(const std::uint8_t* data, std::size_t size);

}  // namespace vpub::fuzz
