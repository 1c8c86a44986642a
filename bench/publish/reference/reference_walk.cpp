/*
 * Walks the PublishRequest rows of the main database page by page and withdraws the documents they
 * name. Each request changes the publish database in one transaction and then the main database in
 * another, which also deletes the request. Catalogue gives both sides the stored names and row
 * locators, and the server flag picks SQLite or PostgreSQL forms throughout. walk must create the
 * run log first, because its id ties the detail rows to the run, and it writes the totals back at
 * the end. On the server, advisory locks keep publishers off each other's requests and documents.
 */
#include "reference_walk.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <ctime>
#include <map>
#include <stdexcept>

namespace ref {

namespace {

// Has to equal the LIMIT in walk's page queries: a page with fewer rows is taken as the last, so a
// smaller LIMIT would end the walk after one page.
constexpr int kPageSize = 500;

// Strips spaces only, not tabs. "  A-1 " has its first other character at 2 and its last at 4, so
// 3 characters are kept; an all-space string gives "".
std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Ignores case. The sizes are compared first because std::equal reads as many characters from b as
// a has, and the casts are there because tolower is undefined for negative values.
bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

Timestamp now() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// "dd-mm-yy hh:nn:ss" of a stored "yyyy-mm-dd hh:mm:ss".
std::string logDate(const std::string& stored) {
    if (stored.size() < 19) return "30-12-99 00:00:00";
    // "2024-03-07 14:05:09" becomes "07-03-24 14:05:09".
    return stored.substr(8, 2) + "-" + stored.substr(5, 2) + "-" + stored.substr(2, 2) + " " +
           stored.substr(11, 8);
}

// The document number without its last character and then without one trailing separator.
std::string shortNumber(const std::string& number) {
    // "AB-12-3" loses the 3 and then the dash, giving "AB-12"; "A--1" gives "A-", since a single
    // separator is removed.
    std::string s = number.substr(0, number.empty() ? 0 : number.size() - 1);
    if (!s.empty() && std::string("-/_\\.,+").find(s.back()) != std::string::npos) s.pop_back();
    return s;
}

// Table and column names as the database stores them, read once per connection.
class Catalogue {
public:
    Catalogue(Db& db, bool server) : db_(db), server_(server) {}

