#include "environment/provider_file.h"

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
    if (!lines.isEmpty() && !lines[0].isEmpty()) v.ProviderString = lines[0];
    if (lines.size() > 1 && !lines[1].isEmpty()) v.Wildcard = lines[1];
    return v;
}

bool fnSaveProvider(const QString& localPath, const QString& provider, const QString& wildcard,
                    const QString& numWildcard, const QString& dateFormat, Reporter* reporter) {
    if (writeTextLines(providerFilePath(localPath), {provider, wildcard, numWildcard, dateFormat}))
        return true;
    if (reporter)
        reporter->subWriteErrorLog(QStringLiteral("fnSaveProvider"),
                                   ErrorInfo{75, QStringLiteral("Path/File access error")},
                                   QStringLiteral("Couldn't save provider file"));
    return false;
}

}  // namespace vpub
