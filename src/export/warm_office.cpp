/*
 * Keeps one office suite running behind a helper process and feeds it print and PDF export jobs,
 * so that documents can share an instance. A public call packs its job into one JSON line, which
 * runJob gives to the supervisor; the supervisor works through the kept program's start, healthy,
 * run and stop, and runJob turns the reply into a Printed. The process id and socket path learned
 * from the helper's greeting tie these steps together: start sets them, the liveness checks read
 * the id, and stop clears both.
 */
#include "export/warm_office.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "platform/line_server.h"
#include "platform/paths.h"

namespace vpub {

namespace {

const QLatin1String kHelperName("vpub-office-print");
constexpr int kEndGraceMs = 6000;  // the helper asks the instance to end, then waits 5 s

// Returns an empty text when the helper looks startable. Checking before the launch lets the
// reason name the exact file, and start then returns with launched still unset.
QString helperStartProblem(const QString& helper) {
    const QFileInfo info(helper);
    if (!info.isFile()) return QLatin1String("the helper ") + helper + QLatin1String(" is missing");
    if (!info.isExecutable())
        return QLatin1String("the helper ") + helper + QLatin1String(" is not executable");
    return {};
}

// Whether the process still runs; a zombie (ended, not yet reaped) does not count. Read from
// /proc because the helper's end is noticed by its process object only while waiting on it.
bool alive(qint64 pid) {
    // A pid of 0 or below never reaches the open, so an instance that has not greeted yet counts
    // as not alive.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = stat.readAll();
    // The command name sits in parentheses and may hold spaces or parentheses itself, so only the
    // last one ends it. In "42 (a) b) S 1" that is index 8, and the state letter S stands two
    // further on, at index 10.
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.size() > close + 2 && text[close + 2] != 'Z' && text[close + 2] != 'X';
}

// The %1 in the notice is left unfilled here; the restart count and memory limit come straight
// from the caller's options.
KeptSupervisor::Rules officeRules(const WarmOffice::Options& options) {
    KeptSupervisor::Rules rules;
    rules.restartAfter = options.restartAfter;
    rules.memoryLimitKiB = options.memoryLimitKiB;
    rules.endGraceMs = kEndGraceMs;
    rules.fallbackNotice = QStringLiteral(
        "The office suite is not kept running (%1): each Office document starts one of its own");
    return rules;
}

}  // namespace

// The office instance as a kept program: the helper starts it with a fresh profile and says
// "ready", its process id and its socket; then one job per line (JSON), answered by "ok" or
// "failed" and the reason.
class OfficeInstance final : public KeptProgram {
public:
    OfficeInstance(WarmOffice::Options options, WarmOffice::ProfileMaker makeProfile)
        : options_(std::move(options)), makeProfile_(std::move(makeProfile)) {}

    // The job's time-out is ignored: coming up is bounded by startTimeOutMs instead. The outcome
    // begins as Unavailable and only a "ready" greeting changes it, so every early return needs no
    // more than a reason.
    KeptStart start(int, EventPump* pump) override {
        KeptStart started;
        started.outcome = KeptStart::Outcome::Unavailable;
        const QString helper = fnOfficeHelperProgram(options_.helperProgram);
        started.reason = helperStartProblem(helper);
        if (!started.reason.isEmpty()) return started;
        if (!folder_)
            folder_ = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                      QLatin1String("/vpub-office-XXXXXX"));
        // Each instance starts from a fresh copy of the template, as a per-document print does.
        const QString profile = folder_->filePath(QStringLiteral("profile"));
        QDir(profile).removeRecursively();
        started.reason = folder_->isValid() ? makeProfile_(profile)
                                            : QLatin1String("no folder for its profile: ") +
                                                  folder_->errorString();
        // The profile maker reports trouble as text, and an empty text lets the start go on.
        if (!started.reason.isEmpty()) return started;
        ProcessRequest request;
        request.program = helper;
        request.arguments = {toNativePath(options_.officeProgram), profile};
        // The helper starts the office as a further process; a group of their own lets both be
        // signalled together.
        request.ownProcessGroup = true;
        server_ = std::make_unique<LineServer>(request);
        // Set before the attempt, so a helper that fails to start still counts as launched, unlike
        // the returns above.
        started.launched = true;
        if (!server_->start()) {
            started.reason = QLatin1String("the helper ") + helper +
                             QLatin1String(" cannot be started: ") + server_->errorText();
            return started;
        }
        const LineServer::Reply greeting = server_->readLine(options_.startTimeOutMs, pump);
        const QList<QByteArray> words = greeting.line.split(' ');
        switch (greeting.state) {
            case LineServer::Reply::State::Line:
                if (words.value(0) == "ready") {
                    // From "ready 4711 /tmp/s" this takes 4711 and then /tmp/s. A missing or
                    // unreadable number gives 0, which healthy() then reports as not alive.
                    officePid_ = words.value(1).toLongLong();
                    socket_ = QString::fromLocal8Bit(words.value(2));
                    started.outcome = KeptStart::Outcome::Ready;
                    started.reason.clear();
                    return started;
                }
                // The prefix is 12 characters long, so "unavailable no display" gives "no
                // display"; an unexpected line is shown whole.
                started.reason = QString::fromUtf8(greeting.line.startsWith("unavailable ")
                                                       ? greeting.line.mid(12)
                                                       : greeting.line);
                break;
            case LineServer::Reply::State::TimedOut:
                started.reason = QStringLiteral("it did not come up within %1 seconds")
                                     .arg(options_.startTimeOutMs / 1000.0);
                break;
            case LineServer::Reply::State::Stopped:
                started.reason = QStringLiteral("stopped while it started");
                break;
            case LineServer::Reply::State::Ended:
                started.reason = QLatin1String("the helper ") + helper +
                                 QLatin1String(" ended before the instance came up");
                break;
        }
        return started;
    }