    // PostgreSQL matches a double-quoted name by exact case, so server callers must pass the
    // stored spelling.
    std::string quote(const std::string& name) const {
        return server_ ? "\"" + name + "\"" : "[" + name + "]";
    }
    // Finds a name regardless of case and returns the stored spelling. The list is read on first
    // use and not refreshed, so tables created later stay unknown.
    std::string table(const std::string& name) {
        if (!tablesRead_) readTables();
        for (const std::string& t : tables_)
            if (sameName(t, name)) return t;
        throw std::runtime_error("no table " + name);
    }
    // Cached under the stored spelling, so "logExport" and "LOGEXPORT" share one entry. The
    // returned reference stays valid because entries are never erased.
    const std::vector<std::string>& columns(const std::string& name) {
        const std::string t = table(name);
        auto it = columns_.find(t);
        if (it == columns_.end()) it = columns_.emplace(t, readColumns(t)).first;
        return it->second;
    }
    std::string column(const std::string& tableName, const std::string& name) {
        for (const std::string& c : columns(tableName))
            if (sameName(c, name)) return c;
        throw std::runtime_error("no column " + name);
    }
    // The locator a row is found again by: SQLite's rowid, the server table's one-column key.
    std::string locator(const std::string& tableName) {
        if (!server_) return "rowid";
        // Called for its side effect: on the server, reading the columns also fills keys_, which
        // is searched next.
        columns(tableName);
        const auto key = keys_.find(table(tableName));
        if (key == keys_.end()) throw std::runtime_error("no one-column key in " + tableName);
        return quote(key->second);
    }
    // "SELECT locator AS vpub_locator[, version AS vpub_version], cols FROM table": on the server
    // each row comes with its version, which tells whether another publisher changed it.
    std::string pageHead(const std::string& tableName, const std::vector<std::string>& names) {
        // On SQLite this gives, for example, "SELECT rowid AS vpub_locator, [DWGNO] FROM
        // [NEWMAIN]". Callers rely on the locator being field 0.
        std::string s = "SELECT " + locator(tableName) + " AS vpub_locator";
        if (server_) s += ", CAST(xmin AS text) AS vpub_version";
        for (const std::string& c : names) s += ", " + quote(c);
        return s + " FROM " + quote(table(tableName));
    }
    std::string pageHead(const std::string& tableName) {
        return pageHead(tableName, columns(tableName));
    }
    // Where a page row's columns begin, after the locator and the version.
    int firstColumn() const { return server_ ? 2 : 1; }
    // Names in the order given, spelled as stored.
    std::vector<std::string> stored(const std::string& tableName,
                                    const std::vector<std::string>& names) {
        // The result keeps the order of `names`, so callers can index it by position; a missing
        // column throws.
        std::vector<std::string> out;
        for (const std::string& n : names) out.push_back(column(tableName, n));
        return out;
    }

private:
    void readTables() {
        // The escape character makes the underscore literal, so the filter hides exactly the names
        // that start with "sqlite_".
        const std::string sql =
            server_ ? "SELECT table_name FROM information_schema.tables WHERE table_schema = "
                      "current_schema() ORDER BY table_name"
                    : "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT "
                      "LIKE 'sqlite!_%' ESCAPE '!' ORDER BY name COLLATE NOCASE";
        db_.run(sql, {}, [this](const Row& r) {
            tables_.push_back(r.text(0));
            return true;
        });
        tablesRead_ = true;
    }
    std::vector<std::string> readColumns(const std::string& t) {
        std::vector<std::string> out;
        if (!server_) {
            db_.run("PRAGMA table_info(" + quote(t) + ")", {}, [&out](const Row& r) {
                // Field 0 of table_info is the column's position; field 1 is its name.
                out.push_back(r.text(1));
                return true;
            });
            return out;
        }
        db_.run(
            "SELECT column_name, data_type, character_maximum_length, is_nullable, CASE WHEN "
            "is_identity = 'YES' OR column_default LIKE 'nextval%' THEN 1 ELSE 0 END FROM "
            "information_schema.columns WHERE table_name = ? AND table_schema = "
            "current_schema() ORDER BY ordinal_position",
            {t}, [&out](const Row& r) {
                out.push_back(r.text(0));
                return true;
            });
        db_.run(
            "SELECT k.column_name FROM information_schema.table_constraints t JOIN "
            "information_schema.key_column_usage k ON k.constraint_name = t.constraint_name "
            "AND k.table_schema = t.table_schema AND k.table_name = t.table_name WHERE "
            "t.constraint_type = 'PRIMARY KEY' AND t.table_name = ? AND t.table_schema = "
            "current_schema() ORDER BY k.ordinal_position",
            {t}, [this, &t](const Row& r) {
                keys_[t] = r.text(0);
                return true;
            });
        return out;
    }

    Db& db_;
    bool server_;
    // A separate flag, so that a database without tables is not queried again at each lookup.
    bool tablesRead_ = false;
    std::vector<std::string> tables_;
    std::map<std::string, std::vector<std::string>> columns_;
    // Key column by stored table name, filled on the server only. A table without a primary key
    // has no entry, and locator throws for it.
    std::map<std::string, std::string> keys_;
};

struct Request {
    // Kept as text and turned into a number when bound, so a server table's key must be an
    // integer.
    std::string locator;
    std::vector<std::string> values;  // every column of PublishRequest
};

// The first row of a query as texts, or nothing. The program reads a page of an updatable set
// to its end, a read-only set only as far as it is walked.
std::vector<std::string> firstRow(Db& db, const std::string& sql, const std::vector<Value>& params,
                                  bool wholePage = true) {
    // Stays empty when no row came, which callers test for. With wholePage the remaining rows are
    // fetched and ignored; without it the fetch stops after the first.
    std::vector<std::string> row;
    bool seen = false;
    db.run(sql, params, [&](const Row& r) {
        if (seen) return true;
        seen = true;
        for (int i = 0; i < r.columnCount(); ++i) row.push_back(r.text(i));
        return wholePage;
    });
    return row;
}

}  // namespace

struct ReferenceWalk::Impl {
    Impl(Db& m, Db& p, bool s, std::string table)
        : main(m), publish(p), server(s), publishTable(std::move(table)) {}
    Db& main;
    Db& publish;
    bool server;
    std::string publishTable;
    // Both catalogues are initialised from the members above, so they must stay declared after
    // them.
    Catalogue mainCat{main, server};
    Catalogue pubCat{publish, server};
    // Set by createRunLog; saveLogDetail and finishRunLog look rows up by it.
    long long logId = 0;
    WalkCounts counts;
    std::string lastDate, lastBy;

