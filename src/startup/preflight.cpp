/*
 * Runs the checks of `--check` one after another and hands each result to the caller's print
 * function as soon as it is known. A check builds a CheckResult: details such as a version are
 * added to `what`, and `problem` stays empty unless something failed, when it holds the cause and
 * the remedy. fnRunChecks sets the order, works out which folders to probe and combines the
 * results, so a failed check does not stop the later ones. Programs are started through runAndWait
 * with the state's pump, and folders are tried by making a temporary file in them.
 */
#include "startup/preflight.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include "config/path_maps.h"
#include "database/connection.h"
#include "database/data_set_connections.h"
#include "database/db_error.h"
#include "database/table_access.h"
#include "export/export_context.h"
#include "export/office_run.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/state_folder.h"
#include "publish/publish_run.h"
#include "publish/selection_rules.h"
#include "startup/app_state.h"

namespace vpub {

namespace {

// Limit for each program started directly by the checks below. It applies per call, so cjkFont,
// with its three calls, may wait up to 90 seconds in all.
constexpr int kVersionTimeOutMs = 30000;

// Opens the publish database as the settings describe it and looks for the main table. A DbError
// becomes a failed result here, so the remaining checks still run.
CheckResult publishDatabase(AppState& s) {
    const PublisherSettings& settings = s.config.settings;
    // The type is compared in upper case, so "adosql" counts as a server too; the label then shows
    // "(server)" in place of the location.
    CheckResult r{QLatin1String("publish database ") +
                      (settings.PUBLISHDB_TYPE.toUpper() == QLatin1String("ADOSQL")
                           ? QStringLiteral("(server)")
                           : settings.PUBLISHDB_MAINDB_LOCATION),
                  {}};
    // Fetched outside the try block because the handler below also reads it. A missing credential
    // does not end the check: the connection is tried all the same, and what is missing is
    // mentioned only if a DbError follows.
    const auto credential = s.env.connections.credentialFor(settings.PUBLISHDB_PROVIDER_STRING);
    try {
        const auto publish = openPublishConnection(settings, credential.password, s.services());
        const QString table = settings.PUBLISHDB_TABLE_MAIN.trimmed();
        if (!publish->findTable(table))
            r.problem = QLatin1String("the publish table ") + table +
                        QLatin1String(" is missing: set PUBLISHDB_TABLE_MAIN in Vpublisher.Ini");
        publish->close();
    } catch (const DbError& e) {
        r.problem = e.description() + QLatin1String(": set PUBLISHDB_TYPE, ") +
                    QLatin1String(
                        "PUBLISHDB_PROVIDER_STRING and PUBLISHDB_MAINDB_LOCATION in "
                        "Vpublisher.Ini");
        if (!credential.missing.isEmpty())
            r.problem += QLatin1String(" (") + credential.missing + QLatin1Char(')');
    }
    return r;
}

// ok() is the one thing asked of the table object, and it does not tell an unopened database from
// a missing table, so the message names both causes.
CheckResult requestTable(AppState& s) {
    CheckResult r{QStringLiteral("request table PublishRequest"), {}};
    DbTable requests(s.env.connections, QStringLiteral("PublishRequest"), QStringLiteral("KORDB"),
                     s.services());
    if (!requests.ok())
        r.problem = QStringLiteral(
            "the main database cannot be opened or has no PublishRequest table: check the data "
            "set (vpub-dataset create makes one)");
    return r;
}

// Runs `program --version`; the first line it prints is shown with the result.
CheckResult programVersion(AppState& s, const QString& what, const QString& program,
                           const QString& change) {
    ProcessRequest request;
    request.program = toNativePath(program);
    request.arguments = {QStringLiteral("--version")};
    request.timeoutMs = kVersionTimeOutMs;
    request.ownProcessGroup = true;
    const ProcessOutcome out = runAndWait(request, &s.pump);
    // Only the first line is kept, without a trailing carriage return: output "10.02.1\nmore" for
    // a program "gs" labelled "Ghostscript" gives "Ghostscript gs (10.02.1)". Empty output from a
    // successful call leaves the label as it is.
    const QString first =
        QString::fromLocal8Bit(out.stdOut).section(QLatin1Char('\n'), 0, 0).trimmed();
    CheckResult r{what + QLatin1Char(' ') + program, {}};
    // `started` is tested first because the two failures take their text from different places:
    // errorText for a program that never ran, fnProcessFailure for one that ran and failed.
    if (!out.started)
        r.problem =
            QLatin1String("cannot be started: ") + out.errorText + QLatin1String("; ") + change;
    else if (!out.ok())
        r.problem = QLatin1String("failed on --version: ") + fnProcessFailure(out) +
                    QLatin1String("; ") + change;
    else if (!first.isEmpty())
        r.what += QLatin1String(" (") + first + QLatin1Char(')');
    return r;
}

// Asks fnConverterProblem first and returns its text without starting anything; the converter is
// run for its version only when that finds nothing wrong.
CheckResult converter(AppState& s) {
    const QString problem = fnConverterProblem(s.exportContext.tools);
    if (!problem.isEmpty()) return {QStringLiteral("converter zuzavizar"), problem};
    return programVersion(s, QStringLiteral("converter"), fnConverterProgram(s.exportContext.tools),
                          QStringLiteral("reinstall the package"));
}

// The recogniser's language packs, as the converter lists them; with the text layer on, each
// language it is to read must be among them, or scanned pages are published without text.
CheckResult textLayerLanguages(AppState& s) {
    const PublisherSettings& settings = s.config.settings;
    ProcessRequest request;
    request.program = toNativePath(fnConverterProgram(s.exportContext.tools));
    request.arguments = {QStringLiteral("--languages")};
    request.timeoutMs = kVersionTimeOutMs;
    request.ownProcessGroup = true;
    const ProcessOutcome out = runAndWait(request, &s.pump);
    // Each line is trimmed because the names are later compared as whole strings, where a trailing
    // carriage return would make an installed language look missing.
    QStringList lines = QString::fromUtf8(out.stdOut).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& line : lines) line = line.trimmed();
    // value(0) gives an empty string when nothing was printed, where first() would need a
    // non-empty list. "folder /usr/share/tessdata" loses its seven-character prefix and leaves the
    // list, so `lines` then holds just the languages.
    const QString folder =
        lines.value(0).startsWith(QLatin1String("folder ")) ? lines.takeFirst().mid(7) : QString();
    CheckResult r{QStringLiteral("text layer language packs"), {}};
    if (!settings.TEXT_LAYER) r.what += QStringLiteral(" (text layer off)");
    // With the text layer off, a converter that cannot list its languages is only noted in `what`;
    // `problem` stays empty and the check passes.
    if (!out.ok()) {
        if (settings.TEXT_LAYER)
            r.problem = QLatin1String("the converter cannot list them: ") + fnProcessFailure(out) +
                        QLatin1String(
                            "; install libtesseract5 and tesseract-ocr-eng, or set "
                            "TEXT_LAYER=False in Vpublisher.Ini");
        else
            r.what += QLatin1String(": none (") + fnProcessFailure(out) + QLatin1Char(')');
        return r;
    }
    r.what += QLatin1String(" in ") + folder + QLatin1String(": ") +
              (lines.isEmpty() ? QStringLiteral("none") : lines.join(QLatin1String(", ")));
    // With the layer off the list is for information, so no language is required.
    if (!settings.TEXT_LAYER) return r;
    // An empty setting asks for "eng", so English must be installed even when no language is
    // named.
    const QString wanted = settings.TEXT_LAYER_LANGUAGES.trimmed().isEmpty()
                               ? QStringLiteral("eng")
                               : settings.TEXT_LAYER_LANGUAGES.trimmed();
    QStringList missing, packages;
    // Names are compared exactly, so case and spaces around '+' count. With "eng+chi_sim" and only
    // "eng" listed, `missing` gets "chi_sim" and `packages` gets "tesseract-ocr-chi-sim": package
    // names are in lower case with hyphens.
    for (const QString& name : wanted.split(QLatin1Char('+')))
        if (!lines.contains(name)) {
            missing << name;
            packages << QLatin1String("tesseract-ocr-") +
                            name.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
        }
    // Added before the verdict, so a failed line also shows the full list of wanted languages
    // beside those found.
    r.what += QLatin1String(" (text layer on: ") + wanted + QLatin1Char(')');
    if (!missing.isEmpty())
        r.problem = QLatin1String("TEXT_LAYER_LANGUAGES names ") +
                    missing.join(QLatin1String(", ")) +
                    QLatin1String(
                        ", which is not installed, so scanned pages are published "
                        "without text: install ") +
                    packages.join(QLatin1Char(' ')) +
                    QLatin1String(", or change TEXT_LAYER_LANGUAGES in Vpublisher.Ini");
    return r;
}

CheckResult officeSuite(AppState& s) {
    QString why;
    ExportCall call(s.exportContext);
    call.services = s.services();
    // An empty version means failure, with the reason left in `why`; otherwise the version goes
    // into the label.
    const QString version = fnOfficeVersion(call, why);
    CheckResult r{QLatin1String("office suite ") + s.exportContext.tools.officeProgram, {}};
    if (version.isEmpty())
        r.problem = why + QLatin1String(
                              "; install libreoffice-writer, libreoffice-calc and "
                              "libreoffice-impress");
    else
        r.what += QLatin1String(" (") + version + QLatin1Char(')');
    return r;
}

// Chinese, Japanese and Korean text in Office documents needs a font that has its characters:
// the office suite brings none, and without one such text is published as empty boxes.
CheckResult cjkFont(AppState& s) {
    CheckResult r{QStringLiteral("font for Chinese, Japanese and Korean text"), {}};
    const QString change = QStringLiteral(
        "install fonts-noto-cjk or fonts-wqy-microhei, or such text in Office "
        "documents is published as empty boxes");
    QStringList missing;
    QString family;
    // Each language is asked for separately, since a font may cover one and lack the others. The
    // result names every language left uncovered.
    for (const char* language : {"zh-cn", "ja", "ko"}) {
        ProcessRequest request;
        request.program = QStringLiteral("fc-list");
        request.arguments = {QStringLiteral(":lang=%1").arg(QLatin1String(language)),
                             QStringLiteral("family")};
        request.timeoutMs = kVersionTimeOutMs;
        request.ownProcessGroup = true;
        const ProcessOutcome out = runAndWait(request, &s.pump);
        // If fc-list cannot be started for one language it will not start for the next either, so
        // the check ends here with a remedy of its own instead of blaming the fonts.
        if (!out.started) {
            r.problem = QLatin1String("fc-list cannot be started: ") + out.errorText +
                        QLatin1String("; install fontconfig");
            return r;
        }
        // fc-list prints a line per matching font and nothing when none matches, so an empty first
        // line marks the language as missing. A font may list several names, separated by commas:
        // "Noto Sans CJK JP,Noto Sans CJK JP Black" gives "Noto Sans CJK JP". `family` keeps the
        // first one found, for the label.
        const QString first = QString::fromLocal8Bit(out.stdOut)
                                  .section(QLatin1Char('\n'), 0, 0)
                                  .section(QLatin1Char(','), 0, 0)
                                  .trimmed();
        if (first.isEmpty())
            missing << QLatin1String(language);
        else if (family.isEmpty())
            family = first;
    }
    if (!missing.isEmpty())
        r.problem = QLatin1String("no installed font covers ") + missing.join(QLatin1String(", ")) +
                    QLatin1String("; ") + change;
    else
        r.what += QLatin1String(" (") + family + QLatin1Char(')');
    return r;
}

CheckResult writableFolder(const QString& what, const QString& folder, const QString& change) {
    CheckResult r{what + QLatin1Char(' ') + folder, fnFolderNotWritable(folder)};
    // The remedy is added only to an existing problem; added to an empty one, it would turn a pass
    // into a failure.
    if (!r.ok()) r.problem += QLatin1String("; ") + change;
    return r;
}

// Checks in three steps, each with its own remedy: the setting must be filled in, the path maps
// must yield a local path, and that folder must take a file.
CheckResult fileStore(AppState& s) {
    const QString stored = s.config.settings.FILE_STORE_PATH.trimmed();
    if (stored.isEmpty())
        return {QStringLiteral("file store"),
                QStringLiteral("FILE_STORE_PATH is not set: set it in Vpublisher.Ini")};
    // The stored path may be written in a form that needs a row of the path maps. The label shows
    // the stored form if mapping fails and the mapped path once it succeeds, as that is the folder
    // probed.
    const LocalPath store = fnLocalPath(stored, s.config.PathMaps);
    if (!store.ok())
        return {QLatin1String("file store ") + stored,
                store.problem + QLatin1String("; add a row to VpubPaths.Ini")};
    return writableFolder(QStringLiteral("file store"), store.path,
                          QStringLiteral("let the publisher's user write there (with the "
                                         "service: add it to ReadWritePaths=), or change "
                                         "FILE_STORE_PATH in Vpublisher.Ini"));
}

// An empty list lets no document pass: every request would fail on the selection rules and
// be removed, which on a new data set is never what the site meant.
CheckResult selectionRules(AppState& s) {
    CheckResult r{QLatin1String("selection rules ") + s.strSelectFile, {}};
    // Only the main list must have rules; an empty AdditionalSelections is accepted.
    if (s.config.Selections.isEmpty()) {
        r.problem = QStringLiteral(
            "the list is empty, so no document passes and a run removes every request as "
            "\"failed selection\": write one rule per line, e.g. [DRGTYPE]='ASSEMBLY' (a "
            "document passes when any one matches)");
        return r;
    }
    // Both lists are parsed, and the first unreadable rule ends the check, so after correcting it
    // another may be reported.
    for (const SelectionList* list : {&s.config.Selections, &s.config.AdditionalSelections})
        for (const SelectionRule& rule : *list) {
            QString field, value;
            try {
                // Called for its exception alone: the field and value it fills in are not used.
                subParseCriterion(rule, field, value);
            } catch (const BadSelectionRule&) {
                r.problem = QLatin1String("the rule ") + rule +
                            QLatin1String(" cannot be read: write it as [FIELD]='value'");
                return r;
            }
        }
    // Counts the main list only, although the rules of the additional list were parsed as well.
    const qsizetype count = s.config.Selections.size();
    r.what += count == 1 ? QStringLiteral(" (1 rule)") : QStringLiteral(" (%1 rules)").arg(count);
    return r;
}

}  // namespace

