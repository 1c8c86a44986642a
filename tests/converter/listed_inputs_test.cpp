// The extensions new data sets send to the converter are all ones it reads.
#include <QFile>

#include <gtest/gtest.h>

#include "config/file_types.h"
#include "converter_fixture.h"

using namespace vpub;
using vpub::test::ConverterTest;

using ListedInputs = ConverterTest;

TEST_F(ListedInputs, EveryConverterExtensionIsAnInputFormat) {
    // A file too short to be any picture: the converter refuses it as a broken file of the
    // format its extension names, never as a format it does not read.
    for (const QString& ext : fnConverterExtensions()) {
        const QString in = dir.write(QStringLiteral("in") + ext, "x");
        const QString pid = QStringLiteral("L") + ext.mid(1);
        convert(in, dir.file(QStringLiteral("out.pdf")), {{QStringLiteral("PID"), pid}});
        const QString reason = reportReason(pid);
        EXPECT_FALSE(reason.contains(QLatin1String("Unsupported input format")))
            << ext.toStdString() << ": " << reason.toStdString();
        EXPECT_FALSE(reason.isEmpty()) << ext.toStdString();
    }
    // The check itself tells the two apart.
    const QString in = dir.write(QStringLiteral("in.DOCX"), "x");
    convert(in, dir.file(QStringLiteral("out.pdf")),
            {{QStringLiteral("PID"), QStringLiteral("LD")}});
    EXPECT_TRUE(
        reportReason(QStringLiteral("LD")).contains(QLatin1String("Unsupported input format")));
}