    std::string q(const std::string& name) const { return mainCat.quote(name); }
    // A where clause as the program writes it: names as the caller spelled them on SQLite, as
    // the server stores them on the server.
    std::string cond(Catalogue& cat, const std::string& table, const std::string& name) {
        // SQLite matches quoted column names without regard to case, so the caller's spelling
        // works there without a lookup.
        return q(server ? cat.column(table, name) : name);
    }
    std::string tableName(Catalogue& cat, const std::string& name) {
        return q(server ? cat.table(name) : name);
    }

    // Collects the whole page before anything is handled, so the cursor is finished by the time
    // the handlers delete from the same table.
    std::vector<Request> page(const std::string& sql, const std::vector<Value>& params) {
        std::vector<Request> rows;
        main.run(sql, params, [&](const Row& r) {
            Request req{r.text(0), {}};
            for (int i = mainCat.firstColumn(); i < r.columnCount(); ++i)
                req.values.push_back(r.text(i));
            rows.push_back(std::move(req));
            return true;
        });
        return rows;
    }

    // Appends a row and returns its locator: the rowid on SQLite, the key the server returns.
    long long appendRow(const std::string& t, const std::vector<std::string>& cols,
                        const std::vector<Value>& values) {
        // values must follow the order of cols. Two columns give "INSERT INTO [t] ([a], [b])
        // VALUES (?, ?)", and the server form adds RETURNING with the key, as the ODBC side has no
        // last rowid to ask for.
        std::string insert = "INSERT INTO " + q(pubCat.table(t)) + " (";
        std::string marks;
        for (size_t i = 0; i < cols.size(); ++i) {
            insert += (i ? ", " : "") + q(cols[i]);
            marks += i ? ", ?" : "?";
        }
        insert += ") VALUES (" + marks + ")";
        if (server) insert += " RETURNING " + pubCat.locator(t);
        long long locator = 0;
        if (server) {
            publish.run(insert, values, [&](const Row& r) {
                locator = std::stoll(r.text(0));
                return true;
            });
        } else {
            publish.run(insert, values);
            locator = publish.lastInsertRowid();
        }
        return locator;
    }

    void createRunLog() {
        const std::vector<std::string> names = {"dEventDate", "nFilesExported", "dRequestDate",
                                                "RequestBy"};
        const std::vector<std::string> cols = pubCat.stored("logExport", names);
        // The zero count, the 1899 date and the empty name are placeholders that finishRunLog
        // overwrites.
        const long long locator = appendRow(
            "logExport", cols, {now(), 0LL, Timestamp{1899, 12, 30, 0, 0, 0}, std::string()});
        const std::vector<std::string> row = firstRow(
            publish,
            pubCat.pageHead("logExport") + " WHERE " + pubCat.locator("logExport") + " = ?",
            {locator});
        // The id comes from the table's first column, not from the locator, so that column has to
        // hold the integer log number.
        logId = std::stoll(row.at(static_cast<size_t>(pubCat.firstColumn())));
    }

    void finishRunLog() {
        const std::string sql = pubCat.pageHead("LOGEXPORT") + " WHERE " +
                                cond(pubCat, "LOGEXPORT", "IDLOG") + "=? ORDER BY " +
                                pubCat.locator("LOGEXPORT") + " LIMIT 500";
        const std::vector<std::string> row = firstRow(publish, sql, {logId});
        // If the log row has gone, the totals are dropped without an error.
        if (row.empty()) return;
        const std::vector<std::string> cols =
            pubCat.stored("LOGEXPORT", {"nFilesExported", "dRequestDate", "RequestBy"});
        // The date and name are those of the last request that reached handleClaimed, even if its
        // document was not found.
        publish.run("UPDATE " + q(pubCat.table("LOGEXPORT")) + " SET " + q(cols[0]) + " = ?, " +
                        q(cols[1]) + " = ?, " + q(cols[2]) + " = ? WHERE " +
                        pubCat.locator("LOGEXPORT") + " = ?",
                    {counts.successes, stamp(lastDate), lastBy, std::stoll(row[0])});
    }

