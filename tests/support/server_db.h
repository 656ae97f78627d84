#pragma once
// Opens the database a test server serves, whichever backend it runs on.
#include <memory>

#include "server/store/database.h"
#include "support/server_process.h"

namespace testing_support {

inline std::unique_ptr<store::Database> openServerDb(const ServerProcess& s) {
    return s.postgres.empty() ? store::openSqlite(s.dbPath) : store::openPostgres(s.postgres);
}

} // namespace testing_support
