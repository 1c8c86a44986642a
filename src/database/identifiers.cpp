#include "database/identifiers.h"

#include <QRegularExpression>

#include "database/db_error.h"

namespace vpub {

namespace {

bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') ||
           c == QLatin1Char('$') || c == QLatin1Char('#') || c == QLatin1Char(' ');
}

}  // namespace

bool isPlainIdentifier(const QString& name) {
    if (name.isEmpty() || name.size() > 64) return false;
    if (!name.front().isLetter() && name.front() != QLatin1Char('_')) return false;
    if (name.back() == QLatin1Char(' ')) return false;
    for (const QChar c : name)
        if (!isNameChar(c)) return false;
    return true;
}

const QString& checkedIdentifier(const QString& name) {
    if (!isPlainIdentifier(name))
        throw DbError(DbErrorKind::BadIdentifier,
                      QLatin1Char('\'') + name.left(80) +
                          QLatin1String("' is not a valid table or column name"));
    return name;
}

QString sqlIdent(const QString& name) {
    return QLatin1Char('[') + checkedIdentifier(name) + QLatin1Char(']');
}

QString maskConnectionString(const QString& connectionString) {
    // key=value up to the next ";" or a {braced value}.
    static const QRegularExpression secret(
        QStringLiteral(R"(((?:^|;)\s*(?:PWD|PASSWORD)\s*=\s*)(\{(?:[^}]|\}\})*\}|[^;]*))"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = connectionString;
    out.replace(secret, QStringLiteral("\\1****"));
    return out;
}

QString maskSecret(const QString& text, const QString& secret) {
    if (secret.size() < 4) return text;
    QString out = text;
    out.replace(secret, QStringLiteral("****"));
    return out;
}

}  // namespace vpub
