#include "export/warm_distiller.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>

#include "export/distiller.h"
#include "export/export_context.h"
#include "export/warm_office.h"
#include "platform/files.h"
#include "platform/line_server.h"

namespace vpub {

namespace {

constexpr int kEndGraceMs = 2000;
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
// ("broken" when the interpreter could not be brought back), and "changed" when the job left
// definitions in global VM, which no restore undoes.
const char* const kProcedures = R"ps(/vpub.state 8 dict def
vpub.state /idle @IDLE@ put
vpub.state /globals //globaldict length put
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
  //globaldict length //vpub.state /globals get ne { ( changed) print } if
  (\n) print flush
} bind executeonly def
end
userdict /vpub.state undef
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
QString folderOf(const QString& path) {
    return QFileInfo(cleanAbsolute(path)).absolutePath();
}

// Ghostscript takes ":" in a permitted path as the end of the path and "*" as a wildcard, so a
// folder holding either cannot be named to it exactly.
bool nameable(const QString& path) {
    return !path.contains(QLatin1Char(':')) && !path.contains(QLatin1Char('*'));
}

QString partialPrefix() {
    return partialFilePrefix(QStringLiteral("vpub"));
}

void addUnique(QStringList& list, const QString& item) {
    if (!list.contains(item)) list.append(item);
}

}  // namespace

bool WarmDistiller::Folders::covers(const Folders& job) const {
    const auto within = [](const QStringList& have, const QStringList& want) {
        return std::all_of(want.begin(), want.end(),
                           [&](const QString& f) { return have.contains(f); });
    };
    return program == job.program && within(read, job.read) && within(write, job.write);
}

WarmDistiller::WarmDistiller(qint64 memoryLimitKiB) : memoryLimitKiB_(memoryLimitKiB) {}

WarmDistiller::~WarmDistiller() {
    stop(kEndGraceMs);
}

qint64 WarmDistiller::pid() const {
    return server_ && server_->running() ? server_->pid() : 0;
}

QString WarmDistiller::takeFallbackNotice() {
    if (unavailable_.isEmpty() || noticeTaken_) return {};
    noticeTaken_ = true;
    return QLatin1String("The distiller is not kept running (") + unavailable_ +
           QLatin1String("): each PostScript file starts a distiller of its own");
}

void WarmDistiller::stop(int graceMs) {
    // Its input closed, Ghostscript ends its idle file and quits.
    if (server_) server_->close(graceMs);
    server_.reset();
}

bool WarmDistiller::ensureRunning(const Folders& job, int timeOutMs, EventPump* pump) {
    if (server_ && server_->running() && running_.covers(job)) return true;
    // The new program may also use the folders of the one it replaces, so that jobs in two sets
    // of folders do not replace it each time.
    Folders needed = job;
    if (server_ && running_.program == job.program) {
        for (const QString& folder : running_.read) addUnique(needed.read, folder);
        for (const QString& folder : running_.write) addUnique(needed.write, folder);
    }
    stop(kEndGraceMs);
    if (!folder_)
        folder_ = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                  QLatin1String("/vpub-distiller-XXXXXX"));
    if (!folder_->isValid()) {
        unavailable_ = QLatin1String("no folder for its idle file: ") + folder_->errorString();
        return false;
    }
    const QString idle = cleanAbsolute(folder_->filePath(QStringLiteral("idle.pdf")));
    if (!nameable(idle)) {
        unavailable_ = QLatin1String("the temporary folder ") + folder_->path() +
                       QLatin1String(" holds a character Ghostscript cannot be told about");
        return false;
    }
    ProcessRequest request;
    request.program = needed.program;
    request.arguments = {QStringLiteral("-q"),
                         QStringLiteral("-dNOPAUSE"),
                         QStringLiteral("-dBATCH"),
                         QStringLiteral("-dSAFER"),
                         QStringLiteral("-sDEVICE=pdfwrite"),
                         QLatin1String("-sOutputFile=") + fnLiteralOutputName(idle)};
    for (const QString& folder : needed.read)
        request.arguments << QLatin1String("--permit-file-read=") + folder + QLatin1Char('/');
    // In the output folders it may write the partial files of this process alone.
    for (const QString& folder : needed.write)
        request.arguments << QLatin1String("--permit-file-write=") + folder + QLatin1Char('/') +
                                 partialPrefix() + QLatin1Char('*');
    request.arguments << QLatin1String("--permit-file-write=") + idle << QStringLiteral("-");
    request.ownProcessGroup = true;
    server_ = std::make_unique<LineServer>(request, LineServer::ErrorOutput::Kept);
    ++starts_;
    if (!server_->start()) {
        unavailable_ = QLatin1String("the distiller ") + needed.program +
                       QLatin1String(" cannot be started: ") + server_->errorText();
        server_.reset();
        return false;
    }
    running_ = needed;
    const QByteArray token = newToken();
    QByteArray procedures(kProcedures);
    procedures.replace("@IDLE@", hexPath(fnLiteralOutputName(idle)));
    procedures.replace("@TOKEN@", hexString(token));
    server_->writeLine(procedures);
    const int greetingMs = timeOutMs > 0 ? std::max(timeOutMs, kGreetingMinMs) : 0;
    const QString program = needed.program;
    for (;;) {
        const LineServer::Reply reply = server_->readLine(greetingMs, pump);
        switch (reply.state) {
            case LineServer::Reply::State::Line:
                if (reply.line.trimmed().isEmpty()) continue;
                if (reply.line == token + " ready") return true;
                unavailable_ = program + QLatin1String(" did not answer as Ghostscript does: ") +
                               QString::fromLocal8Bit(reply.line.trimmed());
                break;
            case LineServer::Reply::State::Ended:
                unavailable_ =
                    program + QLatin1String(" ended without answering as Ghostscript does");
                break;
            case LineServer::Reply::State::TimedOut:
                unavailable_ =
                    program +
                    QStringLiteral(" did not answer within %1 seconds").arg(greetingMs / 1000.0);
                break;
            case LineServer::Reply::State::Stopped:
                unavailable_ = QStringLiteral("stopped while it started");
                break;
        }
        stop(0);
        return false;
    }
}

