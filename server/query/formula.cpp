/*
 * Compiles formula text into a typed expression tree and evaluates that tree against a row of
 * values. A Lexer hands one token at a time to Builder, a recursive-descent parser that checks
 * types while it builds shared, immutable Node trees and notes which row slots each formula reads.
 * Errors are thrown as Failure with a byte offset and turned into an Error with a character number
 * only in parseExpression and parseAssignments. Eval walks a finished tree with SQL null rules, so
 * a null operand yields null rather than an error; it fails only on a zero divisor, an
 * out-of-range result, or a tax call without an Environment. Nesting and chain length are both
 * capped, so parsing and evaluation cannot recurse without limit.
 */
#include "server/query/formula.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <strings.h>

#include "server/query/quoted.h"

namespace formula {

// Kids follow a fixed order per op: Between holds value, low, high; In holds the tested value and
// then each list item; Case and CaseValue keep an optional else as the last kid.
enum class Op {
    Lit, Field, Neg, Add, Sub, Mul, Div, Mod, Concat,
    Eq, Ne, Lt, Le, Gt, Ge, And, Or, Not, IsNull, IsNotNull, Between, In, Like,
    Case,      // kids: when, then, when, then, ..., [else]; `hasElse`
    CaseValue, // kids: base, value, then, value, then, ..., [else]
    FnIsNull, FnCoalesce, FnRound, FnAbs, FnFloor, FnCeiling, FnLen, FnMin, FnMax, FnIncomeTax,
};

// Built and typed by Builder, then only read; subtrees are held by shared pointer. lit is used by
// Lit, slot by Field (an index into the row), and negate by Between, In and Like.
struct Node {
    Op op = Op::Lit;
    Type type = Type::Null;
    Value lit;
    int slot = 0;
    bool negate = false; // not between / not in / not like
    bool hasElse = false;
    std::vector<std::shared_ptr<const Node>> kids;
};
using NodeP = std::shared_ptr<const Node>;

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): "张a" is 4 bytes and 2
// characters. Used by len() and to turn byte offsets into character numbers for messages.
size_t characters(std::string_view s) {
    size_t n = 0;
    for (unsigned char ch : s)
        if ((ch & 0xC0) != 0x80) ++n;
    return n;
}

