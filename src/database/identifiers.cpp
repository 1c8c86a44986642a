/*
 * Checks names before they go into SQL text in brackets, and masks or takes out the secrets of
 * connection strings. The two connection string functions share one pattern, whose group 1 is the
 * key with its separator and group 2 the value, so a change to its groups affects both.
 */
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
    // The empty test must come first, because front() and back() need at least one character.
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
    // No escaping is needed here, since the check refuses brackets inside the name.
    return QLatin1Char('[') + checkedIdentifier(name) + QLatin1Char(']');
}

namespace {

// key=value up to the next ";" or a {braced value}.
const QRegularExpression& secretEntry() {
    // The braced form is tried first, so a ";" inside braces belongs to the value.
    static const QRegularExpression re(
        QStringLiteral(R"(((?:^|;)\s*(?:PWD|PASSWORD)\s*=\s*)(\{(?:[^}]|\}\})*\}|[^;]*))"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

}  // namespace

QString maskConnectionString(const QString& connectionString) {
    QString out = connectionString;
    out.replace(secretEntry(), QStringLiteral("\\1****"));
    return out;
}

QString withoutConnectionSecret(const QString& connectionString, QString* secret) {
    QString out = connectionString;
    // Each round searches again from the start, because a removal shifts the positions.
    bool first = true;
    // Every secret entry goes; the first one is the one that is kept aside.
    for (auto m = secretEntry().match(out); m.hasMatch(); m = secretEntry().match(out)) {
        QString value = m.captured(2);
        if (value.startsWith(QLatin1Char('{')) && value.endsWith(QLatin1Char('}'))) {
            // "{a}}b}" is handed back as "a}b".
            value = value.mid(1, value.size() - 2);
            value.replace(QLatin1String("}}"), QLatin1String("}"));
        }
        if (secret && first) *secret = value;
        first = false;
        // A match that began with ";" took its separator along; one at the start leaves the next
        // ";" in front, which is cut.
        const bool leading = m.captured(1).startsWith(QLatin1Char(';'));
        out.remove(m.capturedStart(), m.capturedLength());
        if (!leading && out.startsWith(QLatin1Char(';'))) out.remove(0, 1);
    }
    return out;
}

QString maskSecret(const QString& text, const QString& secret) {
    if (secret.size() < 4) return text;
    QString out = text;
    out.replace(secret, QStringLiteral("****"));
    return out;
}

}  // namespace vpub
