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
    // A new file each time: ext4 writes a file cut to nothing out to the disk when it is closed.
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write a scratch file");
    return path;
}

QByteArray bytesOf(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

}  // namespace vpub::fuzz
