#pragma once
// What the user can be told about a failure of the database itself, as opposed to a fault of the
// request: its disk is full, or it cannot be reached for now.
#include <exception>
#include <string>

#include "server/store/database.h"

namespace store {

enum class DbTrouble { none, full, unavailable };

struct DbTroubleError : DbError {
    DbTroubleError(const std::string& what, DbTrouble t) : DbError(what), trouble(t) {}
    DbTrouble trouble;
};

[[noreturn]] inline void throwDbError(const std::string& what, DbTrouble t) {
    if (t == DbTrouble::none) throw DbError(what);
    throw DbTroubleError(what, t);
}

inline DbTrouble troubleOf(const std::exception& e) {
    const auto* t = dynamic_cast<const DbTroubleError*>(&e);
    return t ? t->trouble : DbTrouble::none;
}

} // namespace store
