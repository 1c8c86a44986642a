// Writes the seeds of the decoder fuzz targets into a corpus folder:
//
//   fuzz_make_seeds fuzz/corpus
//
// Each target's folder gets its files replaced by name; seeds kept there by hand stay.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "seeds.h"

namespace vpub::test {

QByteArray readWhole(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace vpub::test

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds CORPUS-FOLDER\n");
        return 2;
    }
    const QDir corpus(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir work;
    if (!work.isValid()) return 1;
    QList<vpub::test::Seed> seeds = vpub::test::tiffSeeds(work.path());
    seeds += vpub::test::imageSeeds(work.path());
    seeds += vpub::test::fontSeeds();
    for (const vpub::test::Seed& seed : seeds) {
        const QString folder = corpus.filePath(QLatin1String(seed.target));
        QFile file(QDir(folder).filePath(seed.name));
        if (seed.bytes.isEmpty() || !QDir().mkpath(folder) ||
            !file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(seed.bytes) != seed.bytes.size()) {
            std::fprintf(stderr, "cannot write the seed %s/%s\n", seed.target,
                         qPrintable(seed.name));
            return 1;
        }
        std::printf("%-16s %-44s %6lld bytes\n", seed.target, qPrintable(seed.name),
                    static_cast<long long>(seed.bytes.size()));
    }
    return 0;
}
