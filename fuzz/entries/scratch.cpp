/*
 * Gives parsers that take a path a real file to read: the input bytes are written under a fixed
 * folder, and writing the same name again replaces the earlier content.
 */
#include "scratch.h"

#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

namespace vpub::fuzz {

const QString& scratchFolder() {
    // Static, so the folder is made on the first call and removed with its files at normal exit.
    static QTemporaryDir dir;
    static const QString path = dir.path();
    if (!dir.isValid()) throw std::runtime_error("no scratch folder");
    return path;
}

QString scratchFile(const QString& name, const QByteArray& bytes) {
    const QString path = scratchFolder() + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write a scratch file");
    return path;
}

QByteArray bytesOf(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

}  // namespace vpub::fuzz
