#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The seed inputs of the fuzz targets that read the converter's and the office suite's outside
// files: small valid files of each kind the decoders take, made with the test suite's sample
// makers where they have one.
namespace vpub::test {

struct Seed {
    const char* target;  // its folder under fuzz/corpus
    QString name;
    QByteArray bytes;
};

// `work` is a folder for the files that libtiff and Qt's writers write.
QList<Seed> tiffSeeds(const QString& work);
QList<Seed> imageSeeds(const QString& work);
QList<Seed> fontSeeds();

QByteArray readWhole(const QString& path);

}  // namespace vpub::test
