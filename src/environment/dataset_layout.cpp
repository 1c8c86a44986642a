/*
 * Works out the paths of a data set's folders and keeps the list of claimed files, which is all
 * that rollback removes; folders stay.
 */
#include "environment/dataset_layout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vpub {

QString DataSetLayout::path(const char* sub) const {
    return QDir(folder_).absoluteFilePath(QLatin1String(sub));
}

QString DataSetLayout::dataFile(const QString& name) const {
    return QDir(path("data")).filePath(name);
}

QString DataSetLayout::makeFolders() const {
    for (const char* sub : {"local", "central/INIFILES", "central/store", "data", "temp"})
        if (!QDir().mkpath(path(sub))) return path(sub);
    return {};
}

bool DataSetLayout::claim(const QString& file) {
    // Nothing is created here: the caller makes the file after a true result, and a refused file
    // stays off the list.
    if (QFileInfo::exists(file)) return false;
    claimed_ << file;
    return true;
}

void DataSetLayout::rollback() const {
    for (auto it = claimed_.crbegin(); it != claimed_.crend(); ++it) QFile::remove(*it);
}

}  // namespace vpub
