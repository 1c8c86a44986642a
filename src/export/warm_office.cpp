#include "export/warm_office.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <csignal>

#include "export/export_context.h"
#include "export/office_suite.h"
#include "platform/line_server.h"
#include "platform/paths.h"

namespace vpub {

namespace {

const QLatin1String kHelperName("vpub-office-print");
constexpr int kEndGraceMs = 6000;  // the helper asks the instance to end, then waits 5 s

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
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.size() > close + 2 && text[close + 2] != 'Z' && text[close + 2] != 'X';
}

}  // namespace

QString fnOfficeHelperProgram(const QString& named) {
    if (!named.isEmpty()) return named;
    const QString beside = joinPath(programFolder(), kHelperName);
    if (QFileInfo(beside).isFile()) return beside;
    return QDir::cleanPath(programFolder() + QLatin1String("/../libexec/vpublisher/") +
                           kHelperName);
}

qint64 fnResidentKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (pid <= 0 || !status.open(QIODevice::ReadOnly)) return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (!line.startsWith("VmRSS:")) continue;
        bool ok = false;
        const qint64 kib = line.mid(6).trimmed().split(' ').value(0).toLongLong(&ok);
        return ok ? kib : -1;
    }
    return -1;
}

WarmOffice::WarmOffice(Options options, ProfileMaker makeProfile)
    : options_(std::move(options)), makeProfile_(std::move(makeProfile)) {}

WarmOffice::~WarmOffice() {
    restart();
}

void WarmOffice::restart() {
    stop(kEndGraceMs);
}

void WarmOffice::stop(int graceMs) {
    if (server_) server_->close(graceMs);
    server_.reset();
    forgetSocket();
    officePid_ = 0;
    jobs_ = 0;
}

void WarmOffice::forgetSocket() {
    // An instance that was killed leaves its socket behind; one that ended by itself has
    // removed it already.
    if (!socket_.isEmpty()) QFile::remove(socket_);
    socket_.clear();
}

qint64 WarmOffice::officePid() const {
    return server_ && alive(server_->pid()) && alive(officePid_) ? officePid_ : 0;
}

QString WarmOffice::takeFallbackNotice() {
    if (unavailable_.isEmpty() || noticeTaken_) return {};
    noticeTaken_ = true;
    return QLatin1String("The office suite is not kept running (") + unavailable_ +
           QLatin1String("): each Office document starts one of its own");
}

bool WarmOffice::ensureRunning(EventPump* pump) {
    // An instance that ended between two documents (it crashed while idle) is replaced before
    // the next document reaches it, so that this document does not pay for it.
    if (server_ && server_->running() && alive(server_->pid()) && alive(officePid_)) return true;
    restart();
    const QString helper = fnOfficeHelperProgram(options_.helperProgram);
    unavailable_ = helperStartProblem(helper);
    if (!unavailable_.isEmpty()) return false;
    if (!folder_)
        folder_ = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                  QLatin1String("/vpub-office-XXXXXX"));
    // Each instance starts from a fresh copy of the template, as a per-document print does.
    const QString profile = folder_->filePath(QStringLiteral("profile"));
    QDir(profile).removeRecursively();
    unavailable_ = folder_->isValid()
                       ? makeProfile_(profile)
                       : QLatin1String("no folder for its profile: ") + folder_->errorString();
    if (!unavailable_.isEmpty()) return false;
    ProcessRequest request;
    request.program = helper;
    request.arguments = {toNativePath(options_.officeProgram), profile};
    request.ownProcessGroup = true;
    server_ = std::make_unique<LineServer>(request);
    ++starts_;
    if (!server_->start()) {
        unavailable_ = QLatin1String("the helper ") + helper +
                       QLatin1String(" cannot be started: ") + server_->errorText();
        server_.reset();
        return false;
    }
    const LineServer::Reply greeting = server_->readLine(options_.startTimeOutMs, pump);
    const QList<QByteArray> words = greeting.line.split(' ');
    if (greeting.state == LineServer::Reply::State::Line && words.value(0) == "ready") {
        officePid_ = words.value(1).toLongLong();
        socket_ = QString::fromLocal8Bit(words.value(2));
        return true;
    }
    switch (greeting.state) {
        case LineServer::Reply::State::Line:
            unavailable_ = QString::fromUtf8(
                greeting.line.startsWith("unavailable ") ? greeting.line.mid(12) : greeting.line);
            break;
        case LineServer::Reply::State::TimedOut:
            unavailable_ = QStringLiteral("it did not come up within %1 seconds")
                               .arg(options_.startTimeOutMs / 1000.0);
            break;
        case LineServer::Reply::State::Stopped:
            unavailable_ = QStringLiteral("stopped while it started");
            break;
        case LineServer::Reply::State::Ended:
            unavailable_ = QLatin1String("the helper ") + helper +
                           QLatin1String(" ended before the instance came up");
            break;
    }
    stop(0);
    return false;
}

