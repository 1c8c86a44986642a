/*
 * Creates a data set through createDataSet; if that fails, the test is marked as failed with the
 * error text, but goes on.
 */
#include "env_fixture.h"

#include <gtest/gtest.h>

namespace vpub::test {

CreatedDataSet makeDataSet(const TempDir& dir, const QString& sub, const QString& odbc,
                           const QString& name) {
    DataSetRequest r;
    r.folder = dir.file(sub);
    r.odbc = odbc;
    r.name = name;
    const DataSetCreation made = createDataSet(r);
    EXPECT_TRUE(made.ok()) << made.error.toStdString();
    return made.dataSet;
}

}  // namespace vpub::test
