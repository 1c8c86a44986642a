#pragma once

#include <QString>

namespace vpub {

class Reporter;

// "Provider.Cfg" in LocalPath: the provider string, the wildcard, the second wildcard and the
// date format, one per line.
struct ProviderValues {
    QString ProviderString = QStringLiteral("Microsoft.Jet.OLEDB.4.0");
    QString Wildcard = QStringLiteral("%");
};

// Reads the file when it is accessible; a missing file or an empty line keeps the default.
ProviderValues readProviderFile(const QString& localPath);

// Creates or replaces LocalPath\Provider.Cfg with the four values. A failure writes the
// error-log line "Couldn't save provider file" and returns false.
bool fnSaveProvider(const QString& localPath, const QString& provider, const QString& wildcard,
                    const QString& numWildcard, const QString& dateFormat, Reporter* reporter);

QString providerFilePath(const QString& localPath);

}  // namespace vpub
