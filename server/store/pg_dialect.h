#pragma once
// The handlers write their SQL once, in the SQLite dialect. These routines turn such a text into
// one PostgreSQL runs the same way, token by token, so that string literals, quoted names and
// comments are never touched. What cannot be translated safely throws DbError instead of
// running something else.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "server/store/database.h"

namespace store::pg {

struct Translated {
    std::string sql;
    int params = 0;
    // 0-based parameter indexes that are binary data (CAST(? AS BLOB)): they travel as bytea.
    std::vector<int> blobParams;
    // The table an INSERT writes to (lower case), for reporting the key it assigned.
    std::string insertTable;
    // Every identifier of the text by its lower-case spelling, so that result columns keep the
    // spelling the statement gave them (PostgreSQL folds unquoted names to lower case).
    std::vector<std::pair<std::string, std::string>> spellings;
};

// The key columns of a table's primary key (lower case); needed for INSERT OR REPLACE.
using KeyLookup = std::function<std::vector<std::string>(const std::string& table)>;

// One statement (a trailing ';' is allowed).
Translated translate(std::string_view sqlite, const KeyLookup& keys = {});

// A text of several statements without parameters (migrations, exec()), one translation per
// statement; statements PostgreSQL has no use for (PRAGMA) are left out.
std::vector<Translated> translateScript(std::string_view sqlite, const KeyLookup& keys = {});

} // namespace store::pg
