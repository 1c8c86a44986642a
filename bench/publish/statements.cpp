#include "statements.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace vpub::bench {

namespace {

QString sortedList(const QString& list) {
    QStringList items = list.split(QLatin1String(", "));
    items.sort();
    return items.join(QLatin1String(", "));
}

// "UPDATE t SET a = ?, b = ? WHERE" and "INSERT INTO t (a, b) VALUES" with the names sorted.
QString normalised(QString statement) {
    // The SQLite driver of Qt SQL hands "?" to the library as ":0", ":1", ..., the PostgreSQL
    // ODBC driver to the server as "$1", "$2", ...
    static const QRegularExpression named(QStringLiteral("[:$]\\d+"));
    statement.replace(named, QStringLiteral("?"));
    // The driver names its per-statement savepoints after the statement handle's address.
    static const QRegularExpression address(QStringLiteral("0x[0-9a-fA-F]+"));
    statement.replace(address, QStringLiteral("0x?"));
    static const QRegularExpression update(QStringLiteral("^(UPDATE \\S+ SET )(.*)( WHERE .*)$"));
    static const QRegularExpression insert(
        QStringLiteral("^(INSERT INTO \\S+ \\()([^)]*)(\\).*)$"));
    for (const QRegularExpression* re : {&update, &insert}) {
        const QRegularExpressionMatch m = re->match(statement);
        if (m.hasMatch()) return m.captured(1) + sortedList(m.captured(2)) + m.captured(3);
    }
    return statement;
}

}  // namespace

QMap<QString, int> statementCounts(const QString& traceFile) {
    QMap<QString, int> counts;
    QFile f(traceFile);
    if (!f.open(QIODevice::ReadOnly)) return counts;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (!line.isEmpty()) ++counts[normalised(line)];
    }
    return counts;
}

QMap<QString, int> driverLogCounts(const QString& logFile) {
    static const QRegularExpression sent(QStringLiteral("^PQsendQuery: \\S+ '(.*)'$"));
    static const QRegularExpression prepared(
        QStringLiteral("^PQprepare: \\S+ '(.*)' plan=(\\S+) nParams=\\d+$"));
    static const QRegularExpression executed(QStringLiteral("^PQexecPrepared: \\S+ plan=(\\S+) "));
    QMap<QString, int> counts;
    QHash<QString, QString> plans;
    QFile f(logFile);
    if (!f.open(QIODevice::ReadOnly)) return counts;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (const auto m = sent.match(line); m.hasMatch()) {
            // A plan released when its statement is freed (alone, or inside the driver's
            // savepoint when a transaction is open) is housekeeping, not the run's work.
            if (!m.captured(1).contains(QLatin1String("DEALLOCATE \"")))
                ++counts[normalised(m.captured(1))];
        } else if (const auto p = prepared.match(line); p.hasMatch()) {
            plans.insert(p.captured(2), normalised(p.captured(1)));
        } else if (const auto e = executed.match(line); e.hasMatch()) {
            ++counts[plans.value(e.captured(1), QStringLiteral("(unknown plan)"))];
        }
    }
    return counts;
}

QStringList statementDifferences(const QMap<QString, int>& layer,
                                 const QMap<QString, int>& reference) {
    QStringList out;
    QStringList keys = layer.keys() + reference.keys();
    keys.removeDuplicates();
    keys.sort();
    for (const QString& k : keys)
        if (layer.value(k) != reference.value(k))
            out << QStringLiteral("  layer %1 x, reference %2 x: %3")
                       .arg(layer.value(k))
                       .arg(reference.value(k))
                       .arg(k);
    return out;
}

}  // namespace vpub::bench
