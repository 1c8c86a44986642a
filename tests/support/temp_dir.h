#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace vpub::test {

// A temporary folder that lives as long as the fixture and helpers to fill it.
class TempDir {
public:
    TempDir();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    // Writes bytes to a file below the folder (creating sub-folders) and returns its path.
    QString write(const QString& name, const QByteArray& bytes) const;
    static QByteArray read(const QString& path);

private:
    QTemporaryDir dir_;
};

// The folder that holds the built executables (vpublisher, zuzavizar).
QString binDir();
// The source tree's root.
QString sourceDir();

}  // namespace vpub::test
