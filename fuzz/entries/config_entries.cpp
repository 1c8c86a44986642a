// The publisher's own configuration files, the workstation files and the command line.
#include <QDir>

#include "config/file_types.h"
#include "config/list_files.h"
#include "config/settings_file.h"
#include "environment/provider_file.h"
#include "environment/workstation_files.h"
#include "fuzz_entries.h"
#include "platform/message_service.h"
#include "platform/system_env.h"
#include "scratch.h"
#include "startup/command_line.h"

namespace vpub::fuzz {

namespace {

class SilentMessages : public MessageService {
public:
    MsgAnswer show(const QString&, const QString&, MsgIcon, MsgButtons buttons) override {
        return defaultAnswer(buttons);
    }
};

}  // namespace

// One input read as each of the five configuration files.
int configFiles(const std::uint8_t* data, std::size_t size) {
    const QString path = scratchFile(QStringLiteral("Vpublisher.Ini"), bytesOf(data, size));
    PublisherSettings settings;
    subReadPublisherSettings(path, settings);
    FieldMapList maps;
    subReadFieldMaps(path, maps);
    SelectionList selections;
    subReadSelections(path, selections);
    FileTypeList types;
    subReadFileTypes(path, types);
    fnFindFileType(QStringLiteral(".TIF"), types);
    return 0;
}

// One input read as VADIVUD.CFG, SCREEN.DAT and Provider.Cfg.
int workstationFiles(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = bytesOf(data, size);
    readWorkstationFile(scratchFile(QStringLiteral("VADIVUD.CFG"), bytes));
    const QString local = scratchFolder();
    scratchFile(QStringLiteral("SCREEN.DAT"), bytes);
    FixedSystemEnv system;
    subReadScreenLayout(local, system);
    scratchFile(QStringLiteral("Provider.Cfg"), bytes);
    readProviderFile(local);
    return 0;
}

// The input split at NUL bytes into the program's arguments.
int commandLine(const std::uint8_t* data, std::size_t size) {
    QStringList arguments;
    for (const QByteArray& part : bytesOf(data, size).split('\0'))
        arguments << QString::fromUtf8(part);
    const CommandLine line = parseCommandLine(arguments);
    SilentMessages messages;
    readRunValues(line.argumentText, messages);
    for (const char* key : {"DATASET", "SHOW", "MATCH", ""})
        fnGetRunValue(line.argumentText, QLatin1String(key), messages);
    return 0;
}

}  // namespace vpub::fuzz