// Both prefixes are eight characters wide, so the labels line up below each other.
QString CheckResult::line() const {
    return ok() ? QLatin1String("ok      ") + what
                : QLatin1String("FAILED  ") + what + QLatin1String(": ") + problem;
}

QString fnFolderNotWritable(const QString& folder) {
    const QString native = toNativePath(folder);
    if (!QFileInfo(native).isDir()) return QStringLiteral("no such folder");
    // Qt replaces XXXXXX with a unique part, so the probe meets no existing file, and deletes the
    // file when `probe` goes out of scope. Making a real file also detects a read-only mount,
    // which permission bits do not show.
    QTemporaryFile probe(QDir(native).filePath(QStringLiteral(".vpublisher-check-XXXXXX")));
    if (!probe.open()) return QLatin1String("cannot write there: ") + probe.errorString();
    return {};
}

bool fnRunChecks(AppState& s, const QString& metricsFile,
                 const std::function<void(const CheckResult&)>& print) {
    bool allOk = true;
    // Once false, allOk stays false, while the result is printed either way. Every check must go
    // through here to count in the return value.
    auto report = [&](const CheckResult& r) {
        allOk = allOk && r.ok();
        print(r);
    };
    // Each check runs inside its own report call, so its line is out before the next, possibly
    // slow, check begins.
    report(publishDatabase(s));
    report(requestTable(s));
    report(converter(s));
    report(textLayerLanguages(s));
    report(officeSuite(s));
    report(cjkFont(s));
    report(programVersion(s, QStringLiteral("Ghostscript"),
                          s.exportContext.tools.ghostscriptProgram,
                          QStringLiteral("install ghostscript")));
    report(fileStore(s));
    report(selectionRules(s));
    const QString tempChange = QStringLiteral("set TMPDIR to a folder the publisher may write");
    // Without a temporary folder both checks are left out, not failed. For a run folder /tmp/a/b,
    // the first probes /tmp/a and the second /tmp/a/b.
    if (s.tempFolder) {
        // The private folder, and the folder of this process inside it.
        report(writableFolder(QStringLiteral("temporary folder"),
                              QFileInfo(s.tempFolder->path()).absolutePath(), tempChange));
        report(writableFolder(QStringLiteral("run's temporary folder"), s.tempFolder->path(),
                              tempChange));
    }
    // With the local folder /srv/vpub, this probes /srv/vpub/TEMP if it exists and /srv/vpub
    // otherwise; the printed line shows whichever was probed.
    const QString work = s.env.workstation.LocalPath.trimmed() + QLatin1String("/TEMP");
    // The exports make this folder when it is missing; its parent must then take it.
    const QString workProbe =
        QFileInfo::exists(toNativePath(work)) ? work : s.env.workstation.LocalPath.trimmed();
    report(writableFolder(QStringLiteral("work folder"), workProbe,
                          QStringLiteral("let the publisher's user write the local folder "
                                         "(line 1 of VADIVUD.CFG)")));
    const QString converterFolder =
        QFileInfo(fnConverterProgram(s.exportContext.tools)).absolutePath();
    const QString reports = fnErrorReportFolder(converterFolder);
    // The order of the tests matters: mkpath runs only when the reports go to a folder of their
    // own that does not exist yet. The check may therefore leave a new empty folder behind, with
    // any parents it needed.
    if (reports == converterFolder || QFileInfo::exists(reports) || QDir().mkpath(reports))
        report(writableFolder(QStringLiteral("converter error reports"), reports,
                              QStringLiteral("set STATE_DIRECTORY or XDG_STATE_HOME to a folder "
                                             "the publisher may write")));
    else
        report({QLatin1String("converter error reports ") + reports,
                QStringLiteral("cannot be made; set STATE_DIRECTORY or XDG_STATE_HOME to a "
                               "folder the publisher may write")});
    // The folder is probed, not the file, so an existing metrics file is not touched. A relative
    // name is taken from the current working folder.
    if (!metricsFile.isEmpty())
        report(writableFolder(QStringLiteral("metrics folder"),
                              QFileInfo(metricsFile).absolutePath(),
                              QStringLiteral("let the publisher's user write there (with the "
                                             "service: add it to ReadWritePaths=)")));
    return allOk;
}

}  // namespace vpub
