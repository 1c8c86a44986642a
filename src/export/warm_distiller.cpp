#include "export/warm_distiller.h"

#include <fcntl.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>

#include "export/pdfwrite_names.h"
#include "platform/line_server.h"

namespace vpub {

namespace {

constexpr int kEndGraceMs = 2000;
// The folders of the program's own folder: the job's files put in for it, its output, and its
// TMPDIR.
constexpr const char* kInFolder = "in";
constexpr const char* kOutFolder = "out";
constexpr const char* kTempFolder = "tmp";
// Ghostscript starts in a fraction of a second; on a loaded machine it gets at least this long
// to answer its greeting, whatever a job's own time-out.
constexpr int kGreetingMinMs = 10000;

// What the kept Ghostscript runs first: the procedures of a job, then the greeting line. A job
// is "token options-or-null postscript output vpub.distil /job get exec", every text a hex
// string. The job's output is set after its save, so that the restore brings back the idle file
// as the output with everything else, and switching to it completes the job's PDF. Every name
// a job's own code might redefine is bound to the system's operator before any job runs, and
// the job's state (its token above all) is out of the job's reach: its dictionary has no name,
// and the procedures that hold it are execute-only. The job's line ends with "ok" or "failed"
// ("broken" when the interpreter could not be brought back), and "changed" when the job changed
// what is kept in global VM, which no restore undoes: an entry of globaldict, of the global
// font directory or of any resource category's global instances added, removed or replaced (a
// Type 3 font named "Helvetica" would change what the next job prints). Copies of those
// dictionaries are taken once the program is up; the standard fonts are loaded first, so that
// a job that merely uses them changes nothing, while one that loads another font from disk
// counts as a change, since it cannot be told apart from a job that defines one.
const char* const kProcedures = R"ps(/vpub.state 8 dict def
vpub.state /idle @IDLE@ put
[/Courier /Courier-Bold /Courier-Oblique /Courier-BoldOblique /Helvetica /Helvetica-Bold
 /Helvetica-Oblique /Helvetica-BoldOblique /Helvetica-Narrow /Helvetica-Narrow-Bold
 /Helvetica-Narrow-Oblique /Helvetica-Narrow-BoldOblique /Times-Roman /Times-Bold
 /Times-Italic /Times-BoldItalic /AvantGarde-Book /AvantGarde-BookOblique /AvantGarde-Demi
 /AvantGarde-DemiOblique /Bookman-Demi /Bookman-DemiItalic /Bookman-Light /Bookman-LightItalic
 /NewCenturySchlbk-Bold /NewCenturySchlbk-BoldItalic /NewCenturySchlbk-Italic
 /NewCenturySchlbk-Roman /Palatino-Bold /Palatino-BoldItalic /Palatino-Italic /Palatino-Roman
 /Symbol /ZapfChancery-MediumItalic /ZapfDingbats]
{ dup /Font resourcestatus { pop pop findfont pop } { pop } ifelse } forall
/vpub.eqv {
  1 index type /arraytype eq 1 index type /arraytype eq and {
    2 copy length exch length ne { pop pop //false } {
      //true 0 1 3 index length 1 sub {
        3 index 1 index get 3 index 2 index get eq exch pop and
      } for
      3 1 roll pop pop
    } ifelse
  } { eq } ifelse
} bind def
/vpub.take {
  dup length dict 1 index {
    dup type /arraytype eq { dup length array copy } if
    2 index 3 1 roll put
  } forall
  2 array astore
} bind def
/vpub.same {
  aload pop
  1 index length 1 index length ne { pop pop //false } {
    //true 3 1 roll exch {
      2 index 2 index known { 2 index 2 index get //vpub.eqv exec } { pop //false } ifelse
      exch pop 3 -1 roll and exch
    } forall
    pop
  } ifelse
} bind def
vpub.state /watched [
  [ globaldict GlobalFontDirectory
    /Category /Category findresource /.Instances get {
      pop /Category findresource dup /.Instances known { /.Instances get } { pop } ifelse
    } forall
  ] { //vpub.take exec } forall
] put
/vpub.unchanged {
  //true //vpub.state /watched get { //vpub.same exec and } forall
} bind executeonly def
/vpub.distil 2 dict def
vpub.distil begin
/fail {
  //$error /newerror get {
    (\nError: ) print //$error /errorname get //==only exec ( in ) print
    //$error /command get //==only exec (\n) print //false
  } { //true } ifelse
} bind executeonly def
/job {
  //false setglobal
  //vpub.state /output 3 -1 roll put
  //vpub.state /postscript 3 -1 roll put
  //vpub.state /options 3 -1 roll put
  //vpub.state /token 3 -1 roll put
  {
    //vpub.state /save save put
    //$error /newerror //false put
    << /OutputFile //vpub.state /output get >> setpagedevice
    //vpub.state /pages currentpagedevice /PageCount get put
    {
      //vpub.state /options get dup //null eq { pop } { run } ifelse
      //vpub.state /postscript get run
      currentpagedevice /PageCount get //vpub.state /pages get eq { showpage } if
    } stopped { //fail exec } { //true } ifelse
    count 1 roll count 1 sub { pop } repeat
    cleardictstack
    //vpub.state /save get restore
    //false setglobal
    << /OutputFile //vpub.state /idle get >> setpagedevice
    { ( ok) } { ( failed) } ifelse
  } stopped {
    //fail exec pop ( broken)
  } if
  (\n) print //vpub.state /token get print print
  //vpub.unchanged exec not { ( changed) print } if
  (\n) print flush
} bind executeonly def
end
userdict /vpub.state undef
userdict /vpub.unchanged undef
userdict /vpub.eqv undef
userdict /vpub.take undef
userdict /vpub.same undef
(\n) print @TOKEN@ print ( ready\n) print flush)ps";

// A text as a PostScript hex string: no name, however it is written, can end the string or
// change what the interpreter runs.
QByteArray hexString(const QByteArray& bytes) {
    return '<' + bytes.toHex() + '>';
}
QByteArray hexPath(const QString& path) {
    return hexString(QFile::encodeName(path));
}

QByteArray newToken() {
    return QByteArray::number(QRandomGenerator::global()->generate64(), 36);
}

QString cleanAbsolute(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}
// Ghostscript takes ":" in a permitted path as the end of the path and "*" as a wildcard, so a
// folder holding either cannot be named to it exactly.
bool nameable(const QString& path) {
    return !path.contains(QLatin1Char(':')) && !path.contains(QLatin1Char('*'));
}

KeptSupervisor::Rules distillerRules(qint64 memoryLimitKiB) {
    KeptSupervisor::Rules rules;
    rules.memoryLimitKiB = memoryLimitKiB;
    rules.endGraceMs = kEndGraceMs;
    rules.fallbackNotice = QStringLiteral(
        "The distiller is not kept running (%1): each PostScript file starts a distiller of its "
        "own");
    return rules;
}

}  // namespace

// Ghostscript as a kept program: started with the procedures above, it greets with a token of
// its own; each job is one line, answered by a line that starts with the job's token.
class DistillerProgram final : public KeptProgram {
public:
    // The job's files as the program sees them.
    struct Staged {
        QString postScript;
        QString jobOptions;
        QString output;
    };

