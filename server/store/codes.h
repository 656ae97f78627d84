#pragma once
// Numbers for records that live in a bounded number space: a shift's number stands in every day
// of a schedule, a group's beside it, a building's in its rooms' numbers, a report node's in a
// 16-bit field. A freed number is handed out again only once every number above the highest
// ever given is in use, so a client still showing a deleted record does not reach a new record
// under the same number while there is room.
#include <cstdint>
#include <optional>
#include <string>

#include "server/store/database.h"

namespace store {

// The next number of table.column within [first, last]; nullopt when every number there is in
// use. Call it inside the transaction that inserts the record: it notes the number as given.
std::optional<int64_t> nextCode(Database& db, const std::string& table, const std::string& column,
                                int64_t first, int64_t last);

} // namespace store
