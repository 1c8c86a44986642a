#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace vpub {

class Connection;
class RecordSet;

// Several publishers may work through one PostgreSQL data set at once. Before a request is
// handled, its publisher claims it, and the document with it (all its revisions), through
// session-level advisory locks on the connection of the request table: the server drops them by
// itself when that connection ends, so a publisher that dies leaves its request to the others. The
// claim is released once the request's writes to the main database are committed or undone.
//
// After claiming, the request row is read again: a request that another publisher handled in
// the meantime is gone (removed) or changed (marked) and is skipped. A request claimed by
// another publisher is skipped too and stays for it; so are the later requests for the same
// document in this run, so that requests for one document are never handled out of order.
class RequestClaims {
public:
    // Claims are taken only when `main` is a PostgreSQL server connection; elsewhere every
    // request is the run's own (a SQLite data set has one publisher at a time).
    RequestClaims(Connection& main, const QString& requestTable);
    ~RequestClaims();
    RequestClaims(const RequestClaims&) = delete;
    RequestClaims& operator=(const RequestClaims&) = delete;

    bool active() const { return active_; }

    enum class Outcome { Claimed, ClaimedElsewhere, DocumentElsewhere, Gone, Changed };
    // The two locks of one claimed request.
    struct Held {
        std::int32_t request = 0;
        std::int32_t document = 0;
    };
    struct Result {
        Outcome outcome = Outcome::Claimed;
        std::optional<Held> held;  // set for Claimed on a server data set
        QString key;               // DWGNO + "_" + SHEETNO, for the progress line
    };
    // Claims the current row of `requests` (an updatable set over the request table) and reads
    // it again. Throws DbError when the server cannot be asked.
    Result claim(RecordSet& requests);
    // Gives a claimed request back; a connection that is gone has given it back already.
    void release(const Held& held) noexcept;

    // Why a request was skipped, as a progress line ("" for a request that another publisher
    // has handled already).
    static QString skipLine(const Result& result);

    // The lock keys: a namespace, then a key within it. Advisory locks hold for a whole
    // database, which may keep several data sets in schemas of their own: each request table
    // has namespaces of its own, made from its object id (these when it cannot be read).
    static constexpr std::int32_t kRequestSpace = 0x56505251;   // "VPRQ"
    static constexpr std::int32_t kDocumentSpace = 0x56504443;  // "VPDC"
    // A stable 32-bit hash (FNV-1a over UTF-8): the same in every publisher process.
    static std::int32_t stableHash(const QString& text);

private:
    bool tryLock(std::int32_t space, std::int32_t key);
    void unlock(std::int32_t space, std::int32_t key) noexcept;
    std::int32_t requestKey(RecordSet& requests) const;

    Connection& main_;
    bool active_ = false;
    std::int32_t requestSpace_ = kRequestSpace;
    std::int32_t documentSpace_ = kDocumentSpace;
    QString keyColumn_;                // the request table's one-column integer key, if it has one
    QStringList identifyingColumns_;   // hashed when it has none
    QSet<QString> deferredDocuments_;  // documents with a request skipped earlier in this run
    QList<Held> held_;
};

}  // namespace vpub