    static Value stamp(const std::string& stored) {
        // Short or empty text gives the same 30 December 1899 that logDate falls back to.
        // "2024-03-07 14:05:09" gives {2024, 3, 7, 14, 5, 9}; text that is long enough but not
        // numeric makes stoi throw.
        if (stored.size() < 19) return Timestamp{1899, 12, 30, 0, 0, 0};
        return Timestamp{std::stoi(stored.substr(0, 4)),  std::stoi(stored.substr(5, 2)),
                         std::stoi(stored.substr(8, 2)),  std::stoi(stored.substr(11, 2)),
                         std::stoi(stored.substr(14, 2)), std::stoi(stored.substr(17, 2))};
    }

    // Reads the document's NEWMAIN row: every column, as the document record is filled.
    bool readDocument(const std::string& number, const std::string& sheet, std::string& sheetno) {
        // Selects * without a locator, unlike the pageHead queries, so row[i] lines up with
        // cols[i] from index 0.
        const std::string sql = "SELECT * FROM " + tableName(mainCat, "NEWMAIN") + " WHERE " +
                                cond(mainCat, "NEWMAIN", "Dwgno") + "=? AND " +
                                cond(mainCat, "NEWMAIN", "SHEETNO") + "=?";
        const std::vector<std::string>& cols = mainCat.columns("NEWMAIN");
        const std::vector<std::string> row =
            firstRow(main, sql, {trimmed(number), trimmed(sheet)}, false);
        if (row.empty()) return false;
        // Hands back the sheet number as the document row stores it, trimmed. sheetno is left
        // alone when no row was found.
        for (size_t i = 0; i < cols.size(); ++i)
            if (sameName(cols[i], "Sheetno")) sheetno = trimmed(row[i]);
        return true;
    }

    void withdrawPublishRow(const std::string& number, const std::string& sheet) {
        const std::string sql = pubCat.pageHead(publishTable) + " WHERE " +
                                cond(pubCat, publishTable, "DOCNO") + "=? AND " +
                                cond(pubCat, publishTable, "SHEETNO") + "=? ORDER BY " +
                                pubCat.locator(publishTable) + " LIMIT 500";
        // The publish table is searched by the shortened number, so a request for "AB-12-3" looks
        // for DOCNO "AB-12".
        const std::vector<std::string> row = firstRow(publish, sql, {shortNumber(number), sheet});
        if (row.empty()) return;
        const std::vector<std::string> cols =
            pubCat.stored(publishTable, {"PUBLISHSTATUS", "DISPLAY", "STATUSDATE"});
        // Updates by locator, so only the first match in locator order changes even if several
        // rows share the number and sheet.
        publish.run("UPDATE " + q(pubCat.table(publishTable)) + " SET " + q(cols[0]) + " = ?, " +
                        q(cols[1]) + " = ?, " + q(cols[2]) + " = ? WHERE " +
                        pubCat.locator(publishTable) + " = ?",
                    {3LL, 0LL, now(), std::stoll(row[0])});
    }

    void saveLogDetail(const std::string& number, const std::string& sheet,
                       const std::string& pubDate) {
        const std::string t = "LOGEXPORTDETAIL";
        const std::string sql = pubCat.pageHead(t) + " WHERE " + cond(pubCat, t, "IDLOG") +
                                "=? AND " + cond(pubCat, t, "DWGNO") + "=? AND " +
                                cond(pubCat, t, "SHEETNO") + "=? ORDER BY " + pubCat.locator(t) +
                                " LIMIT 500";
        const std::vector<std::string> row =
            firstRow(publish, sql, {logId, trimmed(number), sheet});
        // cols and values run in parallel. The first three entries identify the row and the last
        // four are its content, which is why the update below starts at index 3.
        const std::vector<std::string> cols = pubCat.stored(
            t, {"IDLOG", "DWGNO", "SHEETNO", "FILEFORMAT", "EXPORTTYPE", "BZIPPED", "BEXPORTED"});
        const std::vector<Value> values = {logId,         number, sheet, logDate(pubDate),
                                           std::string(), 0LL,    -1LL};
        if (!row.empty()) {
            std::string update = "UPDATE " + q(pubCat.table(t)) + " SET ";
            for (size_t i = 3; i < cols.size(); ++i)
                update += (i > 3 ? ", " : "") + q(cols[i]) + " = ?";
            publish.run(update + " WHERE " + pubCat.locator(t) + " = ?",
                        {values[3], values[4], values[5], values[6], std::stoll(row[0])});
            return;
        }
        // No detail row yet for this run, document and sheet, so one is added with all seven
        // values.
        const long long locator = appendRow(t, cols, values);
        firstRow(publish, pubCat.pageHead(t) + " WHERE " + pubCat.locator(t) + " = ?", {locator});
    }

