/*
 * Finds sample files below one folder and, when one is missing, records a skip or failure in the
 * running test before returning "".
 */
#include "support/test_data.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace vpub::test {

QString testDataDir() {
    return qEnvironmentVariable("VPUB_TESTDATA", QStringLiteral(VPUB_TESTDATA_DEFAULT));
}

QString requireTestData(const QString& relativePath) {
    const QString path = QDir(testDataDir()).filePath(relativePath);
    // A folder of that name does not count as the sample.
    if (QFileInfo(path).isFile()) return path;
    const std::string note = "the sample file " + path.toStdString() +
                             " is not there (set VPUB_TESTDATA to the shared testdata folder)";
    // Recorded inside lambdas: the caller returns at once when "" comes back.
    if (qEnvironmentVariable("CI") == QLatin1String("true")) {
        // FAIL and GTEST_SKIP return without a value, which a function returning QString cannot
        // do; the lambda can.
        [&] { FAIL() << note << "; CI must run these tests"; }();
        return {};
    }
    [&] { GTEST_SKIP() << note; }();
    return {};
}

}  // namespace vpub::test
