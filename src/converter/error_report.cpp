#include "converter/error_report.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace vpub::converter {

namespace {

// The id is part of a file name: characters that would lead out of the folder or break the
// line structure become "_".
QString safeFilePart(const QString& id) {
    QString out = id;
    for (QChar& c : out)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    return out;
}

QString oneLine(const QString& text) {
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String(" "));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return out.trimmed();
}

}  // namespace

QString errorReportPath(const QString& folder, const QString& processId) {
    return QDir(folder).filePath(QStringLiteral("PxCvrtErr") + safeFilePart(processId) +
                                 QStringLiteral(".txt"));
}

bool writeErrorReport(const QString& path, const QString& reason, const QString& fileIn,
                      const QString& fileOut, const QDateTime& when) {
    const QString stamp = when.toString(QStringLiteral("dd/MM/yy hh:mm:ss"));
    const QString text = QStringLiteral("Conversion failed %1\r\n%2\r\nInput: %3\r\nOutput: %4\r\n")
                             .arg(stamp, oneLine(reason), oneLine(fileIn), oneLine(fileOut));
    // The state folder may not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(text.toUtf8());
    return f.commit();
}

}  // namespace vpub::converter
