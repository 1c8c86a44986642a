/*
 * Runs one publisher process from its parsed command line to its exit status. Main times the run,
 * lets mainSequence do the work and then writes the metrics file if one was asked for.
 * mainSequence goes in a fixed order: the workstation's lock and temporary folder, start-up, the
 * configuration files, and then the checks, the editor or the publishing run. The steps share one
 * AppState, which each fills for the next, and a step that fails ends the sequence with its own
 * exit status.
 */
#include "startup/main_sequence.h"

#include <QDateTime>
#include <QDir>
#include <csignal>
#include <cstdio>

#include "config/list_files.h"
#include "config/settings_file.h"
#include "environment/data_sets.h"
#include "environment/startup_sequence.h"
#include "environment/workstation_files.h"
#include "export/export_context.h"
#include "platform/instance_lock.h"
#include "platform/paths.h"
#include "platform/private_folder.h"
#include "platform/state_folder.h"
#include "platform/stop_signal.h"
#include "reporting/run_metrics.h"
#include "startup/preflight.h"
#include "startup/publish_command.h"

namespace vpub {

namespace {

// Needs a CentralPath that start-up has already filled in. Blanks around it are dropped before
// INIFILES and the file name are joined on.
QString iniPath(const AppState& s, const char* name) {
    return joinPath(joinPath(s.workstation.CentralPath.trimmed(), QStringLiteral("INIFILES")),
                    QString::fromLatin1(name));
}

void buildConfigPaths(AppState& s) {
    s.strSettingsFile = iniPath(s, "Vpublisher.Ini");
    s.strMapFile = iniPath(s, "VpubMap.Ini");
    s.strSelectFile = iniPath(s, "VpubSelect.Ini");
    s.strSelectPlusFile = iniPath(s, "VpubSelectPlus.Ini");
    s.strExtFile = iniPath(s, "VpubExt.Ini");
    s.strPathsFile = iniPath(s, "VpubPaths.Ini");
}

// A file that stops with an error shows it and the next file is still read.
void report(AppState& s, const ReadResult& r) {
    if (!r.error.isEmpty()) s.messages->show(QString(), r.error, MsgIcon::None, MsgButtons::Ok);
}

// The errors of the files that could not be read whole.
QStringList loadConfiguration(AppState& s) {
    // Fills s.config in place. An error does not stop the caller: it is shown here and also
    // returned, so that a check can print it as a failed line while a publishing run carries on.
    PublisherConfig& c = s.config;
    QStringList errors;
    // The braced list is complete before the loop body first runs, so all six files have been
    // read, in this order, when the first error is shown.
    for (const ReadResult& r : {subReadPublisherSettings(s.strSettingsFile, c.settings),
                                subReadFieldMaps(s.strMapFile, c.FieldMaps),
                                subReadSelections(s.strSelectFile, c.Selections),
                                subReadSelections(s.strSelectPlusFile, c.AdditionalSelections),
                                subReadFileTypes(s.strExtFile, c.FileTypes),
                                subReadPathMaps(s.strPathsFile, c.PathMaps)}) {
        report(s, r);
        if (!r.error.isEmpty()) errors << r.error;
    }
    return errors;
}

// The text is passed through %s, so a percent sign in a path or a message is printed as it stands.
void printLine(const QString& line) {
    std::fprintf(stderr, "vpublisher: %s\n", line.toLocal8Bit().constData());
}

// The private temporary folder, the workstation's lock and this process's own temporary
// folder, before anything else happens; kExitSuccess when all three are there.
int takeWorkstation(AppState& s, bool editor) {
    const PrivateFolder folder = fnPrivateTempFolder(s.system->variable(QStringLiteral("TMPDIR")));
    if (!folder.ok()) {
        s.messages->show(QStringLiteral("Plexora Publisher"), folder.problem, MsgIcon::Critical);
        return kExitStartupEnded;
    }
    // Only the lock may move to the state folder; the process's temporary folder is made in
    // folder.path in either case. If the state folder cannot be made or has a problem, the lock
    // stays in the fresh folder.
    QString lockHome = folder.path;
    if (folder.fresh()) {
        printLine(folder.notice);
        // The fresh folder is this run's alone: the lock goes where the next run looks too.
        const QString state = fnStateFolder();
        if (QDir().mkpath(state) && fnOwnFolderProblem(state).isEmpty()) lockHome = state;
    }
    const QString workstation = workstationConfigPath(*s.system);
    // Kept in the state even when the lock is not obtained, because the messages below ask it for
    // the holder and the lock file's name.
    s.instanceLock =
        std::make_unique<SingleInstanceLock>(fnLockFolder(*s.system, lockHome), workstation);
    if (!s.instanceLock->tryLock()) {
        // Said on one line only: a scheduler runs the next attempt later.
        printLine(QLatin1String("the workstation ") + workstation +
                  QLatin1String(" is in use by another publisher (") + s.instanceLock->holder() +
                  QLatin1String(", lock ") + s.instanceLock->fileName() +
                  QLatin1String("): try again later"));
        // The editor is started from a desktop, where standard error is seen by nobody.
        if (editor)
            s.messages->show(QString(),
                             QLatin1String("The editor cannot open: the workstation ") +
                                 workstation + QLatin1String(" is in use by another publisher (") +
                                 s.instanceLock->holder() +
                                 QLatin1String(").\r\nTry again when it has ended."),
                             MsgIcon::Exclamation, MsgButtons::Ok);
        return kExitLocked;
    }
    s.tempFolder = std::make_unique<ProcessTempFolder>(folder.path, true, folder.fresh());
    if (!s.tempFolder->ok()) {
        s.messages->show(QStringLiteral("Plexora Publisher"),
                         QLatin1String("No temporary folder can be made in ") + folder.path +
                             QLatin1String(": ") + s.tempFolder->errorString(),
                         MsgIcon::Critical);
        return kExitStartupEnded;
    }
    // Start-up is handed only s.env and the services, so the folder's path has to be in s.env
    // before subStartup is called.
    s.env.privateTempFolder = s.tempFolder->path();
    return kExitSuccess;
}

// One matching rule is enough. Blanks and letter case do not count: " Zuzavizar " matches.
bool usesConverter(const FileTypeList& fileTypes) {
    for (const FileTypeRule& rule : fileTypes)
        if (rule.ExportUtility.trimmed().toUpper() == QLatin1String("ZUZAVIZAR")) return true;
    return false;
}

// --check after start-up: one line per check on standard output.
int checkInstallation(AppState& s, const CommandLine& commandLine, const RunValues& values) {
    s.exportContext.centralPath = s.env.workstation.CentralPath.trimmed();
    s.exportContext.pathMaps = s.config.PathMaps;
    if (!values.dataSet.isEmpty())
        std::printf(
            "note    [DATASET=%s] is not switched to by --check (that rewrites "
            "VADIVUD.CFG): the current data set is checked\n",
            values.dataSet.toLocal8Bit().constData());
    const bool ok = fnRunChecks(s, commandLine.metricsFile, [](const CheckResult& r) {
        std::printf("%s\n", r.line().toLocal8Bit().constData());
        // Without the flush, output sent to a pipe or a file would be held back, and a slow check
        // would hide the results before it.
        std::fflush(stdout);
    });
    subCloseDown(s);
    return ok ? kExitSuccess : kExitConfig;
}

int mainSequence(AppState& state, const CommandLine& commandLine, const ShowEditorFn& showEditor,
                 RunCounts& counts) {
    // Read again below, where a malformed value is reported.
    SilentMessageService silent;
    // Needed before the lock is taken, since it decides whether a held lock is also shown in a
    // message. It is true only when the caller supplied a way to show the editor and this is not a
    // check.
    const bool editor = static_cast<bool>(showEditor) && !commandLine.check &&
                        readRunValues(commandLine.argumentText, silent).editor;
    if (const int status = takeWorkstation(state, editor); status != kExitSuccess) return status;

    const RunValues values = readRunValues(commandLine.argumentText, *state.messages);
    state.blnMatchAny = values.blnMatchAny;
    // A check turns a start-up that ended into a failed line and kExitConfig; other runs return
    // kExitStartupEnded.
    if (subStartup(state.env, state.services()).ended) {
        if (!commandLine.check) return kExitStartupEnded;
        std::printf(
            "FAILED  workstation and data set: start-up ended (the reason is on standard "
            "error): check VADIVUD.CFG in RURUVUZ and the data set it names\n");
        return kExitConfig;
    }
    if (commandLine.check) {
        buildConfigPaths(state);
        const QStringList problems = loadConfiguration(state);
        std::printf("ok      workstation and data set %s\n",
                    workstationConfigPath(*state.system).toLocal8Bit().constData());
        for (const QString& problem : problems)
            std::printf("FAILED  configuration file: %s\n", problem.toLocal8Bit().constData());
        const int status = checkInstallation(state, commandLine, values);
        // A configuration file that could not be read decides the status even when the checks
        // themselves succeed.
        return problems.isEmpty() ? status : kExitConfig;
    }
    if (!values.dataSet.isEmpty()) {
        // The new data set takes effect through a second start-up, whatever the switch said.
        fnChangeDataSet(state.env, values.dataSet, state.services());
        if (subStartup(state.env, state.services()).ended) return kExitStartupEnded;
    }
    state.blnDeleteAfterPublish = true;
    // Must follow the last start-up: the paths are built from the CentralPath held at this moment,
    // and a change of data set may have replaced it.
    buildConfigPaths(state);
    loadConfiguration(state);

    if (values.editor) {
        // An empty showEditor counts as an editor that could not be shown. When the window does
        // open, the connections are left open, because the process lives on in it.
        state.editorShown = showEditor && showEditor(state);
        if (state.editorShown) return kExitSuccess;
        state.messages->show(QString(), QStringLiteral("The editor window cannot be shown"));
        return kExitStartupEnded;
    }
    state.reporter.blnVerbose = false;
    if (usesConverter(state.config.FileTypes)) {
        // Said once, before any document: otherwise every drawing would fail on its own.
        const QString problem = fnConverterProblem(state.exportContext.tools);
        if (!problem.isEmpty()) {
            printLine(problem + QLatin1String("; no request was handled"));
            subCloseDown(state);
            return kExitSomeFailed;
        }
    }
    try {
        counts = runPublish(state, false, nullptr);
    } catch (const std::exception& e) {
        state.messages->show(QString(), QString::fromUtf8(e.what()));
        // When runPublish throws, counts was never assigned; one failure is entered so that the
        // run cannot end as a success.
        counts.failures = 1;
    }
    subCloseDown(state);
    // Tested before the failures, so a stopped run reports the signal even if requests failed:
    // SIGINT, signal 2, gives 130 and SIGTERM, signal 15, gives 143.
    if (stopRequested()) {
        printLine(QLatin1String("stopped by ") +
                  (stopSignal() == SIGINT ? QLatin1String("SIGINT") : QLatin1String("SIGTERM")) +
                  QLatin1String("; the request being handled, if any, is left pending"));
        return 128 + stopSignal();
    }
    // A run whose counts say it was not walked is a failure too, even with no failed request.
    return counts.failures > 0 || !counts.walked ? kExitSomeFailed : kExitSuccess;
}

}  // namespace

int Main(AppState& state, const CommandLine& commandLine, const ShowEditorFn& showEditor) {
    // Taken before the lock and start-up, so the time in the metrics covers them as well.
    const QDateTime started = QDateTime::currentDateTime();
    RunCounts counts;
    const int status = mainSequence(state, commandLine, showEditor, counts);
    // Another publisher's run, a check and the editor leave the last run's summary alone.
    if (commandLine.metricsFile.isEmpty() || commandLine.check || status == kExitLocked ||
        state.editorShown)
        return status;
    RunMetrics metrics;
    metrics.started = started;
    metrics.ended = QDateTime::currentDateTime();
    // Goes through the whole list of labels and not just the outcomes that were counted, so the
    // file has the same rows after each run.
    for (const QString& label : fnRequestOutcomeLabels())
        metrics.requestsByOutcome.append({label, counts.byOutcome.value(label)});
    metrics.documentsExported = counts.exported;
    metrics.exitStatus = status;
    const QString problem = fnWriteMetricsFile(commandLine.metricsFile, metrics);
    // A metrics file that cannot be written is reported on standard error but leaves the exit
    // status as the run set it.
    if (!problem.isEmpty()) printLine(problem);
    return status;
}

// Closes the connections but leaves the lock and the temporary folder alone: they belong to
// AppState and go when it is destroyed, after the connections that use files there.
void subCloseDown(AppState& state) {
    state.pump.processEvents();
    state.env.connections.closeAll();
    state.pump.processEvents();
}

}  // namespace vpub
