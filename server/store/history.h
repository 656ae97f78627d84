#pragma once
// The change history: every row written to a table users keep data in leaves one entry in
// change_history, inside the same transaction, by triggers the store installs on each such
// table. Handlers only say who writes (the session does that) and, for what is not a plain row
// write (audits, computations), write their one entry themselves.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/store/database.h"

namespace store {

// Who is writing through a connection, for the change history its triggers keep. A connection
// nobody set one on writes as the server itself (user 0). Quiet connections (seeding, migrations,
// computations that record one entry per run themselves) leave no entry per row.
struct HistoryContext {
    int64_t userId = 0;
    std::string userName;
    std::string address;
    bool quiet = false;
    bool operator==(const HistoryContext&) const = default;
};

// The writer the history names for what db writes from now on, and the one it names now.
void setHistoryContext(Database& db, const HistoryContext& ctx);
HistoryContext historyContext(Database& db);

// What a backend does for the history on its connections: it registers each connection while it
// lives. apply passes a new writer to the connection (nothing where the connection asks back);
// native runs a text of the backend's own dialect as it is (trigger bodies the portable SQL
// cannot say). Returns the connection's writer, whose address stays put until unregistered.
struct HistoryHooks {
    std::function<void(const HistoryContext&)> apply;
    std::function<void(std::string_view)> native;
};
const HistoryContext* registerHistoryConnection(const Database* db, HistoryHooks hooks);
void unregisterHistoryConnection(const Database* db);

// Tables whose rows are bookkeeping of the server, not records: writing them leaves no entry.
bool historyExcluded(std::string_view table);

// Brings the history triggers in line with the tables as they are now: new tables get theirs,
// tables whose columns changed get theirs again. Nothing happens before the history table
// exists. SQLite keeps them per connection (they call back into the connection for the writer),
// so every connection runs this once it is open; PostgreSQL keeps them in the database.
void installHistory(Database& db);
// Takes this connection's SQLite triggers away, so that a migration may drop or change columns
// they name; installHistory puts them back. PostgreSQL's need not go (they name no column).
void removeHistoryTriggers(Database& db);

// Appends s to out as a JSON string, the way every entry's fields are written.
void appendJsonText(std::string& out, std::string_view s);

// Writes one entry for what the triggers cannot see as such: an audit step, a computation run.
// fields holds (name, value) pairs; they are stored as new values.
void recordHistory(Database& db, std::string_view table, std::string_view recordId, std::string_view kind,
                   const std::vector<std::pair<std::string, std::string>>& fields);

// Keeps a connection's writes out of the history while it lives, then gives the connection its
// writer back.
class QuietHistory {
public:
    explicit QuietHistory(Database& db) : db_(db), saved_(historyContext(db)) {
        HistoryContext q = saved_;
        q.quiet = true;
        setHistoryContext(db_, q);
    }
    ~QuietHistory() {
        try {
            setHistoryContext(db_, saved_);
        } catch (...) {
            // A connection that broke meanwhile is opened again with no writer set.
        }
    }
    QuietHistory(const QuietHistory&) = delete;
    QuietHistory& operator=(const QuietHistory&) = delete;

private:
    Database& db_;
    HistoryContext saved_;
};

} // namespace store
