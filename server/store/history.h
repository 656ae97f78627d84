#pragma once
// The change history: every row written to a table users keep data in leaves one entry in
// change_history, inside the same transaction, by triggers the store installs on each such
// table. Handlers only say who writes (the session does that) and, for what is not a plain row
// write (audits, computations), write their one entry themselves.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/store/database.h"

namespace store {

// Tables whose rows are bookkeeping of the server, not records: writing them leaves no entry.
bool historyExcluded(std::string_view table);

// Brings the history triggers in line with the tables as they are now: new tables get theirs,
// tables whose columns changed get theirs again. Nothing happens before the history table
// exists. SQLite keeps them per connection (they call back into the connection for the writer),
// so every connection runs this once it is open; PostgreSQL keeps them in the database.
void installHistory(Database& db);

// Writes one entry for what the triggers cannot see as such: an audit step, a computation run.
// fields holds (name, value) pairs; they are stored as new values.
void recordHistory(Database& db, std::string_view table, std::string_view recordId, std::string_view kind,
                   const std::vector<std::pair<std::string, std::string>>& fields);

// Keeps a connection's writes out of the history while it lives, then gives the connection its
// writer back.
class QuietHistory {
public:
    explicit QuietHistory(Database& db) : db_(db), saved_(db.historyContext()) {
        HistoryContext q = saved_;
        q.quiet = true;
        db_.setHistoryContext(q);
    }
    ~QuietHistory() { db_.setHistoryContext(saved_); }
    QuietHistory(const QuietHistory&) = delete;
    QuietHistory& operator=(const QuietHistory&) = delete;

private:
    Database& db_;
    HistoryContext saved_;
};

} // namespace store
