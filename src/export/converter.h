#pragma once

#include <QDateTime>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "export/export_result.h"
#include "platform/process.h"

namespace vpub {

class EventPump;
class WarmConverter;
struct ExportCall;
struct PublisherSettings;

// The colour value of a background colour name, red in the low byte and blue in the high byte.
// BLACK, GREY or GRAY, RED and BLUE have their own; every other name (and none) is white.
std::int32_t fnColourValue(const QString& name);

// A job's id: the job prefix followed by the time as "DDMMYYHHNNSS". The prefix comes from the
// data, so characters that could steer the error report's path or the converter's command line
// (anything but letters, digits, "-", "_", ".", "{" and "}") become "_".
QString fnProcessId(const QString& jobPrefix, const QDateTime& when);

// The environment the converter runs in: the publisher's, with the recogniser's OpenMP threads
// limited to one (OMP_THREAD_LIMIT=1) unless the site set that itself. A run keeps a converter
// per conversion worker, each of which reads its scans with one thread: measured, more threads
// make a page no faster and cost half as much CPU again.
QProcessEnvironment fnConverterEnvironment();

// TIME_OUT (seconds) as the converter's time-out in milliseconds; 0 (or less) means none.
std::int32_t fnConverterTimeOut(std::int32_t seconds);

// One conversion by the external converter: its parameters, its command line, the run and the
// error text it leaves behind.
class clsCallZuZavizar {
public:
    explicit clsCallZuZavizar(QString program, EventPump* pump = nullptr);

    void dblTimeOut(std::int32_t milliseconds) { timeOutMs_ = milliseconds; }
    std::int32_t lngTimeOut() const { return timeOutMs_; }
    QString strOutputFormat;  // kept; not on the command line
    QString strProcessID;
    std::int32_t lngBitsPerPixel = 0;
    std::int32_t lngRotation = 0;
    std::int32_t lngImageY = 0;  // kept; not on the command line
    std::int32_t lngImageX = 0;  // kept; not on the command line
    std::int32_t lngDPI = 0;
    std::int32_t lngBackColour = 0;
    QString strDocumentType;
    QString strFileNameIn;
    QString strFileNameOut;  // its extension selects the output format
    QString strFileExtOut;
    QString strFileExtIn;
    bool blnRedlines = false;
    bool blnTypex = false;
    // Scanned pages get a text layer in these languages, each page within this many seconds
    // (0: no limit); the values go on the command line only when it is on, so a converter
    // that knows nothing of them gets the command line it always got.
    bool blnTextLayer = false;
    QString strTextLanguages;
    std::int32_t lngTextTimeOut = 0;
    const QString& strError() const { return error_; }
    // The converter's notes on a conversion that succeeded ("note " lines), one line each.
    const QStringList& notes() const { return notes_; }

    // Runs the conversion; afterwards strError() is empty only when the output was written.
    // A failed conversion never leaves behind output that it wrote. Always returns "".
    QString fnExport();

    // The bracketed values written back to back, handed to the converter as one argument.
    QString fnBracketedValues() const;
    // The program, a blank and the bracketed values.
    QString fnCommandLine() const;
    // "PxCvrtErr" + process id + ".txt" beside the converter, or in the state folder when the
    // converter's folder may not be written.
    QString fnErrorReportPath() const;
    const QString& program() const { return program_; }
    // Hands the job to a converter kept running instead of starting one for it (null: start
    // one). A job whose values hold a line break still gets a converter of its own.
    void subUseWarmConverter(WarmConverter* warm) { warm_ = warm; }

private:
    QString fnRunAndWait(const QStringList& arguments, std::int32_t timeOutMs);
    void subWaitForConverter(const ProcessRequest& request);
    void subReadConverterError();
    QString fnUnsafeValue() const;
    QString fnRunFailure(bool outputWritten) const;
    QString fnCheckOutputContent() const;

    QString program_;
    EventPump* pump_;
    WarmConverter* warm_ = nullptr;
    std::int32_t timeOutMs_ = 0;
    QString error_;
    QStringList notes_;
    ProcessOutcome outcome_;
    bool served_ = false;  // the last run went to a kept converter
};

// One conversion of `input` to `output` with the raster settings, its job id made with the time
// `now`; ok when the converter wrote the output, else the reason is its error text.
ExportResult fnRunConverter(ExportCall& call, const QString& input, const QString& output,
                            const QString& documentType, const PublisherSettings& settings,
                            const QString& jobPrefix, std::int32_t rotation, const QDateTime& now);

// Starts a program and waits, without a time limit, until it ends; pending events keep running.
void subRunProgramAndWait(const QString& program, const QStringList& arguments, EventPump* pump);

}  // namespace vpub
