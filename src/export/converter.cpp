/*
 * Runs the external converter for one document and judges whether it worked. A job's fields become
 * one bracketed argument, which goes to a kept converter when there is one and otherwise to a
 * process of its own; either way the result lands in outcome_. fnExport then weighs the wait, the
 * converter's error report, the exit code, the change in the output file and that file's first and
 * last bytes, and leaves its verdict in error_. The fields, strProcessID above all, must be set
 * before fnExport, because the name of the error report is built from them. fnRunConverter does
 * this from the publisher settings.
 */
#include "export/converter.h"

#include <sys/stat.h>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <limits>

#include "config/records.h"
#include "export/export_context.h"
#include "export/text_lines.h"
#include "export/warm_converter.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/state_folder.h"

namespace vpub {

namespace {

// Enough of a file's identity to tell whether a run wrote it.
struct FileStamp {
    // The defaults describe a file that is not there, so two stamps of a missing file compare
    // equal.
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    // Any failure of stat, not just a missing file, gives the default stamp.
    static FileStamp of(const QString& path) {
        FileStamp s;
        struct stat st {};
        if (::stat(QFile::encodeName(toNativePath(path)).constData(), &st) != 0) return s;
        s = {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
        return s;
    }
    // The inode shows a file that was replaced by another under the same name, and the nanoseconds
    // a rewrite of the same size within one second.
    bool operator==(const FileStamp& o) const {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

QString trueFalse(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// Nothing in the value is escaped: "DPI" with "300" gives "[DPI=300]", and a value holding
// brackets goes in as it is. fnUnsafeValue exists for that reason.
QString bracket(const char* key, const QString& value) {
    return QLatin1Char('[') + QLatin1String(key) + QLatin1Char('=') + value + QLatin1Char(']');
}

}  // namespace

std::int32_t fnColourValue(const QString& name) {
    const QString n = name.toUpper();
    if (n == QLatin1String("BLACK")) return 0;
    // 12500670 is 190 in each of the three bytes: 190 * 65536 + 190 * 256 + 190.
    if (n == QLatin1String("GREY") || n == QLatin1String("GRAY")) return 12500670;
    if (n == QLatin1String("RED")) return 255;
    // Blue sits in the high byte, so it is 255 * 65536, while red above is plain 255.
    if (n == QLatin1String("BLUE")) return 16711680;
    return 16777215;
}

// The id becomes part of a file name and of the command line. Prefix "A/B 1" on 5 March 2024 at
// 14:07:09 gives "A_B_1050324140709". Letters and digits of any script are kept, not just ASCII
// ones.
QString fnProcessId(const QString& jobPrefix, const QDateTime& when) {
    QString prefix = jobPrefix;
    for (QChar& c : prefix) {
        const bool keep = c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') ||
                          c == QLatin1Char('.') || c == QLatin1Char('{') || c == QLatin1Char('}');
        if (!keep) c = QLatin1Char('_');
    }
    // Letter case matters in this format: "MM" is the month and "mm" the minutes.
    return prefix + when.toString(QStringLiteral("ddMMyyHHmmss"));
}

QProcessEnvironment fnConverterEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The test is for presence, so a value set by the site stays even when it is empty.
    if (!environment.contains(QStringLiteral("OMP_THREAD_LIMIT")))
        environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    return environment;
}

std::int32_t fnConverterTimeOut(std::int32_t seconds) {
    if (seconds <= 0) return 0;
    // The largest number of seconds whose product still fits is 2147483, giving 2147483000. From
    // 2147484 on the result is held at 2147483647 instead of overflowing.
    constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max() / 1000;
    return seconds > most ? std::numeric_limits<std::int32_t>::max() : seconds * 1000;
}

// The pump is borrowed, not owned, and has to outlive the job.
clsCallZuZavizar::clsCallZuZavizar(QString program, EventPump* pump)
    : program_(std::move(program)), pump_(pump) {}

// Builds for example "[BACKCOLOUR=255][BPP=24][DOCTYPE=Auto][DPI=300]" and so on, with no blanks
// between the values. IMAGEX and IMAGEY carry fixed numbers; lngImageX and lngImageY are not
// consulted.
QString clsCallZuZavizar::fnBracketedValues() const {
    QString text = bracket("BACKCOLOUR", QString::number(lngBackColour)) +
                   bracket("BPP", QString::number(lngBitsPerPixel)) +
                   bracket("DOCTYPE", strDocumentType) + bracket("DPI", QString::number(lngDPI));
    // An empty extension leaves its key out altogether instead of sending an empty value.
    if (!strFileExtIn.isEmpty()) text += bracket("EXTIN", strFileExtIn);
    if (!strFileExtOut.isEmpty()) text += bracket("EXTOUT", strFileExtOut);
    return text + bracket("FILEIN", strFileNameIn) + bracket("FILEOUT", strFileNameOut) +
           bracket("IMAGEX", QStringLiteral("210")) + bracket("IMAGEY", QStringLiteral("297")) +
           bracket("PID", strProcessID) + bracket("ROTATION", QString::number(lngRotation)) +
           bracket("REDLINES", trueFalse(blnRedlines)) + bracket("TYPEX", trueFalse(blnTypex)) +
           (blnTextLayer
                ? bracket("OCR", trueFalse(true)) + bracket("OCRLANG", strTextLanguages.trimmed()) +
                      bracket("OCRTIMEOUT", QString::number(lngTextTimeOut))
                : QString());
}

// A readable form of the call. fnExport does not use it: it passes the bracketed values as a
// single argument, so blanks in file names need no quoting there.
QString clsCallZuZavizar::fnCommandLine() const {
    return program_ + QLatin1Char(' ') + fnBracketedValues();
}

QString clsCallZuZavizar::fnErrorReportPath() const {
    // A program named without a folder has no separator, and an empty folder is then passed on.
    const qsizetype cut = lastSeparator(program_);
    const QString folder = cut < 0 ? QString() : program_.left(cut);
    // The converter writes there too: beside itself when it may, else in the state folder.
    return joinPath(fnErrorReportFolder(folder),
                    QLatin1String("PxCvrtErr") + strProcessID + QLatin1String(".txt"));
}

// The converter reads "[KEY=" as the start of a new value wherever it follows a "]", so a file
// name holding "][KEY=" would smuggle its own values onto the command line.
QString clsCallZuZavizar::fnUnsafeValue() const {
    // "a][DPI=9" matches, and so does "a] [DPI=9", as blanks between the brackets are allowed for.
    // A plain "scan [1].tif" does not match. Being static, the pattern is compiled once.
    static const QRegularExpression marker(QStringLiteral(R"(\]\s*\[[A-Za-z]+=)"));
    // The first value that matches is returned whole, so that the error text can quote it.
    for (const QString* value :
         {&strFileNameIn, &strFileNameOut, &strDocumentType, &strTextLanguages})
        if (marker.match(*value).hasMatch()) return *value;
    return {};
}

// Clears what an earlier run left, runs the converter and settles error_ in a fixed order. Callers
// read strError() and notes() afterwards, as the return value carries nothing.
QString clsCallZuZavizar::fnExport() {
    error_.clear();
    notes_.clear();
    outcome_ = {};
    // Refused before anything starts, so an existing output file is left alone.
    const QString unsafe = fnUnsafeValue();
    if (!unsafe.isEmpty()) {
        error_ = QLatin1String("Name cannot be passed to the converter: ") + unsafe;
        return {};
    }
    // Has to be taken before the run: it is the only way to tell a fresh output from one left by
    // an earlier export.
    const FileStamp before = FileStamp::of(strFileNameOut);
    // The text is empty unless the run was stopped or timed out. Other failures show in outcome_.
    const QString waited = fnRunAndWait({fnBracketedValues()}, timeOutMs_);
    subReadConverterError();
    // A kept converter that failed without a readable report still said why.
    if (error_.isEmpty() && served_ && outcome_.finished && !outcome_.crashed &&
        outcome_.exitCode != 0)
        error_ = outcome_.errorText;
    // Both halves are needed. An old file that is still there has an unchanged stamp, and a file
    // deleted during the run has a changed stamp but cannot be accessed.
    const bool written =
        !(FileStamp::of(strFileNameOut) == before) && fnFileAccessible(strFileNameOut, pump_);
    // A stop or time-out outranks whatever the report says, and the report outranks the general
    // texts of fnRunFailure. A report with an error text fails the job even if an output file was
    // written.
    if (!waited.isEmpty())
        error_ = waited;
    else if (error_.isEmpty())
        error_ = fnRunFailure(written);
    // Reached without an error only when a new output file exists, so the content check has
    // something to open.
    if (error_.isEmpty()) error_ = fnCheckOutputContent();
    // Whatever a failed run wrote is partial; an older file it never touched stays.
    if (!error_.isEmpty() && !(FileStamp::of(strFileNameOut) == before))
        QFile::remove(toNativePath(strFileNameOut));
    // Its notes: "note " lines on its standard output (before its answer, when kept running).
    if (error_.isEmpty())
        for (const QString& line : fnTextLines(outcome_.stdOut))
            if (line.startsWith(QLatin1String("note "))) notes_ << line.mid(5).trimmed();
    // A converter that was killed or crashed left its temporary file beside the output.
    if (outcome_.timedOut || outcome_.stopped || outcome_.crashed)
        removeOrphanedPartialFiles(QFileInfo(toNativePath(strFileNameOut)).absolutePath(),
                                   QStringLiteral("zuzavizar"));
    return {};
}

// The order matters: a converter that never started has no exit code to speak of, and after a
// crash the code says little. A missing output file counts only once the run itself looks
// successful.
QString clsCallZuZavizar::fnRunFailure(bool outputWritten) const {
    if (!outcome_.started)
        return QLatin1String("Unable to start the converter ") + program_ + QLatin1String(": ") +
               outcome_.errorText;
    if (outcome_.crashed) return QStringLiteral("The converter ended abnormally");
    if (outcome_.exitCode != 0)
        return QStringLiteral("The converter failed with exit code %1").arg(outcome_.exitCode);
    if (!outputWritten) return QStringLiteral("The converter wrote no output file");
    return {};
}

// A converter that says it succeeded may still have written something else than the format
// asked for, or stopped half-way: such a file must not reach the store as a document.
QString clsCallZuZavizar::fnCheckOutputContent() const {
    // strFileExtOut wins when it is set; otherwise the text from the last dot is taken, so
    // "plan.v2.pdf" gives ".pdf". The comparisons below expect the dot and upper case.
    QString ext = strFileExtOut.isEmpty()
                      ? strFileNameOut.mid(strFileNameOut.lastIndexOf(QLatin1Char('.')))
                      : strFileExtOut;
    ext = ext.toUpper();
    QFile file(toNativePath(strFileNameOut));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("The converter's output cannot be read");
    // Eight bytes cover the longest signature tested here, the five of "%PDF-".
    const QByteArray head = file.read(8);
    // Stays true for a format that has no test below, so such output passes once it can be opened.
    bool right = true;
    if (ext == QLatin1String(".PDF")) {
        // The end marker is looked for in the last 1024 bytes; a shorter file is read from its
        // start. A PDF cut off half-way has the right head but lacks the marker.
        file.seek(qMax<qint64>(0, file.size() - 1024));
        right = head.startsWith("%PDF-") && file.readAll().contains("%%EOF");
    } else if (ext == QLatin1String(".TIF") || ext == QLatin1String(".TIFF")) {
        // The lengths are given because the signatures hold a zero byte, at which a plain C string
        // would end. "II" and "MM" are the two byte orders, "*" is classic TIFF and "+" BigTIFF.
        right = head.startsWith(QByteArray("II*\0", 4)) ||
                head.startsWith(QByteArray("MM\0*", 4)) ||
                head.startsWith(QByteArray("II+\0", 4)) || head.startsWith(QByteArray("MM\0+", 4));
    } else if (ext == QLatin1String(".JPG") || ext == QLatin1String(".JPEG")) {
        right = head.startsWith("\xFF\xD8\xFF");
    }
    // mid(1) drops the dot, so the text reads "unreadable PDF file".
    return right ? QString()
                 : QLatin1String("The converter wrote an incomplete or unreadable ") + ext.mid(1) +
                       QLatin1String(" file");
}

// Fills outcome_ and returns "Stopped", "Timed Out" or "". served_ is reset first, since fnExport
// uses it to decide whether the outcome's own error text may be shown.
QString clsCallZuZavizar::fnRunAndWait(const QStringList& arguments, std::int32_t timeOutMs) {
    served_ = false;
    // One job is one line to a kept converter: a value with a line break goes the long way.
    const bool oneLine = !arguments.join(QLatin1Char(' ')).contains(QLatin1Char('\n')) &&
                         !arguments.join(QLatin1Char(' ')).contains(QLatin1Char('\r'));
    if (warm_ && oneLine) {
        // No value means that the kept converter did not take the job, which then falls through to
        // a process of its own below.
        if (const std::optional<ProcessOutcome> served =
                warm_->run(arguments.join(QLatin1Char(' ')), timeOutMs, pump_)) {
            outcome_ = *served;
            served_ = true;
            // Tested before the time-out, so a run marked as both is reported as stopped.
            if (outcome_.stopped) return QStringLiteral("Stopped");
            return outcome_.timedOut ? QStringLiteral("Timed Out") : QString();
        }
    }
    ProcessRequest request;
    request.program = toNativePath(program_);
    request.arguments = arguments;
    request.timeoutMs = timeOutMs;
    // The group lets a time-out reach the processes that the converter started as well.
    request.ownProcessGroup = true;
    request.environment = fnConverterEnvironment();
    subWaitForConverter(request);
    if (outcome_.stopped) return QStringLiteral("Stopped");
    return outcome_.timedOut ? QStringLiteral("Timed Out") : QString();
}

// Waits with the event pump running, so that the editor stays responsive; a converter that
// outlives its time is stopped with everything it started.
void clsCallZuZavizar::subWaitForConverter(const ProcessRequest& request) {
    outcome_ = runAndWait(request, pump_);
}

// Takes the second line of the report as the error text. A report of one line gives an empty text,
// and fnExport then falls back on the exit code. With no readable report error_ keeps its value,
// which fnExport cleared before the run.
void clsCallZuZavizar::subReadConverterError() {
    const QString report = fnErrorReportPath();
    if (!fnFileAccessible(report, pump_)) return;
    QFile file(toNativePath(report));
    if (!file.open(QIODevice::ReadOnly)) return;
    const QStringList lines = fnTextLines(file.readAll());
    error_ = lines.size() >= 2 ? lines[1] : QString();
}

ExportResult fnRunConverter(ExportCall& call, const QString& input, const QString& output,
                            const QString& documentType, const PublisherSettings& settings,
                            const QString& jobPrefix, std::int32_t rotation, const QDateTime& now) {
    const std::int32_t colour = fnColourValue(settings.RASTER_BACKCOLOUR);
    clsCallZuZavizar job(fnConverterProgram(call.tools()), call.services.pump);
    job.subUseWarmConverter(call.warmConverter);
    job.strProcessID = fnProcessId(jobPrefix, now);
    job.strFileNameIn = input;
    job.strFileNameOut = output;
    // TIME_OUT is in seconds, so 30 becomes 30000 here.
    job.dblTimeOut(fnConverterTimeOut(settings.TIME_OUT));
    job.lngBackColour = colour;
    job.lngBitsPerPixel = settings.RASTER_BITSPP;
    job.lngDPI = settings.RASTER_DPI;
    job.lngImageX = settings.RASTER_XSIZE;
    job.lngImageY = settings.RASTER_YSIZE;
    job.lngRotation = rotation;
    job.strDocumentType = documentType;
    job.strOutputFormat.clear();
    job.blnRedlines = settings.REDLINES;
    job.blnTypex = settings.TYPEX;
    job.blnTextLayer = settings.TEXT_LAYER;
    job.strTextLanguages = settings.TEXT_LAYER_LANGUAGES;
    // Passed on in seconds, unlike the job's own time-out above.
    job.lngTextTimeOut = settings.TEXT_LAYER_TIME_OUT;
    job.fnExport();
    return {output, job.strError().isEmpty(), job.strError(), job.notes()};
}

// The outcome is dropped, so a caller that must know whether the program worked has to look at
// what it left behind.
void subRunProgramAndWait(const QString& program, const QStringList& arguments, EventPump* pump) {
    ProcessRequest request;
    request.program = toNativePath(program);
    request.arguments = arguments;
    runAndWait(request, pump);
}

}  // namespace vpub
