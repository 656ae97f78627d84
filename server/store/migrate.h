#pragma once
#include <string>
#include <vector>

#include "server/store/database.h"

namespace store {

struct Migration {
    int number;
    const char* name;
    const char* sql;
};

// Every file of server/store/schema, in number order.
const std::vector<Migration>& migrations();

// Applies every migration the database has not recorded yet (also one numbered below
// migrations already applied), each in its own transaction.
// Returns how many ran.
int migrate(Database& db);
int migrate(Database& db, const std::vector<Migration>& list);

} // namespace store