    void markDocument(const std::string& number, const std::string& sheet) {
        // Only PARTNO, at index 3, is changed; the other three columns are just part of the
        // select.
        const std::vector<std::string> cols =
            mainCat.stored("NEWMAIN", {"DWGNO", "SHEETNO", "DBSOURCE", "PARTNO"});
        const std::string sql = mainCat.pageHead("NEWMAIN", cols) + " WHERE " +
                                cond(mainCat, "NEWMAIN", "Dwgno") + "=? AND " +
                                cond(mainCat, "NEWMAIN", "SHEETNO") + "=? ORDER BY " +
                                mainCat.locator("NEWMAIN") + " LIMIT 500";
        const std::vector<std::string> row = firstRow(main, sql, {number, sheet});
        if (row.empty()) return;
        main.run("UPDATE " + q(mainCat.table("NEWMAIN")) + " SET " + q(cols[3]) + " = ? WHERE " +
                     mainCat.locator("NEWMAIN") + " = ?",
                 {std::string(), std::stoll(row[0])});
    }

    // Several publishers may share a server data set: each request, and its document, is
    // claimed with two session advisory locks before it is handled, and the request is read
    // again once claimed.
    long long requestSpace = 0;
    // The try form returns at once instead of waiting, so false means another session holds the
    // key. Session locks outlast a commit, so each success needs its own unlock.
    bool lock(long long space, long long key) {
        return firstRow(main,
                        "SELECT CASE WHEN pg_try_advisory_lock(CAST(? AS integer), CAST(? AS "
                        "integer)) THEN 1 ELSE 0 END",
                        {space, key})
                   .at(0) == "1";
    }
    // Has to run on the main connection, because only the session that took a lock can release it.
    void unlock(long long space, long long key) {
        firstRow(main,
                 "SELECT CASE WHEN pg_advisory_unlock(CAST(? AS integer), CAST(? AS integer)) "
                 "THEN 1 ELSE 0 END",
                 {space, key});
    }
    // Every publisher must get the same number for the same text, or the document locks would not
    // meet. Two texts with the same hash share a lock, which at worst makes one publisher pass
    // over a request. The result is signed because the lock functions take PostgreSQL integers.
    static long long hashed(const std::string& text) {
        std::uint32_t h = 2166136261u;
        for (const char byte : text) {
            // The cast keeps bytes above 127 from being sign-extended into the upper bits, which
            // would make the hash depend on whether char is signed.
            h ^= static_cast<unsigned char>(byte);
            h *= 16777619u;
        }
        return static_cast<std::int32_t>(h);
    }
    void readClaimSpace() {
        const std::vector<std::string> row =
            firstRow(main,
                     "SELECT CAST(c.oid AS bigint) FROM pg_class c JOIN pg_namespace n ON n.oid = "
                     "c.relnamespace WHERE n.nspname = current_schema() AND lower(c.relname) = "
                     "lower(?)",
                     {std::string("PublishRequest")});
        // The table's oid is the same for all sessions, so it serves as a common lock space. An
        // oid is unsigned, so 3000000000 wraps to -1294967296 to fit the integer argument.
        requestSpace = static_cast<std::int32_t>(static_cast<std::uint32_t>(std::stoll(row.at(0))));
    }

    // One request: UNPUB, or a document that is not there.
    void handle(const Request& r, const std::vector<std::string>& cols) {
        // Looks a field up by name, ignoring case; a column the table lacks reads as "".
        auto value = [&](const char* name) {
            for (size_t i = 0; i < cols.size(); ++i)
                if (sameName(cols[i], name)) return r.values[i];
            return std::string();
        };
        const std::string number = value("DWGNO"), sheet = value("SHEETNO");
        if (!server) {
            handleClaimed(r, value, number, sheet);
            return;
        }
        const long long request = std::stoll(r.locator);
        // The separator keeps "AB" + "C" apart from "A" + "BC", and trimming lets padded and
        // unpadded spellings meet on one lock.
        const long long document = hashed(trimmed(number) + "\x1f" + trimmed(sheet));
        // A request held elsewhere is passed over: it stays in the table and adds nothing to the
        // counts.
        if (!lock(requestSpace, request)) return;
        // The complement gives documents a lock space of their own, so a document hash cannot
        // collide with a request key: space 16400 pairs with -16401.
        if (!lock(~requestSpace, document)) {
            unlock(requestSpace, request);
            return;
        }
        // Another publisher may have finished and deleted this request between the page read and
        // the lock; an empty result means there is nothing left to do.
        const std::vector<std::string> again =
            firstRow(main,
                     mainCat.pageHead("PublishRequest") + " WHERE " +
                         mainCat.locator("PublishRequest") + " = ?",
                     {request});
        if (!again.empty()) handleClaimed(r, value, number, sheet);
        // Released only after both commits, so the next holder of either lock sees the finished
        // state.
        unlock(~requestSpace, document);
        unlock(requestSpace, request);
    }