namespace {

// Deeper is never a real formula, only a way to exhaust the stack: nesting (each level a few
// frames of the parser), and the depth of the tree, where each operator of a chain counts too
// (a + b + c is ((a + b) + c), and evaluating a tree recurses as deep as it is).
constexpr int kMaxNesting = 64;
constexpr int kMaxDepth = 256;

// Conditions evaluate to the numbers 1 and 0; truth() treats any nonzero number as true.
Value boolValue(bool b) { return Value::number(Decimal::whole(b ? 1 : 0)); }
// SQL's three truth values: null is unknown.
int truth(const Value& v) { return v.isNull() ? -1 : (!v.num.isZero() ? 1 : 0); }
constexpr const char* kOutOfRange = "数值超出范围";

// Only a's kind is checked; the parser unifies both sides to the same type, so b is of the same
// kind. Text is compared byte by byte through std::string's operators.
int compare(const Value& a, const Value& b) {
    if (a.kind == Value::Str) return a.str < b.str ? -1 : a.str > b.str ? 1 : 0;
    return a.num < b.num ? -1 : a.num > b.num ? 1 : 0;
}

// SQL like: % any run, _ one character (one UTF-8 character, not one byte).
bool likeMatch(std::string_view s, std::string_view p) {
    // Moves past one whole UTF-8 character, so '_' consumes every byte of a multi-byte character.
    auto step = [](std::string_view t, size_t i) {
        ++i;
        while (i < t.size() && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) ++i;
        return i;
    };
    // Backtracking match: starP is the pattern index just after the last '%', and starS is where
    // that '%' began matching. On a mismatch the '%' absorbs one more character and matching
    // resumes after it. Example: "abc" against "%c" backs up twice, then 'c' matches and the
    // pattern is used up, so the result is true.
    size_t si = 0, pi = 0, starP = std::string_view::npos, starS = 0;
    while (si < s.size()) {
        if (pi < p.size() && p[pi] == '%') {
            starP = ++pi, starS = si;
        } else if (pi < p.size() && p[pi] == '_') {
            si = step(s, si), pi = step(p, pi);
        } else if (pi < p.size() && p[pi] == s[si]) {
            ++si, ++pi;
        } else if (starP != std::string_view::npos) {
            si = starS = step(s, starS), pi = starP;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '%') ++pi;
    // Trailing '%' characters match the empty rest, so "ab" matches "ab%".
    return pi == p.size();
}

// Interprets a tree for one row. run returns false only on an error and writes the message to why;
// env is needed only by iit.
struct Eval {
    const std::vector<Value>& row;
    std::string& why;
    Environment* env = nullptr;

    bool run(const Node& n, Value& out) {
        switch (n.op) {
        case Op::Lit: out = n.lit; return true;
        // The row must have an entry for every slot the expression reads, as recorded in Expr's
        // inputs.
        case Op::Field: out = row[static_cast<size_t>(n.slot)]; return true;
        case Op::Neg:
            if (!run(*n.kids[0], out)) return false;
            if (!out.isNull()) out.num = -out.num;
            return true;
        case Op::Add: case Op::Sub: case Op::Mul: case Op::Div: case Op::Mod: {
            Value a, b;
            if (!run(*n.kids[0], a) || !run(*n.kids[1], b)) return false;
            // A null operand yields null before the divisor is checked, so null / 0 gives null,
            // not an error.
            if (a.isNull() || b.isNull()) return out = {}, true;
            std::optional<Decimal> r;
            switch (n.op) {
            case Op::Add: r = Decimal::add(a.num, b.num); break;
            case Op::Sub: r = Decimal::sub(a.num, b.num); break;
            case Op::Mul: r = Decimal::mul(a.num, b.num); break;
            default:
                // Catches divisors that become zero only at run time; a divisor that is zero for
                // every row is refused when parsing, in product().
                if (b.num.isZero()) return why = "除数为零", false;
                r = n.op == Op::Div ? Decimal::div(a.num, b.num) : Decimal::mod(a.num, b.num);
            }
            // Add, sub, mul and div return nothing past Decimal's range, which is reported instead
            // of wrapping.
            if (!r) return why = kOutOfRange, false;
            out = Value::number(*r);
            return true;
        }
        case Op::Concat: {
            Value a, b;
            if (!run(*n.kids[0], a) || !run(*n.kids[1], b)) return false;
            if (a.isNull() || b.isNull()) return out = {}, true;
            // Built only when both sides of '+' are typed Text at parse time.
            out = Value::text(a.str + b.str);
            return true;
        }
        case Op::Eq: case Op::Ne: case Op::Lt: case Op::Le: case Op::Gt: case Op::Ge: {
            Value a, b;
            if (!run(*n.kids[0], a) || !run(*n.kids[1], b)) return false;
            if (a.isNull() || b.isNull()) return out = {}, true;
            // The parser has already unified the operand types, so compare never sees text against
            // a number.
            int c = compare(a, b);
            bool r = n.op == Op::Eq ? c == 0 : n.op == Op::Ne ? c != 0 : n.op == Op::Lt ? c < 0
                   : n.op == Op::Le ? c <= 0 : n.op == Op::Gt ? c > 0 : c >= 0;
            out = boolValue(r);
            return true;
        }
        // And and Or short-circuit: the right side is not evaluated when the left decides, so a
        // run-time error in it (such as a zero divisor) does not surface.
        case Op::And: case Op::Or: {
            Value a, b;
            if (!run(*n.kids[0], a)) return false;
            int ta = truth(a);
            if (n.op == Op::And && ta == 0) return out = boolValue(false), true;
            if (n.op == Op::Or && ta == 1) return out = boolValue(true), true;
            if (!run(*n.kids[1], b)) return false;
            int tb = truth(b);
            // Three-valued table: false and null is false; true and null is null. For Or, true
            // wins and null or false is null.
            if (n.op == Op::And) out = tb == 0 ? boolValue(false) : (ta == 1 && tb == 1) ? boolValue(true) : Value{};
            else out = tb == 1 ? boolValue(true) : (ta == 0 && tb == 0) ? boolValue(false) : Value{};
            return true;
        }
        case Op::Not:
            if (!run(*n.kids[0], out)) return false;
            // not null stays null, as in SQL.
            if (!out.isNull()) out = boolValue(out.num.isZero());
            return true;
        case Op::IsNull: case Op::IsNotNull:
            if (!run(*n.kids[0], out)) return false;
            // is [not] null never yields null itself.
            out = boolValue(out.isNull() == (n.op == Op::IsNull));
            return true;
        case Op::Between: {
            Value v, lo, hi;
            if (!run(*n.kids[0], v) || !run(*n.kids[1], lo) || !run(*n.kids[2], hi)) return false;
            if (v.isNull() || lo.isNull() || hi.isNull()) return out = {}, true;
            // negate flips only a known result; a null bound or value stays null.
            out = boolValue((compare(v, lo) >= 0 && compare(v, hi) <= 0) != n.negate);
            return true;
        }
        case Op::In: {
            Value v;
            if (!run(*n.kids[0], v)) return false;
            if (v.isNull()) return out = {}, true;
            bool found = false, unknown = false;
            // The loop stops at the first match, so later items are not evaluated. Without a
            // match, any null item makes the result null: 3 in (1, null) and 3 not in (1, null)
            // are both null, while 3 not in (1, 2) is true.
            for (size_t i = 1; i < n.kids.size() && !found; ++i) {
                Value x;
                if (!run(*n.kids[i], x)) return false;
                if (x.isNull()) unknown = true;
                else if (compare(v, x) == 0) found = true;
            }
            out = found ? boolValue(!n.negate) : unknown ? Value{} : boolValue(n.negate);
            return true;
        }
        case Op::Like: {
            Value v, p;
            if (!run(*n.kids[0], v) || !run(*n.kids[1], p)) return false;
            if (v.isNull() || p.isNull()) return out = {}, true;
            out = boolValue(likeMatch(v.str, p.str) != n.negate);
            return true;
        }
        case Op::Case: {
            // Pair count excludes the else kid: "when a then 1 when b then 2 else 3" has 5 kids, 2
            // pairs, and the else is kids.back().
            size_t pairs = (n.kids.size() - (n.hasElse ? 1 : 0)) / 2;
            for (size_t i = 0; i < pairs; ++i) {
                Value w;
                if (!run(*n.kids[2 * i], w)) return false;
                // A when that is false or null is skipped; only a true one selects its branch.
                if (truth(w) == 1) return run(*n.kids[2 * i + 1], out);
            }
            if (n.hasElse) return run(*n.kids.back(), out);
            return out = {}, true;
        }
        case Op::CaseValue: {
            Value base;
            if (!run(*n.kids[0], base)) return false;
            size_t pairs = (n.kids.size() - 1 - (n.hasElse ? 1 : 0)) / 2;
            // A null base matches no when, and a null when value matches nothing, so both fall
            // through to the else or give null.
            for (size_t i = 0; i < pairs && !base.isNull(); ++i) {
                Value w;
                if (!run(*n.kids[1 + 2 * i], w)) return false;
                if (!w.isNull() && compare(base, w) == 0) return run(*n.kids[2 + 2 * i], out);
            }
            if (n.hasElse) return run(*n.kids.back(), out);
            return out = {}, true;
        }
        // isnull and coalesce share this path: the first non-null argument wins; if all are null,
        // out keeps the last one's null.
        case Op::FnIsNull: case Op::FnCoalesce:
            for (const auto& k : n.kids) {
                if (!run(*k, out)) return false;
                if (!out.isNull()) return true;
            }
            return true;
        case Op::FnRound: {
            Value x, d = Value::number(Decimal());
            if (!run(*n.kids[0], x) || (n.kids.size() > 1 && !run(*n.kids[1], d))) return false;
            if (x.isNull() || d.isNull()) return out = {}, true;
            // The place count is truncated toward zero and clamped to -12..6. Example:
            // round(1234.5, -2) rounds at hundreds to 1200, and round(2.5) gives 3, half away from
            // zero.
            const int64_t places = std::clamp<int64_t>(d.num.truncated(), -12, Decimal::kPlaces);
            out = Value::number(x.num.rounded(static_cast<int>(places)));
            return true;
        }
        case Op::FnAbs: case Op::FnFloor: case Op::FnCeiling:
            if (!run(*n.kids[0], out)) return false;
            if (!out.isNull())
                out.num = n.op == Op::FnAbs ? out.num.abs() : n.op == Op::FnFloor ? out.num.floor() : out.num.ceil();
            return true;
        case Op::FnLen:
            if (!run(*n.kids[0], out)) return false;
            // len counts UTF-8 characters, not bytes.
            if (!out.isNull()) out = Value::number(Decimal::whole(static_cast<int64_t>(characters(out.str))));
            return true;
        case Op::FnMin: case Op::FnMax: {
            bool any = false;
            Value best;
            for (const auto& k : n.kids) {
                Value x;
                if (!run(*k, x)) return false;
                if (x.isNull()) continue;
                // Nulls are skipped, and the result is null only when every argument is null. The
                // strict comparison keeps the first of equal values.
                if (!any || (n.op == Op::FnMin ? compare(x, best) < 0 : compare(x, best) > 0)) best = x;
                any = true;
            }
            out = any ? best : Value{};
            return true;
        }
        case Op::FnIncomeTax: {
            Value income, special = Value::number(Decimal());
            if (!run(*n.kids[0], income) || (n.kids.size() > 1 && !run(*n.kids[1], special))) return false;
            // The arguments are evaluated before env is checked; the parser also refuses iit
            // unless Features allow it. A null income or special amount counts as zero.
            if (!env) return why = "iit 只能用于薪资计算公式", false;
            Decimal tax;
            if (!env->incomeTax(income.isNull() ? Decimal() : income.num, special.isNull() ? Decimal() : special.num, tax, why))
                return false;
            out = Value::number(tax);
            return true;
        }
        }
        return why = "无法计算", false;
    }
};

enum class Tok { End, Ident, Number, String, Sym };

// num is filled only for Number tokens; pos is a byte offset that errorAt turns into a character
// number.
struct Token {
    Tok kind = Tok::End;
    std::string text; // identifier, symbol, or the string literal's value
    Decimal num;
    size_t pos = 0; // byte offset
};

// Thrown by Lexer and Builder and caught only by the two public parse functions.
struct Failure {
    size_t pos;
    std::string what;
};

// Produces one token per next(); at the end of text it returns an End token, and it throws Failure
// on text it cannot read.
class Lexer {
public:
    explicit Lexer(std::string_view s) : s_(s) {}
    Token next() {
        while (i_ < s_.size() && isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
        Token t;
        t.pos = i_;
        if (i_ >= s_.size()) return t;
        const char c = s_[i_];
        auto alpha = [](char ch) { return isalpha(static_cast<unsigned char>(ch)) || ch == '_'; };
        auto digit = [](char ch) { return isdigit(static_cast<unsigned char>(ch)) != 0; };
        // A letter or underscore starts an identifier, and digits may follow.
        if (alpha(c)) {
            size_t b = i_;
            while (i_ < s_.size() && (alpha(s_[i_]) || digit(s_[i_]))) ++i_;
            t.kind = Tok::Ident;
            t.text = std::string(s_.substr(b, i_ - b));
            return t;
        }
        // A number starts with a digit or with a point followed by a digit, and takes at most one
        // point; a second point ends the token.
        if (digit(c) || (c == '.' && i_ + 1 < s_.size() && digit(s_[i_ + 1]))) {
            size_t b = i_;
            bool dot = false;
            while (i_ < s_.size() && (digit(s_[i_]) || (s_[i_] == '.' && !dot))) {
                dot = dot || s_[i_] == '.';
                ++i_;
            }
            // "12abc" is refused here rather than read as a number followed by a field name.
            if (i_ < s_.size() && alpha(s_[i_])) throw Failure{b, "数字后面紧跟字母"};
            t.kind = Tok::Number;
            t.text = std::string(s_.substr(b, i_ - b));
            // parse refuses more than six decimals or more than twelve integer digits. The message
            // quotes at most 20 bytes of the number, which are all ASCII digits or a point.
            auto d = Decimal::parse(t.text);
            // Refused when saved: a number that cannot be held exactly would become an infinity
            // or lose its last places when the formula runs.
            if (!d) throw Failure{b, "数值 " + (t.text.size() > 20 ? t.text.substr(0, 20) + "..." : t.text) +
                                         " 超出范围 (整数最多12位, 小数最多6位)"};
            t.num = *d;
            return t;
        }
        if (c == '\'') {
            const size_t b = i_;
            // On failure the error points at the opening quote.
            if (!query::readQuoted(s_, i_, t.text)) throw Failure{b, "文本没有结束的引号"};
            t.kind = Tok::String;
            return t;
        }
        // Two-character operators are tried first, so "<=" is one token and not "<" followed by
        // "=".
        static const char* const two[] = {"<>", "!=", "<=", ">="};
        for (const char* op : two)
            if (s_.substr(i_, 2) == op) {
                i_ += 2;
                t.kind = Tok::Sym;
                t.text = op;
                return t;
            }
        // A lone '!' is not a symbol and falls through to the unrecognized-character error.
        if (std::string_view("+-*/%()[],=<>").find(c) != std::string_view::npos) {
            ++i_;
            t.kind = Tok::Sym;
            t.text = std::string(1, c);
            return t;
        }
        // Show the whole character, not its first byte.
        size_t e = i_ + 1;
        while (e < s_.size() && (static_cast<unsigned char>(s_[e]) & 0xC0) == 0x80) ++e;
        throw Failure{i_, "无法识别的字符 \"" + std::string(s_.substr(i_, e - i_)) + "\""};
    }

private:
    std::string_view s_;
    size_t i_ = 0;
};

// Type names used in messages; Null and any other value read as null.
const char* typeName(Type t) {
    switch (t) {
    case Type::Number: return "数值";
    case Type::Text: return "文本";
    case Type::Bool: return "条件";
    default: return "空值";
    }
}

} // namespace

// Parser with one token of lookahead in tok. depth and nesting count recursion for the limits, and
// inputs collects each distinct slot read, in order of first use.
struct Builder {
    std::string_view src;
    const Schema& schema;
    Lexer lex;
    Token tok;
    int depth = 0, nesting = 0;
    std::vector<int> inputs;
    Features features;

    Builder(std::string_view s, const Schema& sc, Features f = {}) : src(s), schema(sc), lex(s), features(f) {
        tok = lex.next();
    }

    // The Expr takes the root's type as its own result type.
    static Expr make(NodeP root, std::vector<int> in) {
        Expr e;
        e.type_ = root->type;
        e.root_ = std::move(root);
        e.inputs_ = std::move(in);
        return e;
    }

    // Keywords match only identifier tokens and ignore case, so a quoted 'and' is text and never a
    // keyword.
    bool isKw(const char* kw) const { return tok.kind == Tok::Ident && strcasecmp(tok.text.c_str(), kw) == 0; }
    bool isSym(const char* s) const { return tok.kind == Tok::Sym && tok.text == s; }
    void advance() { tok = lex.next(); }
    void expectSym(const char* s) {
        if (!isSym(s)) throw Failure{tok.pos, std::string("此处应为 \"") + s + "\"" + found()};
        advance();
    }
    void expectKw(const char* kw) {
        if (!isKw(kw)) throw Failure{tok.pos, std::string("此处应为 ") + kw + found()};
        advance();
    }
    // Appended to expected-token errors to say what was met instead.
    std::string found() const {
        if (tok.kind == Tok::End) return ", 公式却已结束";
        if (tok.kind == Tok::String) return ", 却是文本 '" + tok.text + "'";
        return ", 却是 \"" + tok.text + "\"";
    }

    // Charges one nesting level and one depth level for a recursive construct. When the
    // constructor throws, the destructor does not run, so it undoes its own increments before
    // throwing.
    struct Guard {
        Builder& b;
        Guard(Builder& bb, size_t pos) : b(bb) {
            ++b.depth;
            if (++b.nesting > kMaxNesting || b.depth > kMaxDepth) {
                --b.depth, --b.nesting;
                throw Failure{pos, "嵌套过深"};
            }
        }
        ~Guard() { --b.depth, --b.nesting; }
    };
    // One level per operator of a chain, all given back when the chain ends.
    struct Chain {
        // Each operator of a left-leaning chain adds one depth level, and the destructor resets
        // depth to its value at construction, on throw too. A long a + a + ... therefore fails at
        // about the 256th '+', counting the levels already open outside it.
        Builder& b;
        int outer;
        explicit Chain(Builder& bb) : b(bb), outer(bb.depth) {}
        void step(size_t pos) {
            if (++b.depth > kMaxDepth) throw Failure{pos, "公式太长"};
        }
        ~Chain() { b.depth = outer; }
    };

    // Mutable while being built, then stored as a NodeP to const.
    static std::shared_ptr<Node> node(Op op, Type t) {
        auto n = std::make_shared<Node>();
        n->op = op;
        n->type = t;
        return n;
    }

    // A Null-typed operand, such as the null literal, passes every type requirement.
    void need(const NodeP& n, Type want, size_t pos, const char* what) {
        if (n->type != Type::Null && n->type != want)
            throw Failure{pos, std::string(what) + "需要" + typeName(want) + ", 这里是" + typeName(n->type)};
    }
    // Conditions cannot be operands: (a = 1) + 1 is refused here.
    void needValue(const NodeP& n, size_t pos) {
        if (n->type == Type::Bool) throw Failure{pos, "条件不能当作值使用"};
    }
    // Null takes on the other side's type: null + 1 is Number, while 'a' = 1 fails.
    Type unify(Type a, Type b, size_t pos, const char* what) {
        if (a == Type::Null) return b;
        if (b == Type::Null || a == b) return a;
        throw Failure{pos, std::string(what) + "两边类型不一致 (" + typeName(a) + "与" + typeName(b) + ")"};
    }
    // True when no Field appears anywhere below, so the value is the same for every row.
    static bool constant(const Node& n) {
        if (n.op == Op::Field) return false;
        for (const auto& k : n.kids)
            if (!constant(*k)) return false;
        return true;
    }

    // Precedence from loosest to tightest: or, and, not, comparison, + and -, * / and %, sign,
    // primary. Each parenthesized group, argument or branch enters here and takes a Guard.
    NodeP expr() {
        Guard g(*this, tok.pos);
        return logical("or", Op::Or, &Builder::conj);
    }
    NodeP conj() { return logical("and", Op::And, &Builder::negation); }
    // A left-leaning chain of one boolean operator over operands of the next level down.
    NodeP logical(const char* kw, Op op, NodeP (Builder::*operand)()) {
        auto l = (this->*operand)();
        const std::string what = std::string(kw) + " ";
        Chain chain(*this);
        while (isKw(kw)) {
            size_t at = tok.pos;
            chain.step(at);
            advance();
            auto r = (this->*operand)();
            need(l, Type::Bool, at, what.c_str());
            need(r, Type::Bool, at, what.c_str());
            auto n = node(op, Type::Bool);
            n->kids = {l, r};
            l = n;
        }
        return l;
    }
    // Each not is its own Guard level, so a long run of "not not ..." hits the nesting limit.
    NodeP negation() {
        if (isKw("not")) {
            size_t at = tok.pos;
            Guard g(*this, at);
            advance();
            auto k = negation();
            need(k, Type::Bool, at, "not ");
            auto n = node(Op::Not, Type::Bool);
            n->kids = {k};
            return n;
        }
        return test();
    }
    // Parses at most one comparison and returns, so "a = b = c" leaves "= c" unconsumed, and the
    // caller reports extra content.
    NodeP test() {
        auto l = sum();
        size_t at = tok.pos;
        static const std::pair<const char*, Op> cmps[] = {{"=", Op::Eq}, {"<>", Op::Ne}, {"!=", Op::Ne}, {"<", Op::Lt},
                                                          {"<=", Op::Le}, {">", Op::Gt}, {">=", Op::Ge}};
        for (const auto& [sym, op] : cmps)
            if (isSym(sym)) {
                advance();
                auto r = sum();
                needValue(l, at), needValue(r, at);
                unify(l->type, r->type, at, "比较");
                auto n = node(op, Type::Bool);
                n->kids = {l, r};
                return n;
            }
        if (isKw("is")) {
            advance();
            bool no = isKw("not");
            if (no) advance();
            expectKw("null");
            needValue(l, at);
            auto n = node(no ? Op::IsNotNull : Op::IsNull, Type::Bool);
            n->kids = {l};
            return n;
        }
        bool no = false;
        // A not after an operand may only introduce between, in or like.
        if (isKw("not")) {
            no = true;
            advance();
            if (!isKw("between") && !isKw("in") && !isKw("like"))
                throw Failure{tok.pos, "not 后面应为 between、in 或 like" + found()};
        }
        // The bounds are parsed with sum(), so the first "and" is taken by between: in "x between
        // 1 and 2 and y", the second and is logical.
        if (isKw("between")) {
            advance();
            auto lo = sum();
            expectKw("and");
            auto hi = sum();
            needValue(l, at), needValue(lo, at), needValue(hi, at);
            unify(unify(l->type, lo->type, at, "between "), hi->type, at, "between ");
            auto n = node(Op::Between, Type::Bool);
            n->negate = no;
            n->kids = {l, lo, hi};
            return n;
        }
        // Items are full expressions, each unified with the tested value and the earlier items. An
        // empty list fails because expr() needs an operand.
        if (isKw("in")) {
            advance();
            expectSym("(");
            auto n = node(Op::In, Type::Bool);
            n->negate = no;
            needValue(l, at);
            n->kids.push_back(l);
            Type t = l->type;
            for (;;) {
                size_t ip = tok.pos;
                auto x = expr();
                needValue(x, ip);
                t = unify(t, x->type, ip, "in ");
                n->kids.push_back(x);
                if (!isSym(",")) break;
                advance();
            }
            expectSym(")");
            return n;
        }
        // Both the value and the pattern must be Text, or null; the pattern may be any text
        // expression.
        if (isKw("like")) {
            advance();
            auto p = sum();
            need(l, Type::Text, at, "like ");
            need(p, Type::Text, at, "like ");
            auto n = node(Op::Like, Type::Bool);
            n->negate = no;
            n->kids = {l, p};
            return n;
        }
        return l;
    }
    // '+' on two Text operands becomes concatenation and otherwise addition; '-' takes only
    // numbers. 'a' + null unifies to Text and concatenates, while null + null becomes a
    // Number-typed Add.
    NodeP sum() {
        auto l = product();
        Chain chain(*this);
        while (isSym("+") || isSym("-")) {
            size_t at = tok.pos;
            chain.step(at);
            bool plus = tok.text == "+";
            advance();
            auto r = product();
            needValue(l, at), needValue(r, at);
            Type t = unify(l->type, r->type, at, plus ? "+ " : "- ");
            if (!plus) need(r, Type::Number, at, "减法"), need(l, Type::Number, at, "减法");
            auto n = node(t == Type::Text ? Op::Concat : plus ? Op::Add : Op::Sub, t == Type::Text ? Type::Text : Type::Number);
            n->kids = {l, r};
            l = n;
        }
        return l;
    }
    NodeP product() {
        auto l = unary();
        Chain chain(*this);
        while (isSym("*") || isSym("/") || isSym("%")) {
            size_t at = tok.pos;
            chain.step(at);
            Op op = tok.text == "*" ? Op::Mul : tok.text == "/" ? Op::Div : Op::Mod;
            const char* name = op == Op::Mul ? "乘法" : op == Op::Div ? "除法" : "取余";
            advance();
            auto r = unary();
            need(l, Type::Number, at, name), need(r, Type::Number, at, name);
            // Only a divisor with no field is tried at parse time. Its evaluation uses an empty
            // row, which is valid because constant() ensured no slot is read.
            if (op != Op::Mul && constant(*r)) {
                // A divisor that is zero whatever the row holds is refused when saved.
                Value v;
                std::string why;
                static const std::vector<Value> none;
                Eval{none, why}.run(*r, v);
                if (!v.isNull() && v.num.isZero()) throw Failure{at, "除数为零"};
            }
            auto n = node(op, Type::Number);
            n->kids = {l, r};
            l = n;
        }
        return l;
    }
    // A '+' sign checks its operand and then returns it unchanged; each sign takes a Guard level,
    // which bounds a run like "- - - x".
    NodeP unary() {
        if (isSym("-") || isSym("+")) {
            size_t at = tok.pos;
            Guard g(*this, at);
            bool minus = tok.text == "-";
            advance();
            auto k = unary();
            need(k, Type::Number, at, "正负号");
            if (!minus) return k;
            auto n = node(Op::Neg, Type::Number);
            n->kids = {k};
            return n;
        }
        return primary();
    }
    // Each slot is recorded once in inputs, however often the field appears.
    NodeP field(const Token& t) {
        auto it = schema.find(t.text);
        if (it == schema.end()) throw Failure{t.pos, "未知字段 \"" + t.text + "\""};
        auto n = node(Op::Field, it->second.type);
        n->slot = it->second.slot;
        if (std::find(inputs.begin(), inputs.end(), n->slot) == inputs.end()) inputs.push_back(n->slot);
        return n;
    }
    // t is copied before any advance, so the function and field paths can still use the name and
    // its position.
    NodeP primary() {
        Token t = tok;
        if (t.kind == Tok::Number) {
            advance();
            auto n = node(Op::Lit, Type::Number);
            n->lit = Value::number(t.num);
            return n;
        }
        if (t.kind == Tok::String) {
            advance();
            auto n = node(Op::Lit, Type::Text);
            n->lit = Value::text(t.text);
            return n;
        }
        if (isSym("(")) {
            advance();
            auto e = expr();
            expectSym(")");
            return e;
        }
        // A bracketed name skips the reserved-word and "(" checks, so [case] or [round] read as
        // fields.
        if (isSym("[")) {
            advance();
            if (tok.kind != Tok::Ident) throw Failure{tok.pos, "[] 中应为字段名" + found()};
            Token name = tok;
            advance();
            expectSym("]");
            return field(name);
        }
        if (t.kind != Tok::Ident) throw Failure{t.pos, "此处应为字段、数值或文本" + found()};
        if (isKw("null")) {
            advance();
            return node(Op::Lit, Type::Null);
        }
        if (isKw("case")) return caseExpr();
        // Without brackets these words cannot be field names.
        static const char* const reserved[] = {"and", "or", "not", "is", "in", "like", "between", "when", "then", "else", "end"};
        for (const char* r : reserved)
            if (isKw(r)) throw Failure{t.pos, "此处应为字段、数值或文本" + found()};
        advance();
        // An identifier followed by "(" is a function call; otherwise it is a field.
        if (isSym("(")) return function(t);
        return field(t);
    }
    // Names match regardless of case, and ceil and ceiling are the same op. isnull takes exactly 2
    // arguments, coalesce, min and max take 1 to 64, round and iit take 1 or 2, and the rest take
    // exactly 1. The result is Number, except the isnull family, which takes its arguments'
    // unified type.
    NodeP function(const Token& name) {
        static const std::pair<const char*, Op> fns[] = {
            {"isnull", Op::FnIsNull}, {"coalesce", Op::FnCoalesce}, {"round", Op::FnRound}, {"abs", Op::FnAbs},
            {"floor", Op::FnFloor}, {"ceiling", Op::FnCeiling}, {"ceil", Op::FnCeiling}, {"len", Op::FnLen},
            {"min", Op::FnMin}, {"max", Op::FnMax}, {"iit", Op::FnIncomeTax}};
        Op op{};
        bool known = false;
        for (const auto& [n, o] : fns)
            if (strcasecmp(n, name.text.c_str()) == 0) op = o, known = true;
        if (!known) throw Failure{name.pos, "未知函数 \"" + name.text + "\""};
        if (op == Op::FnIncomeTax && !features.incomeTax) throw Failure{name.pos, "iit 只能用于薪资计算公式"};
        Guard g(*this, name.pos);
        // Consumes the "(" that primary() has just seen.
        advance(); // "("
        std::vector<NodeP> args;
        std::vector<size_t> at;
        // An empty argument list is accepted here, and count() then rejects it for every function.
        if (!isSym(")"))
            for (;;) {
                at.push_back(tok.pos);
                args.push_back(expr());
                needValue(args.back(), at.back());
                if (!isSym(",")) break;
                advance();
            }
        expectSym(")");
        auto count = [&](size_t lo, size_t hi) {
            if (args.size() < lo || args.size() > hi)
                throw Failure{name.pos, name.text + " 的参数个数不对"};
        };
        auto n = node(op, Type::Number);
        switch (op) {
        case Op::FnIsNull: case Op::FnCoalesce: case Op::FnMin: case Op::FnMax: {
            if (op == Op::FnIsNull) count(2, 2);
            else count(1, 64);
            Type t = Type::Null;
            for (size_t i = 0; i < args.size(); ++i) t = unify(t, args[i]->type, at[i], (name.text + " 的参数").c_str());
            n->type = t;
            break;
        }
        case Op::FnRound:
            count(1, 2);
            for (size_t i = 0; i < args.size(); ++i) need(args[i], Type::Number, at[i], "round ");
            break;
        case Op::FnIncomeTax:
            count(1, 2);
            for (size_t i = 0; i < args.size(); ++i) need(args[i], Type::Number, at[i], "iit ");
            break;
        case Op::FnLen:
            count(1, 1);
            need(args[0], Type::Text, at[0], "len ");
            break;
        default:
            count(1, 1);
            need(args[0], Type::Number, at[0], (name.text + " ").c_str());
        }
        n->kids = std::move(args);
        return n;
    }
    // Two forms: "case when cond then ..." (Case), and "case base when value then ..." (CaseValue,
    // with the base as kids[0]). The result type unifies every then and else; it stays Null if all
    // of them are null.
    NodeP caseExpr() {
        size_t at = tok.pos;
        Guard g(*this, at);
        advance();
        auto n = node(Op::Case, Type::Null);
        Type base = Type::Null;
        if (!isKw("when")) {
            auto b = expr();
            needValue(b, at);
            base = b->type;
            n->op = Op::CaseValue;
            n->kids.push_back(b);
        }
        Type result = Type::Null;
        if (!isKw("when")) throw Failure{tok.pos, "case 后面应为 when" + found()};
        while (isKw("when")) {
            advance();
            size_t wp = tok.pos;
            auto w = expr();
            if (n->op == Op::Case) need(w, Type::Bool, wp, "when ");
            else needValue(w, wp), unify(base, w->type, wp, "case 与 when ");
            expectKw("then");
            size_t tp = tok.pos;
            auto v = expr();
            needValue(v, tp);
            result = unify(result, v->type, tp, "case 各分支");
            n->kids.push_back(w);
            n->kids.push_back(v);
        }
        if (isKw("else")) {
            advance();
            size_t ep = tok.pos;
            auto v = expr();
            needValue(v, ep);
            result = unify(result, v->type, ep, "case 各分支");
            n->kids.push_back(v);
            n->hasElse = true;
        }
        expectKw("end");
        n->type = result;
        return n;
    }

};

// Turns a byte offset into a 1-based character number, clamped to the text's end. Example: in "张 +
// x" the '+' is at byte 4, and the first 4 bytes hold 2 characters, so it is reported as character
// 3.
Error errorAt(std::string_view src, const Failure& f) {
    size_t ch = characters(src.substr(0, std::min(f.pos, src.size()))) + 1;
    return {ch, "第" + std::to_string(ch) + "个字符处: " + f.what};
}

// An Expr without a root evaluates to null.
bool Expr::eval(const std::vector<Value>& row, Value& out, std::string& why, Environment* env) const {
    if (!root_) return out = {}, true;
    return Eval{row, why, env}.run(*root_, out);
}

// The whole text must be a single expression. Blank text, leftover tokens and a condition as the
// result are all refused.
Result<Expr> parseExpression(std::string_view text, const Schema& schema, Features features) {
    try {
        Builder b(text, schema, features);
        if (b.tok.kind == Tok::End) return Error{1, "第1个字符处: 公式为空"};
        size_t at = b.tok.pos;
        auto root = b.expr();
        if (b.tok.kind != Tok::End) throw Failure{b.tok.pos, "多余的内容" + b.found()};
        if (root->type == Type::Bool) throw Failure{at, "公式的结果应为数值或文本, 不能是条件"};
        return Builder::make(std::move(root), std::move(b.inputs));
    } catch (const Failure& f) {
        return errorAt(text, f);
    }
}

// Reads "field = expr, field = expr, ..." into assignments in the order written. Each target may
// be bracketed, must be assignable and must match its result type unless that is null. A field
// named twice gives two assignments.
Result<std::vector<Assignment>> parseAssignments(std::string_view text, const Schema& schema, Features features) {
    std::vector<Assignment> out;
    try {
        Builder b(text, schema, features);
        if (b.tok.kind == Tok::End) return Error{1, "第1个字符处: 公式为空"};
        for (;;) {
            Token target = b.tok;
            if (target.kind != Tok::Ident && !b.isSym("[")) throw Failure{target.pos, "此处应为要赋值的字段" + b.found()};
            if (b.isSym("[")) {
                b.advance();
                target = b.tok;
                if (target.kind != Tok::Ident) throw Failure{target.pos, "[] 中应为字段名" + b.found()};
                b.advance();
                b.expectSym("]");
            } else {
                b.advance();
            }
            auto it = schema.find(target.text);
            if (it == schema.end()) throw Failure{target.pos, "未知字段 \"" + target.text + "\""};
            if (!it->second.assignable) throw Failure{target.pos, "字段 \"" + target.text + "\" 不能赋值"};
            b.expectSym("=");
            size_t at = b.tok.pos;
            // inputs is cleared per assignment, so each Expr lists only the slots its own value
            // reads.
            b.inputs.clear();
            auto value = b.expr();
            if (value->type == Type::Bool) throw Failure{at, "赋值需要数值或文本, 不能是条件"};
            if (value->type != Type::Null && value->type != it->second.type)
                throw Failure{at, "字段 \"" + it->first + "\" 是" + typeName(it->second.type) + ", 公式的结果却是" +
                                      typeName(value->type)};
            out.push_back({it->second.slot, it->first, Builder::make(std::move(value), b.inputs)});
            if (b.tok.kind == Tok::End) break;
            if (!b.isSym(",")) throw Failure{b.tok.pos, "赋值之间应以逗号分隔" + b.found()};
            b.advance();
        }
        return out;
    } catch (const Failure& f) {
        return errorAt(text, f);
    }
}

// Every doubled quote becomes one quote: "it''s" gives "it's". A lone quote is an error naming its
// character number, so "it's" fails at character 3.
Result<std::string> undoubleQuotes(std::string_view wire) {
    std::string out;
    out.reserve(wire.size());
    for (size_t i = 0; i < wire.size(); ++i) {
        if (wire[i] != '\'') {
            out += wire[i];
            continue;
        }
        if (i + 1 < wire.size() && wire[i + 1] == '\'') {
            out += '\'';
            ++i;
            continue;
        }
        size_t ch = characters(wire.substr(0, i)) + 1;
        return Error{ch, "第" + std::to_string(ch) + "个字符处: 单引号没有成对"};
    }
    return out;
}

// Text is returned as is and null as empty. A number is rounded to decimals, clamped to 0..6, and
// then trailing zeros and a bare point are trimmed, so 12.5 at 2 decimals shows "12.5" and 3 shows
// "3".
std::string display(const Value& v, int decimals) {
    if (v.kind == Value::Str) return v.str;
    if (v.isNull()) return {};
    std::string s = v.num.text(std::clamp(decimals, 0, Decimal::kPlaces));
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

} // namespace formula
