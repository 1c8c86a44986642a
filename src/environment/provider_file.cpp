/*
 * Reads and writes the small text file that holds the provider settings, where a value is known
 * only by its line number. Reading starts from the defaults and replaces the first two values
 * where the file has them, so it cannot fail; saving writes all four lines or reports an error.
 */
#include "environment/provider_file.h"

#include <algorithm>

#include "config/text_file.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "reporting/reporter.h"

namespace vpub {

QString providerFilePath(const QString& localPath) {
    return joinPath(localPath, QStringLiteral("Provider.Cfg"));
}

ProviderValues readProviderFile(const QString& localPath) {
    ProviderValues v;
    const QString path = providerFilePath(localPath.trimmed());
    if (!fnFileAccessible(path)) return v;
    const auto text = readTextFile(path);
    if (!text) return v;
    const QStringList lines = splitLines(*text);
    // The two lines are judged separately: an empty first line followed by "*" keeps the default
    // provider string and sets Wildcard to "*".
    if (!lines.isEmpty() && !lines[0].isEmpty()) v.ProviderString = lines[0];
    if (lines.size() > 1 && !lines[1].isEmpty()) v.Wildcard = lines[1];
    return v;
}

// A lone CR is refused as well as LF, so either half of a CR LF pair is enough to reject a value.
bool fitsProviderLine(const QString& value) {
    return !value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r'));
}

bool fnSaveProvider(const QString& localPath, const QString& provider, const QString& wildcard,
                    const QString& numWildcard, const QString& dateFormat, Reporter* reporter) {
    const QStringList values{provider, wildcard, numWildcard, dateFormat};
    // A line break would shift the values after it to other lines.
    const bool fits = std::all_of(values.cbegin(), values.cend(), fitsProviderLine);
    // The check stands first so that a value that does not fit stops the write before the file is
    // touched. `fits` also selects the error logged below.
    if (fits && writeTextLines(providerFilePath(localPath), values)) return true;
    if (reporter)
        reporter->subWriteErrorLog(QStringLiteral("fnSaveProvider"),
                                   fits
                                       ? ErrorInfo{75, QStringLiteral("Path/File access error")}
                                       : ErrorInfo{5, QStringLiteral("A value holds a line break")},
                                   QStringLiteral("Couldn't save provider file"));
    return false;
}

}  // namespace vpub