    // The Ghostscript the next job is for: a program of another name is replaced.
    void use(const QString& program) { wanted_ = program; }
    // What the next job's answer starts with, and what runs once the job is handed over.
    void expect(const QByteArray& token, const std::function<void()>& onStarted) {
        token_ = token;
        onStarted_ = onStarted;
    }

    KeptStart start(int timeOutMs, EventPump* pump) override {
        KeptStart started;
        started.outcome = KeptStart::Outcome::Unavailable;
        if (!folder_) {
            folder_ = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                      QLatin1String("/vpub-distiller-XXXXXX"));
            for (const char* sub : {kInFolder, kOutFolder, kTempFolder})
                if (folder_->isValid()) QDir(folder_->path()).mkdir(QLatin1String(sub));
        }
        if (!folder_->isValid()) {
            started.reason =
                QLatin1String("no folder for its idle file: ") + folder_->errorString();
            return started;
        }
        const QString idle = cleanAbsolute(folder_->filePath(QStringLiteral("idle.pdf")));
        if (!nameable(idle)) {
            started.reason = QLatin1String("the temporary folder ") + folder_->path() +
                             QLatin1String(" holds a character Ghostscript cannot be told about");
            return started;
        }
        const QString program = wanted_;
        ProcessRequest request;
        request.program = program;
        request.arguments = {QStringLiteral("-q"),
                             QStringLiteral("-dNOPAUSE"),
                             QStringLiteral("-dBATCH"),
                             QStringLiteral("-dSAFER"),
                             QStringLiteral("-sDEVICE=pdfwrite"),
                             QLatin1String("-sOutputFile=") + fnLiteralOutputName(idle)};
        // A job reads only what was put in for it and writes only what is taken out for it: the
        // program is never told about the folders of the job's own files. -dSAFER also lets it
        // use its TMPDIR, so that is a folder of its own, holding nothing but its scratch files.
        request.arguments << QLatin1String("--permit-file-read=") + stagePath(kInFolder) +
                                 QLatin1Char('/')
                          << QLatin1String("--permit-file-write=") + stagePath(kOutFolder) +
                                 QLatin1Char('/')
                          << QLatin1String("--permit-file-write=") + idle << QStringLiteral("-");
        request.workingFolder = stagePath(kTempFolder);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), stagePath(kTempFolder));
        request.environment = environment;
        request.ownProcessGroup = true;
        server_ = std::make_unique<LineServer>(request, LineServer::ErrorOutput::Kept);
        started.launched = true;
        if (!server_->start()) {
            started.reason = QLatin1String("the distiller ") + program +
                             QLatin1String(" cannot be started: ") + server_->errorText();
            return started;
        }
        runningProgram_ = program;
        const QByteArray token = newToken();
        QByteArray procedures(kProcedures);
        procedures.replace("@IDLE@", hexPath(fnLiteralOutputName(idle)));
        procedures.replace("@TOKEN@", hexString(token));
        server_->writeLine(procedures);
        const int greetingMs = timeOutMs > 0 ? std::max(timeOutMs, kGreetingMinMs) : 0;
        for (;;) {
            const LineServer::Reply reply = server_->readLine(greetingMs, pump);
            switch (reply.state) {
                case LineServer::Reply::State::Line:
                    if (reply.line.trimmed().isEmpty()) continue;
                    if (reply.line == token + " ready") {
                        started.outcome = KeptStart::Outcome::Ready;
                        return started;
                    }
                    started.reason = program +
                                     QLatin1String(" did not answer as Ghostscript does: ") +
                                     QString::fromLocal8Bit(reply.line.trimmed());
                    break;
                case LineServer::Reply::State::Ended:
                    started.reason =
                        program + QLatin1String(" ended without answering as Ghostscript does");
                    break;
                case LineServer::Reply::State::TimedOut:
                    started.reason = program + QStringLiteral(" did not answer within %1 seconds")
                                                   .arg(greetingMs / 1000.0);
                    break;
                case LineServer::Reply::State::Stopped:
                    started.reason = QStringLiteral("stopped while it started");
                    break;
            }
            return started;
        }
    }

    bool healthy() const override {
        return server_ && server_->running() && runningProgram_ == wanted_;
    }

    KeptReply run(const QByteArray& job, int timeOutMs, EventPump* pump) override {
        KeptReply reply;
        if (!server_->writeLine(job)) {
            reply.state = KeptReply::State::NotTaken;
            return reply;
        }
        if (onStarted_) onStarted_();
        // The job's time-out covers the whole job, however many lines it prints. Ending in the
        // middle of the job (a crash, or the document quit the interpreter) is judged as a
        // process of its own that ended so.
        const QByteArray marker = token_ + ' ';
        reply = readKeptReply(*server_, timeOutMs, pump, [&marker](const QByteArray& line) {
            return line.startsWith(marker) ? std::optional(line.mid(marker.size())) : std::nullopt;
        });
        if (reply.state == KeptReply::State::Answered)
            reply.after = afterAnswer(reply.answer.split(' '));
        reply.errors = server_->takeErrorOutput();
        return reply;
    }

    void stop(int graceMs) override {
        // Its input closed, Ghostscript ends its idle file and quits.
        if (server_) server_->close(graceMs);
        server_.reset();
    }

    qint64 memoryPid() const override { return runningPid(); }
    qint64 runningPid() const { return server_ && server_->running() ? server_->pid() : 0; }

    // Puts the job's files where the program may read them: linked when they are on the same
    // file system, else copied. The output is written in the program's output folder.
    std::optional<Staged> stage(const WarmDistiller::Job& job) {
        clearStage();
        Staged staged;
        staged.postScript = stagePath(kInFolder) + QStringLiteral("/job.ps");
        staged.output = stagePath(kOutFolder) + QStringLiteral("/job.pdf");
        if (!job.jobOptions.isEmpty())
            staged.jobOptions = stagePath(kInFolder) + QStringLiteral("/job.joboptions");
        const auto put = [](const QString& from, const QString& to) {
            const QByteArray source = QFile::encodeName(cleanAbsolute(from));
            return ::linkat(AT_FDCWD, source.constData(), AT_FDCWD,
                            QFile::encodeName(to).constData(), AT_SYMLINK_FOLLOW) == 0 ||
                   QFile::copy(from, to);
        };
        if (!put(job.postScript, staged.postScript) ||
            (!job.jobOptions.isEmpty() && !put(job.jobOptions, staged.jobOptions))) {
            clearStage();
            return std::nullopt;
        }
        return staged;
    }

    void clearStage() {
        if (!folder_ || !folder_->isValid()) return;
        for (const char* sub : {kInFolder, kOutFolder}) {
            QDir folder(stagePath(sub));
            for (const QString& name : folder.entryList(QDir::AllEntries | QDir::Hidden |
                                                        QDir::System | QDir::NoDotAndDotDot))
                if (!QFile::remove(folder.filePath(name)))
                    QDir(folder.filePath(name)).removeRecursively();
        }
    }

