#pragma once

#include <QString>
#include <QStringList>

namespace vpub {

class MessageService;

// The value written for a key as "[KEY=value]" in the command line, or "" when the key is
// absent (letter case of the key counts). A key without its closing bracket shows
// "Error Finding Runvalue " and gives "".
QString fnGetRunValue(const QString& commandLine, const QString& key, MessageService& messages);

// The argument text as the rules see it, and the options taken out of it.
struct CommandLine {
    QString argumentText;  // the arguments after the program's name, joined by blanks
    bool help = false;
    bool version = false;
    bool verbose = false;
    bool check = false;   // --check: the pre-flight checks instead of a run
    QString metricsFile;  // --metrics FILE: the run's summary for monitoring
    int jobs = -1;        // --jobs N: conversions at once for this run (-1: the setting's)
    // Options ("-x", "--x") that are not known, or that lack their value: a usage error.
    QStringList unknownOptions;
};

// Takes the options ("--help", "--version", "--verbose", "--check", "--metrics FILE") out of
// the arguments; the rest, joined by blanks, is the argument text that the bracket and "/SHOW"
// rules read. An argument inside an open bracketed value ("[DATASET=North" "-2]") is text.
CommandLine parseCommandLine(const QStringList& argumentsAfterProgram);

// The values Main reads from the argument text.
struct RunValues {
    QString dataSet;
    QString show;
    QString match;
    bool blnMatchAny = false;
    bool editor = false;
};
RunValues readRunValues(const QString& argumentText, MessageService& messages);

QString helpText();
// The short usage printed after a usage error.
QString usageText();

}  // namespace vpub
