#include "startup/command_line.h"

#include "platform/message_service.h"

namespace vpub {

QString fnGetRunValue(const QString& commandLine, const QString& key, MessageService& messages) {
    if (commandLine.isEmpty()) return {};
    const QString search = QLatin1Char('[') + key + QLatin1Char('=');
    const qsizetype start = commandLine.indexOf(search);
    if (start < 0) return {};
    const qsizetype valueStart = start + search.size();
    const qsizetype end = commandLine.indexOf(QLatin1Char(']'), valueStart);
    if (end < 0) {
        messages.show(QString(),
                      QLatin1String("Error Finding Runvalue ") + commandLine +
                          QLatin1String("\r\nNo closing bracket after ") + search,
                      MsgIcon::None, MsgButtons::Ok);
        return {};
    }
    return commandLine.mid(valueStart, end - valueStart);
}

CommandLine parseCommandLine(const QStringList& args) {
    CommandLine cl;
    QStringList rest;
    for (const QString& a : args) {
        if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            cl.help = true;
        else if (a == QLatin1String("--version"))
            cl.version = true;
        else if (a == QLatin1String("--verbose"))
            cl.verbose = true;
        else if (a.startsWith(QLatin1String("--")))
            cl.unknownOptions << a;
        else
            rest << a;
    }
    cl.argumentText = rest.join(QLatin1Char(' '));
    return cl;
}

RunValues readRunValues(const QString& argumentText, MessageService& messages) {
    RunValues v;
    v.dataSet = fnGetRunValue(argumentText, QStringLiteral("DATASET"), messages);
    v.show = fnGetRunValue(argumentText, QStringLiteral("SHOW"), messages);
    v.match = fnGetRunValue(argumentText, QStringLiteral("MATCH"), messages);
    v.blnMatchAny = v.match == QLatin1String("1");
    v.editor = argumentText.compare(QLatin1String("/SHOW"), Qt::CaseInsensitive) == 0 ||
               v.show.toUpper() == QLatin1String("TRUE");
    return v;
}

QString helpText() {
    return QStringLiteral(
        "Usage: vpublisher [--verbose] [/SHOW] [[DATASET=name]] [[SHOW=TRUE]] [[MATCH=1]]\n"
        "\n"
        "Publishes the documents named in the PublishRequest table of the current data set:\n"
        "each document is tested against the selection rules, its file is converted (PDF, TIFF\n"
        "or JPEG) into the file store and its row is written to the publish database.\n"
        "\n"
        "Without /SHOW the program makes one batch run over the pending requests and ends.\n"
        "\n"
        "  /SHOW            open the configuration editor (the whole argument text must be /SHOW)\n"
        "  [DATASET=name]   switch the workstation to data set 'name' first\n"
        "  [SHOW=TRUE]      open the configuration editor (any letter case of TRUE)\n"
        "  [MATCH=1]        an additional selection rule matches when any one of them matches\n"
        "  --verbose        print the progress lines of a batch run on standard output\n"
        "  --help           show this text\n"
        "  --version        show the program's version\n"
        "\n"
        "Environment:\n"
        "  RURUVUZ               folder holding VADIVUD.CFG (default: $XDG_CONFIG_HOME/plexora,\n"
        "                        else ~/.config/plexora)\n"
        "  RORODI                suffix of the workstation file: VADIVUD<RORODI>.CFG\n"
        "  PLEXORA_DB_PASSWORD   database password (else the first line of the file\n"
        "                        plexora-db-password beside VADIVUD.CFG, mode 0600); it is\n"
        "                        sent only to the data set's own server\n"
        "  PLEXORA_PUBLISH_DB_PASSWORD\n"
        "                        password of a publish database on another server (else the\n"
        "                        file plexora-publish-db-password beside VADIVUD.CFG, mode 0600)\n"
        "  TMPDIR                holds the private temporary folder vpublisher-<uid> (mode 0700)\n"
        "  RUNTIME_DIRECTORY, XDG_RUNTIME_DIR\n"
        "                        where the workstation's lock is kept (else the private\n"
        "                        temporary folder)\n"
        "\n"
        "Exit status: 0 every request handled succeeded, 1 at least one failed or the\n"
        "requests could not be worked through, 2 start-up ended the program, 75 another\n"
        "publisher holds this workstation (try later), 130 or 143 stopped by SIGINT or\n"
        "SIGTERM (the request being handled is left pending).\n");
}

}  // namespace vpub