private:
    // A job that upset the interpreter beyond its own restore, or left definitions that the
    // next job would see, leaves a program that is not to be trusted with the next job.
    static KeptReply::After afterAnswer(const QList<QByteArray>& words) {
        if (words.value(0) == "broken") return KeptReply::After::EndNow;
        if (words.contains("changed")) return KeptReply::After::End;
        return KeptReply::After::Keep;
    }

    QString stagePath(const char* sub) const {
        return cleanAbsolute(folder_->filePath(QLatin1String(sub)));
    }

    std::unique_ptr<QTemporaryDir> folder_;  // the idle file, and the job's files
    std::unique_ptr<LineServer> server_;
    QString wanted_;
    QString runningProgram_;
    QByteArray token_;
    std::function<void()> onStarted_;
};

WarmDistiller::WarmDistiller(qint64 memoryLimitKiB)
    : WarmDistiller(std::make_unique<DistillerProgram>(), memoryLimitKiB) {}

WarmDistiller::WarmDistiller(std::unique_ptr<DistillerProgram> program, qint64 memoryLimitKiB)
    : program_(program.get()), supervisor_(std::move(program), distillerRules(memoryLimitKiB)) {}

WarmDistiller::~WarmDistiller() = default;

qint64 WarmDistiller::pid() const {
    return program_->runningPid();
}

