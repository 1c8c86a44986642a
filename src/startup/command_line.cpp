/*
 * Turns the program's arguments into options, argument text and run values, and holds the usage
 * and help texts. parseCommandLine takes the options out and joins what is left with blanks;
 * readRunValues then searches that joined text for bracketed values through fnGetRunValue. The
 * joining matters because a bracketed value may have been split over several arguments. Mistakes
 * in options are collected in unknownOptions for the caller to act on, while a missing closing
 * bracket is shown through the message service.
 */
#include "startup/command_line.h"

#include "platform/message_service.h"

namespace vpub {

// Finds the first "[KEY=" and cuts out what stands before the next "]". With "[DATASET=North]
// [SHOW=TRUE]" and the key DATASET, the search text has 9 characters and is found at 0, so the
// value starts at 9, the bracket is at 14, and 5 characters, "North", are returned. An empty value
// such as "[SHOW=]" gives the same result as an absent key.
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

namespace {

// Whether the argument text so far leaves a bracketed value open.
bool insideValue(const QStringList& before) {
    // Compares the last opening bracket with the last closing one; a missing bracket counts as -1.
    // "[DATASET=North" gives 0 > -1, so a following "-2]" is still text. Once that is added the
    // closing bracket is at 17, and the next "-x" is an option again. Without brackets -1 > -1 is
    // false.
    const QString text = before.join(QLatin1Char(' '));
    return text.lastIndexOf(QLatin1Char('[')) > text.lastIndexOf(QLatin1Char(']'));
}

}  // namespace

// Goes through the arguments once, from left to right, so a repeated option keeps its last value.
// An unknown option does not end the loop: those after it are still read, and all unknown ones are
// reported together.
CommandLine parseCommandLine(const QStringList& args) {
    CommandLine cl;
    QStringList rest;
    const QString metrics = QStringLiteral("--metrics");
    const QString jobs = QStringLiteral("--jobs");
    // A count of 0 or more; anything else leaves the option unknown (a usage error).
    auto jobCount = [&cl](const QString& text) {
        // The number is stored only when it is accepted, so a refused one leaves cl.jobs as it
        // was. "--jobs 4" stores 4 and "--jobs 0" stores 0; "--jobs -3" fails the range test, and
        // both "--jobs" and "-3" end up in unknownOptions.
        bool ok = false;
        const int n = text.toInt(&ok);
        if (ok && n >= 0) cl.jobs = n;
        return ok && n >= 0;
    };
    // The index moves one step further when an option takes its value from the next argument,
    // which keeps that value from being read again as text or as an option.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // This test must come first: it keeps an argument with a leading dash as text while a
        // bracket is open. The later branches fall through when a value is missing, so
        // "--metrics=" or a closing "--jobs" reaches the last branch and is unknown. "--metrics"
        // takes any next argument that is not empty, even one that starts with a dash.
        if (!a.startsWith(QLatin1Char('-')) || insideValue(rest))
            rest << a;
        else if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            cl.help = true;
        else if (a == QLatin1String("--version"))
            cl.version = true;
        else if (a == QLatin1String("--verbose"))
            cl.verbose = true;
        else if (a == QLatin1String("--check"))
            cl.check = true;
        else if (a == metrics && i + 1 < args.size() && !args[i + 1].isEmpty())
            cl.metricsFile = args[++i];
        else if (a.startsWith(metrics + QLatin1Char('=')) && a.size() > metrics.size() + 1)
            cl.metricsFile = a.mid(metrics.size() + 1);
        else if (a == jobs && i + 1 < args.size() && jobCount(args[i + 1]))
            ++i;
        else if (a.startsWith(jobs + QLatin1Char('=')) && jobCount(a.mid(jobs.size() + 1)))
            continue;
        else
            cl.unknownOptions << a;
    }
    // One blank is put between arguments, so "[DATASET=North" and "-2]" become "[DATASET=North
    // -2]", which fnGetRunValue can read as one value.
    cl.argumentText = rest.join(QLatin1Char(' '));
    return cl;
}

// Each key is looked up in the whole text on its own, so the order of the bracketed values does
// not matter, and every key that lacks its closing bracket shows its own message.
RunValues readRunValues(const QString& argumentText, MessageService& messages) {
    RunValues v;
    v.dataSet = fnGetRunValue(argumentText, QStringLiteral("DATASET"), messages);
    v.show = fnGetRunValue(argumentText, QStringLiteral("SHOW"), messages);
    v.match = fnGetRunValue(argumentText, QStringLiteral("MATCH"), messages);
    // Exactly "1" switches this on; "[MATCH=TRUE]" or "[MATCH= 1]" does not.
    v.blnMatchAny = v.match == QLatin1String("1");
    // "/SHOW" has to be the entire argument text: "/SHOW [DATASET=North]" fails this comparison
    // and would need "[SHOW=TRUE]" beside the data set instead.
    v.editor = argumentText.compare(QLatin1String("/SHOW"), Qt::CaseInsensitive) == 0 ||
               v.show.toUpper() == QLatin1String("TRUE");
    return v;
}