    // Both processes must live: the helper can outlast an office that crashed, and then no job
    // could be done.
    bool healthy() const override {
        return server_ && server_->running() && alive(server_->pid()) && alive(officePid_);
    }

    // Needs a server, so start must have come first. The write's result is not looked at; the
    // outcome is judged from reading the answer.
    KeptReply run(const QByteArray& job, int timeOutMs, EventPump* pump) override {
        server_->writeLine(job);
        // One line answers each job.
        return readKeptReply(*server_, timeOutMs, pump,
                             [](const QByteArray& line) { return std::optional(line); });
    }

    // Works without a server too. The close comes first, so that the socket file is not taken from
    // an instance still shutting down.
    void stop(int graceMs) override {
        if (server_) server_->close(graceMs);
        server_.reset();
        // An instance that was killed leaves its socket behind; one that ended by itself has
        // removed it already.
        if (!socket_.isEmpty()) QFile::remove(socket_);
        socket_.clear();
        // The system may give the old number to another process, so it must not outlive the
        // instance.
        officePid_ = 0;
    }

    // The office's id rather than the helper's, since the documents are loaded there.
    qint64 memoryPid() const override { return officePid_; }

    qint64 runningPid() const {
        return server_ && alive(server_->pid()) && alive(officePid_) ? officePid_ : 0;
    }

private:
    const WarmOffice::Options options_;
    const WarmOffice::ProfileMaker makeProfile_;
    // Made at the first start and kept across restarts; only the profile inside is replaced.
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<LineServer> server_;
    qint64 officePid_ = 0;
    QString socket_;
};

// A named helper wins unchecked, then one beside the program. The last choice is returned even if
// absent, and helperStartProblem reports it: /opt/v/bin leads to
// /opt/v/libexec/vpublisher/vpub-office-print.
QString fnOfficeHelperProgram(const QString& named) {
    if (!named.isEmpty()) return named;
    const QString beside = joinPath(programFolder(), kHelperName);
    if (QFileInfo(beside).isFile()) return beside;
    return QDir::cleanPath(programFolder() + QLatin1String("/../libexec/vpublisher/") +
                           kHelperName);
}

// The options are copied into the instance, not moved, because the delegated constructor still
// reads them for the rules.
WarmOffice::WarmOffice(Options options, ProfileMaker makeProfile)
    : WarmOffice(std::make_unique<OfficeInstance>(options, std::move(makeProfile)), options) {}

// The plain pointer must be taken before the move, so instance_ has to be declared ahead of
// supervisor_. The supervisor owns the object.
WarmOffice::WarmOffice(std::unique_ptr<OfficeInstance> instance, const Options& options)
    : instance_(instance.get()), supervisor_(std::move(instance), officeRules(options)) {}

WarmOffice::~WarmOffice() = default;

qint64 WarmOffice::officePid() const {
    return instance_->runningPid();
}

std::optional<WarmOffice::Printed> WarmOffice::print(const QString& input, const QString& output,
                                                     const QString& printer, int timeOutMs,
                                                     EventPump* pump) {
    // The printer's name goes as a per-document print passes it.
    const QString printerName = printer.trimmed().isEmpty() ? QString() : printer;
    const QJsonObject job{{QStringLiteral("input"), input},
                          {QStringLiteral("output"), output},
                          {QStringLiteral("printer"), printerName}};
    // Compact JSON has no line breaks and escapes those inside values, which keeps the job to the
    // one line the helper expects.
    return runJob(QJsonDocument(job).toJson(QJsonDocument::Compact), timeOutMs, pump);
}

std::optional<WarmOffice::Printed> WarmOffice::exportPdf(const QString& input,
                                                         const QString& output, int timeOutMs,
                                                         EventPump* pump) {
    // The "format" entry, in place of a printer, marks the job as an export.
    const QJsonObject job{{QStringLiteral("input"), input},
                          {QStringLiteral("output"), output},
                          {QStringLiteral("format"), QStringLiteral("pdf")}};
    return runJob(QJsonDocument(job).toJson(QJsonDocument::Compact), timeOutMs, pump);
}

// No reply is passed on as std::nullopt, apart from a job that failed. An empty failure text means
// success.
std::optional<WarmOffice::Printed> WarmOffice::runJob(const QByteArray& job, int timeOutMs,
                                                      EventPump* pump) {
    const std::optional<KeptReply> reply = supervisor_.run(job, timeOutMs, pump);
    if (!reply) return std::nullopt;
    Printed printed;
    switch (reply->state) {
        case KeptReply::State::Answered:
            // "ok 12" gives 12 pages, while "ok 0" or "ok x" gives -1. A bare "ok" leaves pages at
            // its default.
            if (reply->answer.startsWith("ok ")) {
                bool ok = false;
                const int pages = reply->answer.mid(3).trimmed().toInt(&ok);
                printed.pages = ok && pages > 0 ? pages : -1;
            } else if (reply->answer != "ok") {
                printed.failure = QString::fromUtf8(
                    reply->answer.startsWith("failed ") ? reply->answer.mid(7) : reply->answer);
            }
            break;
        case KeptReply::State::TimedOut:
            printed.timedOut = true;
            printed.failure = QStringLiteral("Timed Out");
            break;
        case KeptReply::State::Stopped:
            printed.stopped = true;
            printed.failure = QStringLiteral("Stopped");
            break;
        // These three read alike to the caller, whether the job never began or was cut off midway.
        case KeptReply::State::NotStarted:
        case KeptReply::State::NotTaken:
        case KeptReply::State::Ended:
            printed.failure = QStringLiteral("the office suite ended abnormally");
            break;
    }
    return printed;
}

}  // namespace vpub
