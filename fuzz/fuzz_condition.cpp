// The condition grammar: any text a client sends as a filter. What it accepts must come out as
// SQL that SQLite prepares, with every literal bound (no quote, statement end or comment left in
// the text) and exactly one parameter per placeholder.
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "server/query/condition.h"

namespace {

// Each name a condition may use maps to a column qualified as "e.X" plus a type; those columns
// match the table that database() creates, so any reference the compiler accepts can prepare.
const query::Whitelist& fields() {
    static const query::Whitelist w = {
        {"EmpName", {"e.EmpName", query::Field::Text}},
        {"EmpId", {"e.EmpId", query::Field::Int}},
        {"Dep_Id", {"e.Dep_Id", query::Field::Int}},
        {"Salary", {"e.Salary", query::Field::Real}},
        {"Birthday", {"e.Birthday", query::Field::Date}},
    };
    return w;
}

// The in-memory database is created on first use and kept for the whole process; if opening it or
// creating the table fails, the run aborts, because none of the later checks could work without
// it.
sqlite3* database() {
    static sqlite3* db = [] {
        sqlite3* d = nullptr;
        if (sqlite3_open(":memory:", &d) != SQLITE_OK ||
            sqlite3_exec(d, "CREATE TABLE e(EmpName TEXT, EmpId INTEGER, Dep_Id INTEGER, Salary REAL, Birthday TEXT)",
                         nullptr, nullptr, nullptr) != SQLITE_OK)
            std::abort();
        return d;
    }();
    return db;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto result = query::compileCondition(text, fields());
    const auto* c = std::get_if<query::Compiled>(&result);
    // A refusal must carry a message, and its position may be at most one past the end of the
    // input.
    if (!c) {
        const auto& e = std::get<query::ParseError>(result);
        if (e.message.empty() || e.position > size) std::abort();
        return 0;
    }
    if (c->sql.empty()) return 0;
    size_t marks = 0;
    // A quote or semicolon in the compiled SQL would mean a literal slipped past binding. Counting
    // '?' is sound only because quotes are already ruled out, so no '?' can sit inside a string.
    for (char ch : c->sql) {
        if (ch == '\'' || ch == '"' || ch == ';') std::abort();
        if (ch == '?') ++marks;
    }
    if (c->sql.find("--") != std::string::npos || c->sql.find("/*") != std::string::npos) std::abort();
    if (marks != c->params.size()) std::abort();
    sqlite3_stmt* st = nullptr;
    // The prefix turns the fragment into a complete statement that SQLite can prepare against the
    // table.
    const std::string sql = "SELECT 1 FROM e WHERE " + c->sql;
    if (sqlite3_prepare_v2(database(), sql.c_str(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "accepted condition does not prepare: %s\n%s\n", sqlite3_errmsg(database()), sql.c_str());
        std::abort();
    }
    // SQLite's own parameter count must agree with the placeholders counted above.
    if (sqlite3_bind_parameter_count(st) != static_cast<int>(marks)) std::abort();
    sqlite3_finalize(st);
    return 0;
}
