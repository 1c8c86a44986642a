#pragma once

#include <QString>

namespace vpub::test {

// The folder of real sample files kept beside the repository (../shared/testdata): the test
// command passes it in VPUB_TESTDATA; without that the build's default is used.
QString testDataDir();

// For tests that read a real sample file: its path (relative to the folder above) when it is
// there. When it is not, the test is skipped with a note that says so, or fails when CI=true
// (CI must run them); "" is returned and the caller returns at once.
QString requireTestData(const QString& relativePath);

}  // namespace vpub::test
