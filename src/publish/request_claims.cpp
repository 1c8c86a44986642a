#include "publish/request_claims.h"

#include <limits>

#include "database/connection.h"
#include "database/connection_string.h"
#include "database/db_error.h"
#include "database/record_set.h"

namespace vpub {

namespace {

// What tells one request from another in a table without a key; never a column the run
// itself writes (FAILED, COMMENT), so that every publisher hashes a row the same way.
const char* const kIdentifyingColumns[] = {"DWGNO", "SHEETNO", "DBSOURCE", "SUBID",
                                           "BOID",  "UNPUB",   "PUB_BY",   "PUB_DATE"};

// The publish row of a document is found by its number without the revision suffix, so the
// revisions of one document are claimed together: the number up to its last separator.
QString documentFamily(const QString& documentNumber) {
    const QString n = documentNumber.trimmed();
    static const QString separators = QStringLiteral("-/_\\.,+");
    for (qsizetype i = n.size() - 1; i > 0; --i)
        if (separators.contains(n.at(i))) return n.left(i);
    return n;
}

}  // namespace

RequestClaims::RequestClaims(Connection& main, const QString& requestTable) : main_(main) {
    if (main.kind() != BackendKind::Odbc || !fnIsPostgreSqlOdbc(main.spec().target)) return;
    active_ = true;
    QList<ColumnInfo> keys;
    for (const ColumnInfo& c : main.columns(requestTable)) {
        if (c.primaryKey) keys.append(c);
        for (const char* name : kIdentifyingColumns)
            if (c.name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                identifyingColumns_.append(c.name);
    }
    if (keys.size() == 1 && isIntegerType(keys.first().type)) keyColumn_ = keys.first().name;
    try {
        const QVariant oid = main.scalar(
            QStringLiteral("SELECT CAST(c.oid AS bigint) FROM pg_class c JOIN pg_namespace n ON "
                           "n.oid = c.relnamespace WHERE n.nspname = current_schema() AND "
                           "lower(c.relname) = lower(?)"),
            {requestTable});
        if (!oid.isNull()) {
            requestSpace_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(oid.toLongLong()));
            documentSpace_ = ~requestSpace_;
        }
    } catch (const DbError&) {
        // The program's own namespaces: right for one data set per database.
    }
}

RequestClaims::~RequestClaims() {
    const QList<Held> held = held_;
    for (const Held& h : held) release(h);
}

std::int32_t RequestClaims::stableHash(const QString& text) {
    std::uint32_t h = 2166136261u;
    for (const char byte : text.toUtf8()) {
        h ^= static_cast<unsigned char>(byte);
        h *= 16777619u;
    }
    return static_cast<std::int32_t>(h);
}

std::int32_t RequestClaims::requestKey(RecordSet& requests) const {
    if (!keyColumn_.isEmpty()) {
        const qlonglong id = requests.value(keyColumn_).toLongLong();
        if (id >= std::numeric_limits<std::int32_t>::min() &&
            id <= std::numeric_limits<std::int32_t>::max())
            return static_cast<std::int32_t>(id);
        return stableHash(QString::number(id));
    }
    // Two requests that hash alike only wait for each other: the second is left to the next
    // run.
    QStringList values;
    for (const QString& column : identifyingColumns_) values.append(requests.text(column));
    return stableHash(values.join(QChar(0x1f)));
}

bool RequestClaims::tryLock(std::int32_t space, std::int32_t key) {
    const QVariant taken = main_.scalar(
        QStringLiteral("SELECT CASE WHEN pg_try_advisory_lock(CAST(? AS integer), CAST(? AS "
                       "integer)) THEN 1 ELSE 0 END"),
        {space, key});
    return taken.toInt() == 1;
}

void RequestClaims::unlock(std::int32_t space, std::int32_t key) noexcept {
    try {
        main_.scalar(QStringLiteral("SELECT CASE WHEN pg_advisory_unlock(CAST(? AS integer), "
                                    "CAST(? AS integer)) THEN 1 ELSE 0 END"),
                     {space, key});
    } catch (const std::exception&) {
        // The connection is gone, and the server has dropped its locks with it.
    }
}

RequestClaims::Result RequestClaims::claim(RecordSet& requests) {
    Result result;
    const QString dwgno = requests.text(QStringLiteral("DWGNO"));
    const QString sheetno = requests.text(QStringLiteral("SHEETNO"));
    result.key = dwgno + QLatin1Char('_') + sheetno;
    if (!active_) return result;
    const QString document = documentFamily(dwgno) + QChar(0x1f) + sheetno.trimmed();
    if (deferredDocuments_.contains(document)) {
        result.outcome = Outcome::DocumentElsewhere;
        return result;
    }
    const Held held{requestKey(requests), stableHash(document)};
    if (!tryLock(requestSpace_, held.request)) {
        deferredDocuments_.insert(document);
        result.outcome = Outcome::ClaimedElsewhere;
        return result;
    }
    if (!tryLock(documentSpace_, held.document)) {
        unlock(requestSpace_, held.request);
        deferredDocuments_.insert(document);
        result.outcome = Outcome::DocumentElsewhere;
        return result;
    }
    held_.append(held);
    RowState state = RowState::Unchanged;
    try {
        state = requests.resync();
    } catch (...) {
        release(held);
        throw;
    }
    if (state == RowState::Unchanged) {
        result.held = held;
        return result;
    }
    release(held);
    if (state == RowState::Gone) {
        result.outcome = Outcome::Gone;
    } else {
        // Touched since this run read it: whoever did may have handled it; the next run sees.
        deferredDocuments_.insert(document);
        result.outcome = Outcome::Changed;
    }
    return result;
}

void RequestClaims::release(const Held& held) noexcept {
    for (qsizetype i = 0; i < held_.size(); ++i) {
        if (held_[i].request != held.request || held_[i].document != held.document) continue;
        held_.removeAt(i);
        unlock(documentSpace_, held.document);
        unlock(requestSpace_, held.request);
        return;
    }
}

QString RequestClaims::skipLine(const Result& result) {
    switch (result.outcome) {
        case Outcome::ClaimedElsewhere:
            return QLatin1String("Skipped ") + result.key +
                   QLatin1String(": another publisher is handling it");
        case Outcome::DocumentElsewhere:
            return QLatin1String("Skipped ") + result.key +
                   QLatin1String(": another publisher has a request for this document");
        case Outcome::Changed:
            return QLatin1String("Skipped ") + result.key +
                   QLatin1String(": changed since it was read, left for the next run");
        case Outcome::Claimed:
        case Outcome::Gone:
            break;
    }
    return {};
}

}  // namespace vpub
