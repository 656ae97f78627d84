#pragma once
// Condition texts from the client ("isnull(EmpName,'') like '%张%' and Dep_Id in(3,4)") are parsed
// by our own grammar and compiled to SQL with bound parameters. Only whitelisted field names
// become identifiers; every literal becomes a parameter.
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "server/store/database.h"

namespace query {

struct Field {
    std::string sql; // the column expression the name stands for, e.g. "e.EmpName"
    enum Type { Text, Int, Real, Date } type = Text;
};

struct CaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
// Client field name (matched without regard to case) -> column.
using Whitelist = std::map<std::string, Field, CaseLess>;

struct Compiled {
    std::string sql; // empty when the condition was empty
    std::vector<store::Value> params;
};

struct ParseError {
    size_t position; // byte offset into the condition text
    std::string message; // shown to the user, says where and what
};

using Result = std::variant<Compiled, ParseError>;

// Grammar: or/and/not, parentheses, comparisons (= <> != < <= > >=), like / not like,
// between .. and .., in (..) / not in (..), is [not] null, isnull(expr, literal), arithmetic
// (+ - * /), string and number literals ('' doubles a quote). Empty or blank text compiles to
// an empty condition.
Result compileCondition(std::string_view text, const Whitelist& fields);

} // namespace query