std::optional<WarmOffice::Printed> WarmOffice::print(const QString& input, const QString& output,
                                                     const QString& printer, int timeOutMs,
                                                     EventPump* pump) {
    // The printer's name goes as a per-document print passes it.
    const QString printerName = printer.trimmed().isEmpty() ? QString() : printer;
    const QJsonObject job{{QStringLiteral("input"), input},
                          {QStringLiteral("output"), output},
                          {QStringLiteral("printer"), printerName}};
    return runJob(QJsonDocument(job).toJson(QJsonDocument::Compact), timeOutMs, pump);
}

std::optional<WarmOffice::Printed> WarmOffice::exportPdf(const QString& input,
                                                         const QString& output, int timeOutMs,
                                                         EventPump* pump) {
    const QJsonObject job{{QStringLiteral("input"), input},
                          {QStringLiteral("output"), output},
                          {QStringLiteral("format"), QStringLiteral("pdf")}};
    return runJob(QJsonDocument(job).toJson(QJsonDocument::Compact), timeOutMs, pump);
}

std::optional<WarmOffice::Printed> WarmOffice::runJob(const QByteArray& job, int timeOutMs,
                                                      EventPump* pump) {
    if (!unavailable_.isEmpty()) return std::nullopt;
    if (!ensureRunning(pump)) return std::nullopt;
    server_->writeLine(job);
    const LineServer::Reply reply = server_->readLine(timeOutMs, pump);
    Printed printed;
    switch (reply.state) {
        case LineServer::Reply::State::Line:
            if (reply.line.startsWith("ok ")) {
                bool ok = false;
                const int pages = reply.line.mid(3).trimmed().toInt(&ok);
                printed.pages = ok && pages > 0 ? pages : -1;
            } else if (reply.line != "ok") {
                printed.failure = QString::fromUtf8(
                    reply.line.startsWith("failed ") ? reply.line.mid(7) : reply.line);
            }
            afterJob();
            return printed;
        case LineServer::Reply::State::TimedOut:
            printed.timedOut = true;
            printed.failure = QStringLiteral("Timed Out");
            break;
        case LineServer::Reply::State::Stopped:
            printed.stopped = true;
            printed.failure = QStringLiteral("Stopped");
            break;
        case LineServer::Reply::State::Ended:
            printed.failure = QStringLiteral("the office suite ended abnormally");
            break;
    }
    // Its process group is gone already; what it leaves is cleared for the next instance.
    server_.reset();
    restart();
    return printed;
}

void WarmOffice::afterJob() {
    ++jobs_;
    const bool enough = options_.restartAfter > 0 && jobs_ >= options_.restartAfter;
    const qint64 resident = fnResidentKiB(officePid_);
    const bool tooBig = options_.memoryLimitKiB > 0 && resident > options_.memoryLimitKiB;
    if (enough || tooBig) restart();
}

WarmOfficeForContext::WarmOfficeForContext(ExportContext* context, int restartAfter)
    : context_(context) {
    if (!context_ || context_->warmOffice || !context_->tools.keepOfficeRunning) return;
    WarmOffice::Options options;
    options.helperProgram = context_->tools.officeHelperProgram;
    options.officeProgram = context_->tools.officeProgram;
    options.restartAfter = restartAfter;
    options.memoryLimitKiB = context_->tools.officeMemoryLimitKiB;
    options.startTimeOutMs = context_->tools.officeTimeoutMs;
    ExportContext* owner = context_;
    office_ = std::make_unique<WarmOffice>(
        options, [owner](const QString& profile) { return fnMakeOfficeProfile(*owner, profile); });
    context_->warmOffice = office_.get();
}

WarmOfficeForContext::~WarmOfficeForContext() {
    if (office_) context_->warmOffice = nullptr;
}

}  // namespace vpub
