#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace vpub::converter {

// The first line a serving converter writes, before it reads any job: a caller that does not
// see it knows the program cannot serve jobs and runs each conversion as a program of its own.
inline constexpr char kServeGreeting[] = "zuzavizar serving";

// The answer line for one job: "ok", or "failed " and the reason (the error report's second
// line).
QByteArray serveAnswer(bool converted, const QString& reason);

// A note on a job that converted (a page published without its text layer, and why): the line
// "note " and the text, which comes before the job's answer line (a single call writes its
// notes to its standard output). Only jobs that ask for something new ([OCR=True]) get notes,
// so a caller that knows nothing of them never sees one.
QByteArray noteLine(const QString& note);

// Serves jobs: each line read through `readLine` (without its line end; std::nullopt at the end
// of the input) is one job's bracketed values, run as a single call would run them at the time
// `now` gives, and answered through `writeLine` (its notes first). Blank lines are skipped.
void serveJobs(const std::function<std::optional<QByteArray>()>& readLine,
               const std::function<void(const QByteArray&)>& writeLine, const QString& reportFolder,
               const std::function<QDateTime()>& now,
               const std::function<void(const QString&)>& note);

}  // namespace vpub::converter
