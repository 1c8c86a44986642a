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
    QStringList unknownOptions;  // "--x" options that are not known
};

// Takes "--help", "--version" and "--verbose" out of the arguments; the rest, joined by
// blanks, is the argument text that the bracket and "/SHOW" rules read.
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

}  // namespace vpub
