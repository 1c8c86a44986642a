// The converter's command line and its input files.
#include <QFile>
#include <QStringList>

#include "converter/conversion_error.h"
#include "converter/convert.h"
#include "converter/job.h"
#include "fuzz_entries.h"
#include "scratch.h"

namespace vpub::fuzz {

// The input split at NUL bytes into the converter's arguments.
int converterCommandLine(const std::uint8_t* data, std::size_t size) {
    using namespace vpub::converter;
    QStringList arguments;
    for (const QByteArray& part : bytesOf(data, size).split('\0'))
        arguments << QString::fromUtf8(part);
    const Arguments args = splitArguments(arguments);
    try {
        const QMap<QString, QString> values = splitBracketedValues(args.text);
        unknownKeys(values);
        jobFromValues(values);
    } catch (const ConversionError&) {
        // Refused with a reason, as the converter reports it.
    }
    return 0;
}

// The first byte picks the input's extension and the output format, the rest is the file.
// Pages are rendered at a low resolution so that one input takes little time.
int converterInput(const std::uint8_t* data, std::size_t size) {
    using namespace vpub::converter;
    if (size < 1) return 0;
    static const char* const inputs[] = {".TIF", ".PNG", ".JPG",  ".BMP",
                                         ".GIF", ".PDF", ".JPEG", ".DAT"};
    static const char* const outputs[] = {".TIF", ".PDF", ".JPG"};
    const std::uint8_t pick = data[0];
    Job job;
    job.fileIn = scratchFile(QLatin1String("input") + QLatin1String(inputs[pick & 7]),
                             bytesOf(data + 1, size - 1));
    job.fileOut =
        scratchFolder() + QLatin1String("/output") + QLatin1String(outputs[(pick >> 3) % 3]);
    job.dpi = 10 + (pick >> 5) * 5;
    job.bitsPerPixel = (pick & 0x80) ? 1 : 0;
    job.rotation = (pick & 0x40) ? 90 : 0;
    try {
        convert(job);
    } catch (const ConversionError&) {
        // An input that cannot be converted is refused with a reason.
    }
    QFile::remove(job.fileOut);
    return 0;
}

}  // namespace vpub::fuzz
