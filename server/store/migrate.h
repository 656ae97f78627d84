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

// Applies the migrations the database has not seen yet, each in its own transaction.
// Returns how many ran.
int migrate(Database& db);

} // namespace store
