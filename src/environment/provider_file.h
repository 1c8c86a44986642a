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

// Whether a value can stand on a line of its own: it holds no line break.
bool fitsProviderLine(const QString& value);

// Creates or replaces LocalPath\Provider.Cfg with the four values. A value holding a line break
// is refused (the file stays as it was), as is a file that cannot be written: the error-log
// line "Couldn't save provider file" is written and false returned.
bool fnSaveProvider(const QString& localPath, const QString& provider, const QString& wildcard,
                    const QString& numWildcard, const QString& dateFormat, Reporter* reporter);

QString providerFilePath(const QString& localPath);

}  // namespace vpub