std::optional<ProcessOutcome> WarmDistiller::run(const Job& job, int timeOutMs, EventPump* pump,
                                                 const std::function<void()>& onStarted) {
    if (!unavailable_.isEmpty()) return std::nullopt;
    Folders needed;
    needed.program = job.program;
    addUnique(needed.read, folderOf(job.postScript));
    if (!job.jobOptions.isEmpty()) addUnique(needed.read, folderOf(job.jobOptions));
    needed.write = {folderOf(job.output)};
    const bool named = std::all_of(needed.read.begin(), needed.read.end(), nameable) &&
                       nameable(needed.write.first());
    if (!named || !QFileInfo(job.output).fileName().startsWith(partialPrefix()))
        return std::nullopt;

    const QByteArray token = newToken();
    const QByteArray line =
        hexString(token) + ' ' +
        (job.jobOptions.isEmpty() ? QByteArray("//null") : hexPath(cleanAbsolute(job.jobOptions))) +
        ' ' + hexPath(cleanAbsolute(job.postScript)) + ' ' +
        hexPath(fnLiteralOutputName(cleanAbsolute(job.output))) + " vpub.distil /job get exec";
    // A program that ended while idle is replaced before the job reaches it.
    if (!ensureRunning(needed, timeOutMs, pump)) return std::nullopt;
    if (!server_->writeLine(line)) {
        stop(0);
        if (!ensureRunning(needed, timeOutMs, pump) || !server_->writeLine(line))
            return std::nullopt;
    }
    ProcessOutcome out;
    out.started = true;
    out.pid = server_->pid();
    if (onStarted) onStarted();

    QElapsedTimer clock;
    clock.start();
    const QByteArray marker = token + ' ';
    for (;;) {
        // The job's time-out covers the whole job, however many lines it prints.
        const int left =
            timeOutMs > 0 ? std::max<int>(1, timeOutMs - int(clock.elapsed())) : timeOutMs;
        const LineServer::Reply reply = server_->readLine(left, pump);
        switch (reply.state) {
            case LineServer::Reply::State::Line:
                if (!reply.line.startsWith(marker)) {
                    out.stdOut += reply.line + '\n';
                    continue;
                }
                finishJob(reply.line.mid(marker.size()).split(' '), out);
                return out;
            case LineServer::Reply::State::TimedOut:
                out.timedOut = true;
                out.errorText = QStringLiteral("Timed Out");
                break;
            case LineServer::Reply::State::Stopped:
                out.stopped = true;
                out.errorText = QStringLiteral("Stopped");
                break;
            case LineServer::Reply::State::Ended:
                // Ended in the middle of the job (crashed, or the document quit the
                // interpreter): judged as a process of its own that ended so.
                out.finished = true;
                out.crashed = reply.crashed;
                out.exitCode = reply.exitCode;
                if (out.crashed) out.errorText = QStringLiteral("The distiller ended abnormally");
                break;
        }
        out.stdErr = server_->takeErrorOutput();
        stop(0);  // its process group is gone already
        return out;
    }
}

void WarmDistiller::finishJob(const QList<QByteArray>& words, ProcessOutcome& out) {
    out.finished = true;
    out.exitCode = words.value(0) == "ok" ? 0 : 1;
    out.stdErr = server_->takeErrorOutput();
    // A job that upset the interpreter beyond its own restore, or left definitions that the
    // next job would see, leaves a program that is not to be trusted with the next job.
    if (words.value(0) == "broken")
        stop(0);
    else if (words.contains("changed"))
        stop(kEndGraceMs);
    else if (memoryLimitKiB_ > 0 && fnResidentKiB(server_->pid()) > memoryLimitKiB_)
        stop(kEndGraceMs);
}

WarmDistillerForContext::WarmDistillerForContext(ExportContext* context) : context_(context) {
    if (!context_ || context_->warmDistiller || !context_->tools.keepDistillerRunning) return;
    distiller_ = std::make_unique<WarmDistiller>(context_->tools.distillerMemoryLimitKiB);
    context_->warmDistiller = distiller_.get();
}

WarmDistillerForContext::~WarmDistillerForContext() {
    if (distiller_) context_->warmDistiller = nullptr;
}

}  // namespace vpub