// Also forms the first lines of helpText, so a change here shows in both texts.
QString usageText() {
    return QStringLiteral(
        "Usage: vpublisher [--verbose] [--metrics FILE] [--jobs N] [/SHOW] [[DATASET=name]]\n"
        "                  [[SHOW=TRUE]] [[MATCH=1]]\n"
        "       vpublisher --check | --help | --version\n");
}

// The options listed here are recognised by parseCommandLine and the statuses are returned by
// mainSequence, so a change in either place needs one here too. The two signal statuses are 128
// plus the signal's number: 130 for SIGINT (2) and 143 for SIGTERM (15).
QString helpText() {
    return usageText() +
           QStringLiteral(
               "\n"
               "Publishes the documents named in the PublishRequest table of the current data "
               "set:\n"
               "each document is tested against the selection rules, its file is converted (PDF, "
               "TIFF\n"
               "or JPEG) into the file store and its row is written to the publish database.\n"
               "\n"
               "Without /SHOW the program makes one batch run over the pending requests and ends.\n"
               "\n"
               "  /SHOW            open the configuration editor (the whole argument text must be "
               "/SHOW)\n"
               "  [DATASET=name]   switch the workstation to data set 'name' first\n"
               "  [SHOW=TRUE]      open the configuration editor (any letter case of TRUE)\n"
               "  [MATCH=1]        an additional selection rule matches when any one of them "
               "matches\n"
               "  --verbose        print the progress lines of a batch run on standard output\n"
               "  --metrics FILE   after a batch run, write its summary (end time, duration, "
               "requests\n"
               "                   by outcome, documents exported, exit status) to FILE in the\n"
               "                   Prometheus text format, replacing the file at once\n"
               "  --jobs N         convert N documents at once in this run (0: one per "
               "processor\n"
               "                   core), instead of the setting [PARALLEL_CONVERSIONS]\n"
               "  --check          check the installation and the configuration instead of "
               "running:\n"
               "                   one line per check, ok or FAILED with what to change; touches "
               "no\n"
               "                   request and writes no row\n"
               "  --help           show this text\n"
               "  --version        show the program's version\n"
               "\n"
               "Environment:\n"
               "  RURUVUZ               folder holding VADIVUD.CFG (default: "
               "$XDG_CONFIG_HOME/plexora,\n"
               "                        else ~/.config/plexora)\n"
               "  RORODI                suffix of the workstation file: VADIVUD<RORODI>.CFG\n"
               "  PLEXORA_DB_PASSWORD   database password (else the first line of the file\n"
               "                        plexora-db-password beside VADIVUD.CFG, mode 0600); it is\n"
               "                        sent only to the data set's own server\n"
               "  PLEXORA_PUBLISH_DB_PASSWORD\n"
               "                        password of a publish database on another server (else "
               "the\n"
               "                        file plexora-publish-db-password beside VADIVUD.CFG, mode "
               "0600)\n"
               "  TMPDIR                holds the private temporary folder vpublisher-<uid> (mode "
               "0700)\n"
               "  RUNTIME_DIRECTORY, XDG_RUNTIME_DIR\n"
               "                        where the workstation's lock is kept (else the private\n"
               "                        temporary folder)\n"
               "\n"
               "  STATE_DIRECTORY, XDG_STATE_HOME\n"
               "                        where the converter's error reports go when its own "
               "folder\n"
               "                        may not be written ($STATE_DIRECTORY, else\n"
               "                        $XDG_STATE_HOME/vpublisher, else "
               "~/.local/state/vpublisher)\n"
               "\n"
               "Exit status:\n"
               "    0  every request handled succeeded (--check: every check passed)\n"
               "    1  at least one request failed, or the requests could not be worked through "
               "(the\n"
               "       publish database could not be used, the converter cannot be started): they\n"
               "       stay for the next run\n"
               "    2  start-up ended the program (workstation file, data set, temporary folder)\n"
               "   64  usage error: an unknown option; nothing was done\n"
               "   75  another publisher holds this workstation: try again later\n"
               "   78  --check found a problem\n"
               "  130  stopped by SIGINT, 143 stopped by SIGTERM (the request being handled is "
               "left\n"
               "       pending)\n");
}

}  // namespace vpub
