/*
 * Fills and reads a temporary folder for tests, and finds the program and source folders from the
 * environment or else from paths set at build time.
 */
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace vpub::test {

TempDir::TempDir() {
    // QTemporaryDir does not throw when creation fails; isValid() tells.
    if (!dir_.isValid()) throw std::runtime_error("cannot create a temporary folder");
}

QString TempDir::write(const QString& name, const QByteArray& bytes) const {
    const QString path = dir_.filePath(name);
    // Opening a file creates no folders: for "a/b.txt", "a" must exist first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write test file");
    f.write(bytes);
    // f closes on return, which flushes the bytes before the caller uses the path.
    return path;
}

QByteArray TempDir::read(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads the same as an empty one.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

QString binDir() {
    return qEnvironmentVariable("VPUB_BIN_DIR", QStringLiteral(VPUB_BIN_DIR_DEFAULT));
}
QString sourceDir() {
    return qEnvironmentVariable("VPUB_SOURCE_DIR", QStringLiteral(VPUB_SOURCE_DIR_DEFAULT));
}

}  // namespace vpub::test
