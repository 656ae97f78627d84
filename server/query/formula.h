#pragma once
// Formulas typed by payroll officers: expressions over a record's fields ("isnull(Sam_Base,0) *
// 1.5") and assignment lists ("Sam_Overtime = ..., Sam_Total = ..."). They are parsed and
// type-checked by our own grammar when saved, and evaluated here in C++ when rows are read or
// salaries computed: no part of a formula ever reaches the database as SQL.
//
// Grammar (keywords without regard to case):
//   assignments := field '=' expr { ',' field '=' expr }
//   expr        := or;  or := and {'or' and};  and := not {'and' not};  not := 'not' not | test
//   test        := sum [ cmp sum | 'is' ['not'] 'null' | ['not'] 'between' sum 'and' sum
//                       | ['not'] 'in' '(' expr {',' expr} ')' | ['not'] 'like' sum ]
//   cmp         := '=' | '<>' | '!=' | '<' | '<=' | '>' | '>='
//   sum         := product {('+'|'-') product};  product := unary {('*'|'/'|'%') unary}
//   unary       := ('-'|'+') unary | primary
//   primary     := number | 'text' | null | field | '[' field ']' | '(' expr ')'
//                | function '(' args ')' | 'case' [expr] ('when' expr 'then' expr)+ ['else' expr] 'end'
//   functions   := isnull(a,b) coalesce(a,...) round(x[,n]) abs(x) floor(x) ceiling(x) len(t)
//                  min(a,...) max(a,...), and in salary formulas iit(income[,special])
// Numbers are exact decimals (see decimal.h): they add, subtract, multiply and divide, division
// rounding at six places; texts join with '+'; null spreads as in SQL. A literal or result
// beyond the decimal range is an error, never an infinity.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "server/query/condition.h"
#include "server/query/decimal.h"

namespace formula {

enum class Type { Null, Number, Text, Bool };

struct Value {
    enum Kind : uint8_t { Null, Num, Str } kind = Null;
    Decimal num;
    std::string str;
    static Value number(Decimal d) { return {Num, d, {}}; }
    static Value text(std::string s) { return {Str, {}, std::move(s)}; }
    bool isNull() const { return kind == Null; }
};

// A field a formula may name: its slot in the row handed to evaluation, and its type.
struct Field {
    int slot = 0;
    Type type = Type::Number;
    bool assignable = false; // assignment lists may write it
};
using Schema = std::map<std::string, Field, query::CaseLess>;

struct Error {
    size_t position = 0; // 1-based character (not byte) of the formula text where it went wrong
    std::string message; // for the user, position included
};

// What a formula may ask of the computation it runs in, beyond the row itself.
class Environment {
public:
    virtual ~Environment() = default;
    // The month's income-tax withholding for this month's taxable income and special
    // deductions; false with the reason when it cannot be given.
    virtual bool incomeTax(Decimal income, Decimal special, Decimal& out, std::string& why) = 0;
};

// Functions that only make sense inside a computation that provides an Environment.
struct Features {
    bool incomeTax = false;
};

struct Node;
// A checked expression. Shared and immutable once built, so views and runs reuse it.
class Expr {
public:
    Type type() const { return type_; }
    // The slots the expression reads, each once, in first-use order.
    const std::vector<int>& inputs() const { return inputs_; }
    // False with the reason (division by zero) when a row's values make it undefined.
    bool eval(const std::vector<Value>& row, Value& out, std::string& why, Environment* env = nullptr) const;

private:
    friend struct Builder;
    std::shared_ptr<const Node> root_;
    Type type_ = Type::Null;
    std::vector<int> inputs_;
};

struct Assignment {
    int slot = 0;
    std::string field; // as the schema spells it
    Expr value;
};

template <class T> using Result = std::variant<T, Error>;

// A value expression (number or text, never a bare comparison).
Result<Expr> parseExpression(std::string_view text, const Schema& schema, Features features = {});
// "field = expr, ..." over assignable fields of matching type; later items see earlier results.
Result<std::vector<Assignment>> parseAssignments(std::string_view text, const Schema& schema, Features features = {});

// The client doubles every single quote of a formula before sending it; this undoes that.
// A lone quote cannot come from that client, so it is an error at its position.
Result<std::string> undoubleQuotes(std::string_view wire);

// Character count of UTF-8 text (what users count, and what positions are given in).
size_t characters(std::string_view utf8);

// The value as a list cell shows it: numbers with up to `decimals` places, no trailing zeros.
std::string display(const Value& v, int decimals = 2);

} // namespace formula
