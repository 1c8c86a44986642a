/*
 * Splits ODBC connection strings into attributes and draws answers from them: whether two lead to
 * the same database, whether psqlODBC serves one, and which text keeps that driver's logs off.
 * Each of these starts from fnOdbcAttributes, and valueOf then picks an attribute by its
 * alternative names. The PostgreSQL check may also read the ODBC ini files, so its answer can
 * depend on the machine's setup. The log switch is shared by the whole process and read at each
 * call, so it must be set before a string is prepared.
 */
#include "database/connection_string.h"

#include <odbcinst.h>
#include <QFileInfo>

namespace vpub {

namespace {

// The end of a braced value that starts at `open` ("}}" stands for "}"); -1 when it is not
// closed.
qsizetype braceEnd(const QString& s, qsizetype open) {
    for (qsizetype i = open + 1; i < s.size(); ++i) {
        if (s[i] != QLatin1Char('}')) continue;
        // A doubled brace is skipped as a pair: in "{a;b}}c}" the braces at 4 and 5 are passed
        // over and 7 is returned.
        if (i + 1 < s.size() && s[i + 1] == QLatin1Char('}')) {
            ++i;
            continue;
        }
        return i;
    }
    return -1;
}

// The order of the attributes decides, not the order of the keys: "HOST=b;SERVER=a" gives "b" even
// when SERVER is listed first. An empty first match is returned as it is, without looking further.
QString valueOf(const QList<OdbcAttribute>& attributes, std::initializer_list<const char*> keys) {
    for (const OdbcAttribute& a : attributes)
        for (const char* key : keys)
            if (a.key.compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
                return a.value.trimmed();
    return {};
}

// Where a connection string leads, each part spelled one way.
struct ServerIdentity {
    QString dsn, driver, host, port, database;

    // Driver, data source and host are lowered for comparison; the database name keeps its case,
    // so names that differ only in case count as different.
    explicit ServerIdentity(const QString& connectionString) {
        const QList<OdbcAttribute> a = fnOdbcAttributes(connectionString);
        dsn = valueOf(a, {"DSN"}).toLower();
        driver = valueOf(a, {"DRIVER"}).toLower();
        host = valueOf(a, {"SERVER", "SERVERNAME", "HOST", "ADDRESS", "ADDR"}).toLower();
        port = valueOf(a, {"PORT"});
        database = valueOf(a, {"DATABASE", "DB", "INITIAL CATALOG"});
        // SQL Server's form "tcp:host,port".
        if (host.startsWith(QLatin1String("tcp:"))) host = host.mid(4);
        const qsizetype comma = host.indexOf(QLatin1Char(','));
        // "tcp:db1,1433" ends as host "db1" and port "1433". A PORT attribute wins over the number
        // after the comma, which is cut from the host either way.
        if (comma >= 0) {
            if (port.isEmpty()) port = host.mid(comma + 1).trimmed();
            host = host.left(comma).trimmed();
        }
    }
    bool namesServer() const { return !dsn.isEmpty() || !host.isEmpty(); }
    // User and password take no part. A DSN is not resolved, so a string naming a DSN never equals
    // one that names the same server by host alone.
    bool operator==(const ServerIdentity& o) const {
        return dsn == o.dsn && driver == o.driver && host == o.host && port == o.port &&
               database == o.database;
    }
};

// A missing entry and an empty one both come back as an empty string.
QString profileString(const QString& section, const char* key, const char* file) {
    char value[1024] = {};
    const QByteArray name = section.toLocal8Bit();
    if (SQLGetPrivateProfileString(name.constData(), key, "", value, sizeof value, file) <= 0)
        return {};
    return QString::fromLocal8Bit(value).trimmed();
}

// A driver named in a connection string or a DSN entry: a registered name or a library path.
bool isPostgreSqlDriver(const QString& driver) {
    if (driver.isEmpty()) return false;
    const auto says = [](const QString& text) {
        return text.contains(QLatin1String("psqlodbc"), Qt::CaseInsensitive) ||
               text.contains(QLatin1String("postgres"), Qt::CaseInsensitive);
    };
    if (says(driver)) return true;
    // A registered name need not mention PostgreSQL, so its library is looked up as well. Only the
    // file name counts there, not the directories leading to it.
    return says(QFileInfo(profileString(driver, "Driver", "ODBCINST.INI")).fileName());
}

}  // namespace

QList<OdbcAttribute> fnOdbcAttributes(const QString& connectionString) {
    QList<OdbcAttribute> out;
    const QString s = connectionString;
    if (!s.contains(QLatin1Char('='))) {
        const QString dsn = QString(s).remove(QLatin1Char(';')).trimmed();
        // The text is rebuilt with "DSN=" so that joining the entries again gives a complete
        // connection string: "kor;" becomes "DSN=kor".
        if (!dsn.isEmpty()) out.append({QStringLiteral("DSN"), dsn, QLatin1String("DSN=") + dsn});
        return out;
    }
    qsizetype i = 0;
    while (i < s.size()) {
        const qsizetype equals = s.indexOf(QLatin1Char('='), i);
        const qsizetype semicolon = s.indexOf(QLatin1Char(';'), i);
        if (equals < 0 || (semicolon >= 0 && semicolon < equals)) {
            if (semicolon < 0) break;
            i = semicolon + 1;  // a piece without "=": nothing the drivers read either
            continue;
        }
        OdbcAttribute a{s.mid(i, equals - i).trimmed(), {}, {}};
        // Blanks after "=" are passed over first, so that a brace following them is still seen as
        // the start of a braced value.
        qsizetype v = equals + 1;
        while (v < s.size() && s[v] == QLatin1Char(' ')) ++v;
        qsizetype end = s.indexOf(QLatin1Char(';'), v);
        if (v < s.size() && s[v] == QLatin1Char('{')) {
            const qsizetype close = braceEnd(s, v);
            if (close >= 0) {
                a.value =
                    s.mid(v + 1, close - v - 1).replace(QLatin1String("}}"), QLatin1String("}"));
                // The search restarts at the closing brace because a semicolon inside belongs to
                // the value: "PWD={a;b};UID=u" goes on at UID.
                end = s.indexOf(QLatin1Char(';'), close);
            } else {
                // Without a closing brace the rest of the string, the brace included, is the
                // value, and parsing ends here.
                a.value = s.mid(v);
                end = -1;
            }
        } else {
            a.value = s.mid(v, end < 0 ? -1 : end - v);
        }
        // Taken from the raw string, braces included, so that entries can be joined again without
        // quoting them anew.
        a.text = s.mid(i, end < 0 ? -1 : end - i);
        if (!a.key.isEmpty()) out.append(a);
        if (end < 0) break;
        i = end + 1;
    }
    return out;
}

bool fnSameServerDatabase(const QString& a, const QString& b) {
    const ServerIdentity x(a), y(b);
    // Two strings without a server could have all five parts equal, hence the extra test. Testing
    // x is enough, as equality gives y the same data source and host.
    return x.namesServer() && x == y;
}

bool fnIsPostgreSqlOdbc(const QString& connectionString) {
    const QList<OdbcAttribute> a = fnOdbcAttributes(connectionString);
    const QString driver = valueOf(a, {"DRIVER"});
    // A named driver settles the answer; the DSN's registration is consulted only when there is
    // none.
    if (!driver.isEmpty()) return isPostgreSqlDriver(driver);
    const QString dsn = valueOf(a, {"DSN"});
    return !dsn.isEmpty() && isPostgreSqlDriver(profileString(dsn, "Driver", "ODBC.INI"));
}

namespace {
bool driverLogsKept = false;
}  // namespace

void setDriverLogsKept(bool keep) {
    driverLogsKept = keep;
}

QString fnWithoutDriverLogs(const QString& connectionString) {
    if (driverLogsKept || !fnIsPostgreSqlOdbc(connectionString)) return connectionString;
    // The driver keeps a log on when any of its entries turns it on: every one goes.
    QStringList kept;
    for (const OdbcAttribute& a : fnOdbcAttributes(connectionString)) {
        const bool logSwitch = a.key.compare(QLatin1String("CommLog"), Qt::CaseInsensitive) == 0 ||
                               a.key.compare(QLatin1String("Debug"), Qt::CaseInsensitive) == 0;
        if (!logSwitch) kept.append(a.text.trimmed());
    }
    // Removing the entries alone would leave the DSN's own settings in force, so both are set to
    // 0: "DSN=kor;Debug=1" becomes "DSN=kor;CommLog=0;Debug=0".
    kept << QStringLiteral("CommLog=0") << QStringLiteral("Debug=0");
    return kept.join(QLatin1Char(';'));
}

}  // namespace vpub