    template <typename Field>
    void handleClaimed(const Request& r, const Field& value, const std::string& number,
                       const std::string& sheet) {
        lastDate = value("PUB_DATE");
        lastBy = value("PUB_BY");
        std::string sheetno;
        // Without a document the request is left in the table and not counted as a success.
        if (!readDocument(number, sheet, sheetno)) return;
        // Tested after the document lookup, so a "0" request for a missing document returns
        // quietly above. Otherwise the exception ends the whole walk, as nothing between here and
        // ReferenceWalk::run catches it.
        if (value("UNPUB") == "0")
            throw std::runtime_error("the reference handles UNPUB requests only");
        // One commit per database: the publish database's, then the main database's.
        publish.begin();
        // Uses the sheet number from the document row, while the log detail and markDocument use
        // the one from the request.
        withdrawPublishRow(number, sheetno);
        saveLogDetail(number, sheet, lastDate);
        publish.commit();
        main.begin();
        markDocument(number, sheet);
        // In the same transaction as the document change, so neither is stored without the other.
        main.run("DELETE FROM " + q(mainCat.table("PublishRequest")) + " WHERE " +
                     mainCat.locator("PublishRequest") + " = ?",
                 {std::stoll(r.locator)});
        main.commit();
        ++counts.successes;
    }

    void walk() {
        const std::string head = mainCat.pageHead("PublishRequest");
        const std::vector<std::string>& cols = mainCat.columns("PublishRequest");
        // The order must be by locator, because the next page starts after the last locator of
        // this one.
        const std::string order = " ORDER BY " + mainCat.locator("PublishRequest") + " LIMIT 500";
        std::vector<Request> rows = page(head + order, {});
        // Counts the table once, before anything is handled, so it is the size of the backlog and
        // not the number of requests this run completed.
        counts.documents = std::stoll(
            firstRow(main, "SELECT COUNT(*) FROM " + q(mainCat.table("PublishRequest")), {}).at(0));
        // Must come before the first handle call, which uses requestSpace in its locks.
        if (server) readClaimSpace();
        // An empty backlog leaves no log row, and finishRunLog is skipped on the same test.
        if (counts.documents != 0) createRunLog();
        // Continuing after a locator is not disturbed by the deletions in between, as an OFFSET
        // would be, and requests passed over are not met again in this run.
        const std::string next =
            head + " WHERE " + mainCat.locator("PublishRequest") + " > ?" + order;
        while (!rows.empty()) {
            for (const Request& r : rows) handle(r, cols);
            // 1200 requests come as 500, 500 and 200, and the short page ends the walk without
            // another query. With exactly 1000, a third, empty page ends it.
            if (static_cast<int>(rows.size()) < kPageSize) break;
            rows = page(next, {std::stoll(rows.back().locator)});
        }
        if (counts.documents != 0) finishRunLog();
    }
};

ReferenceWalk::ReferenceWalk(Db& main, bool server, std::string publishTarget,
                             std::string publishTable)
    : main_(main),
      server_(server),
      publishTarget_(std::move(publishTarget)),
      publishTable_(std::move(publishTable)) {}

WalkCounts ReferenceWalk::run() {
    std::unique_ptr<Db> publish =
        server_ ? openOdbc(publishTarget_) : openSqlite(publishTarget_, 10000);
    probeConnection(*publish, server_);
    // impl holds references to main_ and *publish, so it is declared after publish and destroyed
    // before it.
    Impl impl{main_, *publish, server_, publishTable_};
    impl.walk();
    publish->close();
    return impl.counts;
}

// SQLite puts off reading the file until the first query, so this makes an unusable database fail
// here and loads the schema before the walk. `server` must match the kind of connection, as each
// query is valid on its own side only.
void probeConnection(Db& db, bool server) {
    db.run(server ? "SELECT version()" : "SELECT count(*) FROM sqlite_master", {},
           [](const Row&) { return true; });
}

}  // namespace ref