std::optional<ProcessOutcome> WarmDistiller::run(const Job& job, int timeOutMs, EventPump* pump,
                                                 const std::function<void()>& onStarted) {
    if (!unavailableReason().isEmpty()) return std::nullopt;
    if (!isDistillerPartialName(job.output)) return std::nullopt;
    // A program that ended while idle is replaced before the job reaches it.
    program_->use(job.program);
    if (!supervisor_.ensureRunning(timeOutMs, pump)) return std::nullopt;
    const std::optional<DistillerProgram::Staged> staged = program_->stage(job);
    if (!staged) return std::nullopt;

    const QByteArray token = newToken();
    const QByteArray line =
        hexString(token) + ' ' +
        (staged->jobOptions.isEmpty() ? QByteArray("//null") : hexPath(staged->jobOptions)) + ' ' +
        hexPath(staged->postScript) + ' ' + hexPath(fnLiteralOutputName(staged->output)) +
        " vpub.distil /job get exec";
    program_->expect(token, onStarted);
    const std::optional<KeptReply> reply = supervisor_.run(line, timeOutMs, pump);
    if (!reply) {
        program_->clearStage();
        return std::nullopt;
    }
    ProcessOutcome out;
    out.started = true;
    out.stdOut = reply->printed;
    out.stdErr = reply->errors;
    switch (reply->state) {
        case KeptReply::State::Answered:
            out.finished = true;
            out.exitCode = reply->answer.split(' ').value(0) == "ok" ? 0 : 1;
            break;
        case KeptReply::State::TimedOut:
            out.timedOut = true;
            out.errorText = QStringLiteral("Timed Out");
            break;
        case KeptReply::State::Stopped:
            out.stopped = true;
            out.errorText = QStringLiteral("Stopped");
            break;
        case KeptReply::State::Ended:
        case KeptReply::State::NotStarted:
        case KeptReply::State::NotTaken:
            out.finished = true;
            out.crashed = reply->crashed;
            out.exitCode = reply->exitCode;
            if (out.crashed) out.errorText = QStringLiteral("The distiller ended abnormally");
            break;
    }
    // What the program wrote goes where a program of its own would have written it.
    QFile::remove(job.output);
    if (QFileInfo::exists(staged->output)) QFile::rename(staged->output, job.output);
    program_->clearStage();
    return out;
}

}  // namespace vpub
