/*
 * Reads the rows of SERVERSETTINGS into a ServerSettings object, driven by the column table from
 * serverSettingColumns. Control runs from the query loop through readRow to readColumn, which
 * converts one value and throws DbError when it cannot. Those errors are caught for each column,
 * while errors of the query itself are caught around the whole loop.
 */
#include "database/server_settings_loader.h"

#include "database/record_set.h"
#include "database/table_access.h"
#include "platform/message_service.h"
#include "reporting/services.h"

namespace vpub {

namespace {

void showFailure(const Services& s, const DbError& e) {
    s.messages->show(QStringLiteral("Plexora Publisher"),
                     QStringLiteral("Error Loading Server Settings ") + QStringLiteral("\r\n") +
                         e.description() + QStringLiteral("\r\n") + QString::number(e.number()),
                     MsgIcon::Exclamation, MsgButtons::Ok);
}

[[noreturn]] void mismatch() {
    throw DbError(DbErrorKind::TypeMismatch, QStringLiteral("Type mismatch"));
}

[[noreturn]] void invalidNull() {
    throw DbError(DbErrorKind::TypeMismatch, QStringLiteral("Invalid use of Null"));
}

// True/false from a stored value: numbers (-1/0), or the words True and False.
bool toFlag(const QVariant& v) {
    bool isNumber = false;
    // Going through text covers numeric and Boolean variants alike: -1 parses as a number and
    // gives true, while a Boolean variant turns into "true" or "false" and is matched below. Empty
    // text is neither and ends in mismatch().
    const double d = v.toString().trimmed().toDouble(&isNumber);
    if (isNumber) return d != 0;
    const QString t = v.toString().trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    mismatch();
}

void readColumn(const RecordSet& rs, const ServerSettingColumn& c, ServerSettings& out) {
    const QString name = QLatin1String(c.name);
    const QVariant v = rs.value(name);
    switch (c.kind) {
        case SettingKind::Flag:
            if (v.isNull()) invalidNull();
            out.*c.flag = toFlag(v);
            break;
        case SettingKind::FlagAsText:
            // Null is not tested here: it counts as empty text, which toFlag rejects as a type
            // mismatch.
            out.*c.flag = toFlag(rs.text(name).trimmed());
            break;
        case SettingKind::Text:
            if (v.isNull()) invalidNull();
            out.*c.text = rs.text(name);
            break;
        case SettingKind::TrimmedText:
            out.*c.text = rs.text(name).trimmed();
            break;
    }
}

void readRow(const RecordSet& rs, ServerSettings& out, const Services& s) {
    int count = 0;
    const ServerSettingColumn* cols = serverSettingColumns(count);
    for (int i = 0; i < count; ++i) {
        if (!rs.hasField(QLatin1String(cols[i].name))) continue;  // an older table: left alone
        // Catching inside the loop lets the remaining columns load after a bad one. The failed
        // field keeps its earlier value, because readColumn assigns only after a successful
        // conversion.
        try {
            readColumn(rs, cols[i], out);
        } catch (const DbError& e) {
            showFailure(s, e);
        }
    }
}

}  // namespace

bool subLoadServerSettings(const QString&, ServerSettings& settings,
                           DataSetConnections& connections, const Services& s) {
    DbTable table(connections, QStringLiteral("SERVERSETTINGS"), QStringLiteral("KORDB"), s);
    if (!table.ok()) return true;  // OpenDBTable has reported it
    try {
        RecordSet rs;
        rs.open(table.connection(), QStringLiteral("SELECT * From ") + table.sqlName());
        for (; !rs.eof(); rs.moveNext()) readRow(rs, settings, s);
    } catch (const DbError& e) {
        showFailure(s, e);
        // Only a missing table gives false. Other query failures fall through to true, with the
        // settings read so far kept.
        if (e.kind() == DbErrorKind::TableNotFound) return false;
    }
    settings.PartsEnabled = false;
    return true;
}

}  // namespace vpub
