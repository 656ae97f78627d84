/*
 * Compiles a user's filter text into a SQL condition with "?" placeholders plus the values to
 * bind, or into an error with a character position. Lexer hands out one token at a time and
 * rejects comments and non-ASCII characters outside string literals. Parser descends from or
 * through and, not, comparisons, sums, products and signs to primaries, and each level returns a
 * Node holding SQL text, a static kind and, for a single bound literal, its index in params_.
 * Field names are looked up in the whitelist and replaced by its SQL, and every literal becomes a
 * parameter. Errors are thrown as Failure and turned into ParseError only in compileCondition.
 */
#include "server/query/condition.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <strings.h>

#include "server/query/quoted.h"

namespace query {

// Orders strings ignoring ASCII case, so a container ordered by it treats "Name" and "name" as the
// same key.
bool CaseLess::operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

namespace {

// SQLite accepts at most 32766 parameters; a client id list longer than that is refused
// rather than truncated.
constexpr size_t kMaxParams = 30000;
// Recursion guard: nesting this deep is never a real filter, only an attempt to exhaust the stack.
// It also keeps the SQL within SQLite's parser stack (100 entries), where a "not" or a sign takes
// about twice the room of a parenthesis or an operator: a chain of 46 "not" already overflows it,
// and such a condition, accepted here, could only fail when the query ran. So those count twice.
constexpr int kMaxDepth = 64;

enum class Tok { End, Ident, Number, String, LParen, RParen, Comma, Op };

// pos is the byte offset where the token starts; errors are reported there.
struct Token {
    Tok kind = Tok::End;
    std::string text; // identifier / operator spelling, or the string literal's value
    size_t pos = 0;
};

// Thrown by both Lexer and Parser and caught only in compileCondition; pos is a byte offset into
// the condition text.
struct Failure {
    size_t pos;
    std::string what;
};

// The static type of a compiled piece. Literals are remembered so they can be bound in the type
// of what they are compared with: the client quotes by attribute type, and a number compared
// with a text column (or a quoted number with an int column) must still match.
enum class Kind { Text, Int, Real, Date, Bool, Null };

// kind Bool marks a condition and every other kind a value; literal lets harmonize and
// dayComparison rewrite the bound value afterwards.
struct Node {
    std::string sql;
    Kind kind = Kind::Null;
    int literal = -1; // index into params when the node is exactly one bound literal
};

// Null counts as a value, so NULL may stand on either side of a comparison or inside isnull.
bool isValue(Kind k) { return k != Kind::Bool; }
bool isNumeric(Kind k) { return k == Kind::Int || k == Kind::Real; }
bool isTextual(Kind k) { return k == Kind::Text || k == Kind::Date; }

class Lexer {
public:
    explicit Lexer(std::string_view s) : s_(s) {}

    Token next() {
        while (i_ < s_.size() && isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
        Token t;
        t.pos = i_;
        if (i_ >= s_.size()) return t;
        char c = s_[i_];
        // A dot stays inside an identifier only when a letter or underscore follows it, so
        // "t.name" is one token while "a." stops before the dot.
        if (isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t b = i_;
            while (i_ < s_.size() && (isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_' ||
                                      (s_[i_] == '.' && i_ + 1 < s_.size() &&
                                       (isalpha(static_cast<unsigned char>(s_[i_ + 1])) || s_[i_ + 1] == '_'))))
                ++i_;
            t.kind = Tok::Ident;
            t.text = std::string(s_.substr(b, i_ - b));
            return t;
        }
        if (isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && i_ + 1 < s_.size() && isdigit(static_cast<unsigned char>(s_[i_ + 1])))) {
            size_t b = i_;
            bool dot = false;
            // At most one dot: "1.2.3" lexes as 1.2 and then .3, which the parser then rejects as
            // extra content.
            while (i_ < s_.size() && (isdigit(static_cast<unsigned char>(s_[i_])) || (s_[i_] == '.' && !dot))) {
                if (s_[i_] == '.') dot = true;
                ++i_;
            }
            // No exponent form exists: "1e5" fails here instead of lexing as 1 followed by the
            // identifier e5.
            if (i_ < s_.size() && (isalpha(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_'))
                throw Failure{b, "数字后面紧跟字母"};
            t.kind = Tok::Number;
            t.text = std::string(s_.substr(b, i_ - b));
            return t;
        }
        // On success readQuoted leaves i_ past the literal and its value in t.text; on failure the
        // error points at the opening quote.
        if (c == '\'') {
            const size_t b = i_;
            if (!readQuoted(s_, i_, t.text)) throw Failure{b, "字符串缺少结束的单引号"};
            t.kind = Tok::String;
            return t;
        }
        // i_ already points past c, so the two-character operators below look at s_[i_] as the
        // character that follows.
        ++i_;
        switch (c) {
        case '(': t.kind = Tok::LParen; return t;
        case ')': t.kind = Tok::RParen; return t;
        case ',': t.kind = Tok::Comma; return t;
        case '/':
            if (i_ < s_.size() && s_[i_] == '*') throw Failure{t.pos, "不允许注释"};
            t.kind = Tok::Op;
            t.text = "/";
            return t;
        case '+': case '*': case '=':
            t.kind = Tok::Op;
            t.text = std::string(1, c);
            return t;
        case '-':
            // A comment would hide the rest of the statement from whoever reads the log.
            if (i_ < s_.size() && s_[i_] == '-') throw Failure{t.pos, "不允许注释"};
            t.kind = Tok::Op;
            t.text = "-";
            return t;
        case '<':
            t.kind = Tok::Op;
            // "<" followed by "=" or ">" becomes "<=" or "<>", consuming the second character.
            if (i_ < s_.size() && (s_[i_] == '=' || s_[i_] == '>')) t.text = std::string("<") + s_[i_++];
            else t.text = "<";
            return t;
        case '>':
            t.kind = Tok::Op;
            if (i_ < s_.size() && s_[i_] == '=') {
                ++i_;
                t.text = ">=";
            } else t.text = ">";
            return t;
        // "!=" is emitted as "<>", so predicate only needs one spelling of inequality; a lone "!"
        // falls through to the error below.
        case '!':
            if (i_ < s_.size() && s_[i_] == '=') {
                ++i_;
                t.kind = Tok::Op;
                t.text = "<>";
                return t;
            }
            break;
        default: break;
        }
        // A byte of 0x80 or above is part of a multibyte character, so it gets its own message
        // instead of echoing a lone byte.
        if (static_cast<unsigned char>(c) >= 0x80) throw Failure{t.pos, "不允许的字符(字段名只能是英文)"};
        throw Failure{t.pos, "不允许的字符 '" + std::string(1, c) + "'"};
    }

private:
    std::string_view s_;
    size_t i_ = 0;
};

// Keywords are identifiers compared case-insensitively, so "AND", "And" and "and" all match.
bool keyword(const Token& t, const char* k) { return t.kind == Tok::Ident && strcasecmp(t.text.c_str(), k) == 0; }

// Words that primary refuses as field names, because predicate and the other levels read them as
// keywords.
bool reserved(const std::string& w) {
    static const char* const kw[] = {"and", "or", "not", "like", "between", "in", "is", "null", "isnull"};
    for (const char* k : kw)
        if (strcasecmp(w.c_str(), k) == 0) return true;
    return false;
}

// Keeps one token of lookahead in cur_, which the constructor primes; every method starts at cur_
// and leaves it on the first token it did not use.
class Parser {
public:
    Parser(std::string_view text, const Whitelist& fields) : lex_(text), fields_(fields) { advance(); }

    // The whole text must be used and the result must be a condition: "age + 1" parses as a value
    // and is still refused.
    Compiled run() {
        Node n = orExpr();
        if (cur_.kind != Tok::End) fail(cur_.pos, "多余的内容 \"" + spell(cur_) + "\"");
        if (n.kind != Kind::Bool) fail(cur_.pos, "条件不完整: 缺少比较运算");
        return Compiled{std::move(n.sql), std::move(params_)};
    }

private:
    [[noreturn]] void fail(size_t pos, std::string what) { throw Failure{pos, std::move(what)}; }

    // Renders a token for error messages; End has no text of its own, so it gets a word.
    static std::string spell(const Token& t) {
        switch (t.kind) {
        case Tok::End: return "结尾";
        case Tok::String: return "'" + t.text + "'";
        case Tok::LParen: return "(";
        case Tok::RParen: return ")";
        case Tok::Comma: return ",";
        default: return t.text;
        }
    }

    void advance() { cur_ = lex_.next(); }
    bool isOp(const char* op) const { return cur_.kind == Tok::Op && cur_.text == op; }
    void expect(Tok k, const char* what) {
        if (cur_.kind != k) fail(cur_.pos, std::string("此处应为 ") + what + ", 实际是 \"" + spell(cur_) + "\"");
        advance();
    }

    // Adds weight to the shared depth_ on entry, fails once the sum passes kMaxDepth, and
    // subtracts the weight again when the scope ends.
    struct Depth {
        explicit Depth(Parser& p, int weight = 1) : p_(p), weight_(weight) {
            if ((p_.depth_ += weight_) > kMaxDepth) p_.fail(p_.cur_.pos, "括号嵌套太深");
        }
        ~Depth() { p_.depth_ -= weight_; }
        Parser& p_;
        int weight_;
    };

    // Every bound value passes here, the extra day-end values of dayComparison included, so
    // kMaxParams caps the total; the returned index is what Node::literal keeps.
    template <class T> int addParam(T v) {
        if (params_.size() >= kMaxParams) fail(cur_.pos, "条件中的值太多");
        params_.emplace_back(std::in_place_type<T>, std::move(v));
        return static_cast<int>(params_.size()) - 1;
    }

    Node requireBool(Node n, size_t pos) {
        if (n.kind != Kind::Bool) fail(pos, "此处应为条件(比较、like、in 等)");
        return n;
    }
    Node requireValue(Node n, size_t pos) {
        if (!isValue(n.kind)) fail(pos, "此处应为字段或值, 不能是条件");
        return n;
    }

    // Binds a literal in the type of the other side, so '5' finds 5 in an int column and 5
    // finds '5' in a text column.
    void harmonize(Node& a, const Node& b) {
        if (a.literal < 0) return;
        store::Value& v = params_[a.literal];
        if (isTextual(b.kind)) {
            if (auto* i = std::get_if<int64_t>(&v)) v = std::to_string(*i);
            else if (auto* d = std::get_if<double>(&v)) {
                char buf[64];
                auto r = std::to_chars(buf, buf + sizeof buf, *d);
                v = std::string(buf, r.ptr);
            }
            a.kind = Kind::Text;
        } else if (isNumeric(b.kind)) {
            if (auto* s = std::get_if<std::string>(&v)) {
                const char* p = s->c_str();
                char* end = nullptr;
                if (s->find_first_of(".eE") == std::string::npos) {
                    long long i = std::strtoll(p, &end, 10);
                    if (!s->empty() && *end == '\0') {
                        v = static_cast<int64_t>(i);
                        a.kind = Kind::Int;
                    }
                } else {
                    double d = std::strtod(p, &end);
                    if (!s->empty() && *end == '\0') {
                        v = d;
                        a.kind = Kind::Real;
                    }
                }
            }
        }
    }
    // Each side adapts to the other's kind as it is after the first step: in '5' = 5 the text
    // literal becomes integer 5 first, and 5 then already matches.
    void harmonize(Node& a, Node& b) {
        harmonize(a, static_cast<const Node&>(b));
        harmonize(b, static_cast<const Node&>(a));
    }

    // Only this level takes a Depth guard, so each parenthesis or isnull that re-enters it counts
    // once; a single term comes back unchanged and may still be a value.
    Node orExpr() {
        Depth d(*this);
        size_t pos = cur_.pos;
        Node l = andExpr();
        if (!keyword(cur_, "or")) return l;
        // Once "or" appears every alternative must be a condition, reported at the start of the
        // offending term.
        std::vector<std::string> terms{requireBool(std::move(l), pos).sql};
        while (keyword(cur_, "or")) {
            advance();
            size_t rp = cur_.pos;
            terms.push_back(requireBool(andExpr(), rp).sql);
        }
        return Node{balanced(terms, 0, terms.size(), " OR "), Kind::Bool};
    }

    Node andExpr() {
        size_t pos = cur_.pos;
        Node l = notExpr();
        if (!keyword(cur_, "and")) return l;
        std::vector<std::string> terms{requireBool(std::move(l), pos).sql};
        while (keyword(cur_, "and")) {
            advance();
            size_t rp = cur_.pos;
            terms.push_back(requireBool(notExpr(), rp).sql);
        }
        return Node{balanced(terms, 0, terms.size(), " AND "), Kind::Bool};
    }

    // SQLite's parser stack and expression depth are both small: a left-deep chain of a hundred
    // alternatives already overflows them, so long chains are grouped as a balanced tree.
    static std::string balanced(const std::vector<std::string>& terms, size_t b, size_t e, const char* op) {
        if (e - b == 1) return terms[b];
        size_t m = b + (e - b) / 2;
        return "(" + balanced(terms, b, m, op) + op + balanced(terms, m, e, op) + ")";
    }

    // A literal that is a bare calendar date ("2026-10-07"), when n is one.
    const std::string* bareDate(const Node& n) const {
        if (n.literal < 0) return nullptr;
        const auto* s = std::get_if<std::string>(&params_[n.literal]);
        if (!s || s->size() != 10 || (*s)[4] != '-' || (*s)[7] != '-') return nullptr;
        for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
            if (!isdigit(static_cast<unsigned char>((*s)[i]))) return nullptr;
        const int y = std::stoi(s->substr(0, 4)), m = std::stoi(s->substr(5, 2)), d = std::stoi(s->substr(8, 2));
        if (m < 1 || m > 12 || d < 1 || d > daysIn(y, m)) return nullptr;
        return s;
    }
    // Gregorian leap rule: February has 29 days in 2024 and 2000 but 28 in 1900.
    static int daysIn(int y, int m) {
        static const int n[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        return m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0) ? 29 : n[m - 1];
    }
    // Carries into the month and year, so "2026-12-31" becomes "2027-01-01".
    static std::string nextDay(const std::string& date) {
        int y = std::stoi(date.substr(0, 4)), m = std::stoi(date.substr(5, 2)), d = std::stoi(date.substr(8, 2)) + 1;
        if (d > daysIn(y, m)) d = 1, ++m;
        if (m > 12) m = 1, ++y;
        char buf[40]; // room for any int, though a valid date needs 11
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y % 10000, m, d);
        return buf;
    }
    // A date column holds dates or date-times ("2026-10-07 08:12:00"); a bare date compared
    // with it means the whole day. Comparisons become half-open ranges of days, so both kinds
    // of column give the same rows and an index on the column still serves them. Empty when
    // the comparison is not of that shape.
    std::string dayComparison(const Node& col, const std::string& op, Node& lit) {
        if (col.kind != Kind::Date || col.literal >= 0 || col.sql.find('?') != std::string::npos) return {};
        const std::string* date = bareDate(lit);
        if (!date) return {};
        if (op == "<" || op == ">=") return "(" + col.sql + " " + op + " " + lit.sql + ")";
        // Computed before addParam below, which can move params_ and with it the text date points
        // to.
        const std::string next = nextDay(*date);
        if (op == "<=" || op == ">") {
            params_[lit.literal] = next;
            return "(" + col.sql + (op == "<=" ? " < " : " >= ") + lit.sql + ")";
        }
        // = and <>: the day's start is the literal, its end a parameter of its own after it.
        addParam<std::string>(next);
        if (op == "=") return "(" + col.sql + " >= " + lit.sql + " AND " + col.sql + " < ?)";
        return "(" + col.sql + " < " + lit.sql + " OR " + col.sql + " >= ?)";
    }

    Node notExpr() {
        if (keyword(cur_, "not")) {
            // Weight 2, per the depth rule above; "not not x" recurses here once per "not".
            Depth d(*this, 2);
            advance();
            size_t pos = cur_.pos;
            Node n = requireBool(notExpr(), pos);
            return Node{"(NOT " + n.sql + ")", Kind::Bool};
        }
        return predicate();
    }

    // harmonize runs before dayComparison, so a number compared with a date column becomes text
    // first: d = 20261007 binds "20261007", which is no bare date and stays a plain comparison.
    Node predicate() {
        size_t pos = cur_.pos;
        Node l = sum();
        if (l.kind == Kind::Bool) return l; // a parenthesised condition
        static const char* const cmp[] = {"=", "<>", "<", "<=", ">", ">="};
        for (const char* op : cmp)
            if (isOp(op)) {
                advance();
                size_t rp = cur_.pos;
                Node r = requireValue(sum(), rp);
                harmonize(l, r);
                if (std::string day = dayComparison(l, op, r); !day.empty()) return Node{day, Kind::Bool};
                return Node{"(" + l.sql + " " + op + " " + r.sql + ")", Kind::Bool};
            }
        // Here "not" only negates a following like, between or in, as in "name not like 'a%'".
        bool negated = false;
        if (keyword(cur_, "not")) {
            negated = true;
            advance();
            if (!keyword(cur_, "like") && !keyword(cur_, "between") && !keyword(cur_, "in"))
                fail(cur_.pos, "not 后面应为 like、between 或 in");
        }
        const char* no = negated ? "NOT " : "";
        if (keyword(cur_, "like")) {
            advance();
            size_t rp = cur_.pos;
            Node r = requireValue(sum(), rp);
            // The pattern is bound as text, so like 5 binds '5'; the left side keeps its own type.
            harmonize(r, Node{"", Kind::Text});
            return Node{"(" + l.sql + " " + no + "LIKE " + r.sql + ")", Kind::Bool};
        }
        if (keyword(cur_, "between")) {
            advance();
            size_t p1 = cur_.pos;
            Node a = requireValue(sum(), p1);
            if (!keyword(cur_, "and")) fail(cur_.pos, "between 后面缺少 and");
            advance();
            size_t p2 = cur_.pos;
            Node b = requireValue(sum(), p2);
            // Both bounds take the type of the tested value.
            harmonize(a, l);
            harmonize(b, l);
            // The last day of a range of dates counts whole, also on a date-time column.
            if (std::string upTo = dayComparison(l, "<=", b); !upTo.empty()) {
                const std::string within = "(" + l.sql + " >= " + a.sql + " AND " + upTo + ")";
                return Node{negated ? "(NOT " + within + ")" : within, Kind::Bool};
            }
            return Node{"(" + l.sql + " " + no + "BETWEEN " + a.sql + " AND " + b.sql + ")", Kind::Bool};
        }
        if (keyword(cur_, "in")) {
            advance();
            expect(Tok::LParen, "(");
            if (cur_.kind == Tok::RParen) fail(cur_.pos, "in 列表为空");
            std::string list;
            for (;;) {
                size_t ip = cur_.pos;
                // Items come from literal(), so a field or an expression in the list fails there.
                Node item = literal();
                if (item.literal < 0) fail(ip, "in 列表只能是常量");
                harmonize(item, l);
                if (!list.empty()) list += ",";
                list += item.sql;
                if (cur_.kind == Tok::Comma) {
                    advance();
                    continue;
                }
                expect(Tok::RParen, ")");
                break;
            }
            return Node{"(" + l.sql + " " + no + "IN (" + list + "))", Kind::Bool};
        }
        if (keyword(cur_, "is")) {
            advance();
            bool isNot = false;
            if (keyword(cur_, "not")) {
                isNot = true;
                advance();
            }
            if (!keyword(cur_, "null")) fail(cur_.pos, "is 后面应为 null 或 not null");
            advance();
            return Node{"(" + l.sql + (isNot ? " IS NOT NULL)" : " IS NULL)"), Kind::Bool};
        }
        (void)pos;
        return l;
    }

    // Real if either side is Real, else Int, whatever the other kinds are, so a text field plus 1
    // is typed Int.
    static Kind arith(const Node& a, const Node& b) {
        if (a.kind == Kind::Real || b.kind == Kind::Real) return Kind::Real;
        return Kind::Int;
    }

    // Left-associative arithmetic: one level of operators over the next tighter level.
    Node arithmetic(Node (Parser::*operand)(), const char* op1, const char* op2) {
        size_t pos = cur_.pos;
        Node l = (this->*operand)();
        // Each operator nests the SQL one level deeper (a - b - c cannot be regrouped), so a
        // chain counts against the same depth as parentheses; SQLite's parser would overflow.
        const int outer = depth_;
        struct Restore {
            int& d;
            int v;
            ~Restore() { d = v; }
        } restore{depth_, outer};
        while (isOp(op1) || isOp(op2)) {
            if (++depth_ > kMaxDepth) fail(cur_.pos, "表达式太长");
            std::string op = cur_.text;
            requireValue(l, pos);
            advance();
            size_t rp = cur_.pos;
            Node r = requireValue((this->*operand)(), rp);
            l = Node{"(" + l.sql + " " + op + " " + r.sql + ")", arith(l, r)};
        }
        return l;
    }
    // sum is built over term, so "*" and "/" bind tighter than "+" and "-".
    Node sum() { return arithmetic(&Parser::term, "+", "-"); }
    Node term() { return arithmetic(&Parser::unary, "*", "/"); }

    void negate(Node& n) {
        store::Value& v = params_[n.literal];
        if (auto* i = std::get_if<int64_t>(&v)) *i = -*i;
        else if (auto* f = std::get_if<double>(&v)) *f = -*f;
    }

    // A minus directly before a number is folded into the bound value, so "-5" binds -5 and stays
    // a literal that harmonize can still retype; before anything else it becomes "(-x)" with
    // weight 2.
    Node unary() {
        if (isOp("-")) {
            Depth d(*this, 2);
            advance();
            size_t pos = cur_.pos;
            if (cur_.kind == Tok::Number) {
                Node n = literal();
                negate(n);
                return n;
            }
            Node n = requireValue(unary(), pos);
            return Node{"(-" + n.sql + ")", n.kind == Kind::Real ? Kind::Real : Kind::Int};
        }
        return primary();
    }

    // A number with a dot binds as a double and one without as int64; from_chars fails beyond the
    // int64 range, so 9223372036854775808 is refused even when preceded by a minus.
    Node literal() {
        if (cur_.kind == Tok::String) {
            Node n{"?", Kind::Text};
            n.literal = addParam<std::string>(cur_.text);
            advance();
            return n;
        }
        if (cur_.kind == Tok::Number) {
            Node n{"?", Kind::Int};
            if (cur_.text.find('.') != std::string::npos) {
                n.kind = Kind::Real;
                n.literal = addParam<double>(std::strtod(cur_.text.c_str(), nullptr));
            } else {
                int64_t v = 0;
                auto r = std::from_chars(cur_.text.data(), cur_.text.data() + cur_.text.size(), v);
                if (r.ec != std::errc()) fail(cur_.pos, "数字太大");
                n.literal = addParam<int64_t>(v);
            }
            advance();
            return n;
        }
        // Accepts a leading minus for in lists, which call literal() directly and never pass
        // through unary.
        if (isOp("-")) {
            size_t pos = cur_.pos;
            advance();
            if (cur_.kind != Tok::Number) fail(pos, "此处应为常量");
            Node n = literal();
            negate(n);
            return n;
        }
        fail(cur_.pos, "此处应为常量, 实际是 \"" + spell(cur_) + "\"");
    }

    Node primary() {
        if (cur_.kind == Tok::String || cur_.kind == Tok::Number) return literal();
        if (cur_.kind == Tok::LParen) {
            Depth d(*this);
            advance();
            Node n = orExpr();
            expect(Tok::RParen, ")");
            if (n.kind == Kind::Bool) return n;
            // The parentheses keep the literal index, so "('5')" binds as "(?)" and can still be
            // retyped.
            return Node{"(" + n.sql + ")", n.kind, n.literal};
        }
        if (keyword(cur_, "null")) {
            advance();
            return Node{"NULL", Kind::Null};
        }
        // isnull(a, b) becomes COALESCE; b takes a's type and the result's kind is a's, or b's
        // when a is NULL.
        if (keyword(cur_, "isnull")) {
            Depth d(*this);
            size_t pos = cur_.pos;
            advance();
            expect(Tok::LParen, "(");
            size_t p1 = cur_.pos;
            Node a = requireValue(orExpr(), p1);
            expect(Tok::Comma, ",");
            size_t p2 = cur_.pos;
            Node b = requireValue(orExpr(), p2);
            expect(Tok::RParen, ")");
            harmonize(b, a);
            (void)pos;
            Kind k = a.kind == Kind::Null ? b.kind : a.kind;
            return Node{"COALESCE(" + a.sql + ", " + b.sql + ")", k};
        }
        // Reserved words are refused before the lookup, and a known name is replaced by the
        // whitelist's SQL, so the name's spelling in the text never reaches the output.
        if (cur_.kind == Tok::Ident) {
            if (reserved(cur_.text)) fail(cur_.pos, "此处不能是 \"" + cur_.text + "\"");
            auto it = fields_.find(cur_.text);
            if (it == fields_.end()) fail(cur_.pos, "未知字段 \"" + cur_.text + "\"");
            Kind k = Kind::Text;
            switch (it->second.type) {
            case Field::Text: k = Kind::Text; break;
            case Field::Int: k = Kind::Int; break;
            case Field::Real: k = Kind::Real; break;
            case Field::Date: k = Kind::Date; break;
            }
            advance();
            return Node{it->second.sql, k};
        }
        fail(cur_.pos, "此处应为字段或值, 实际是 \"" + spell(cur_) + "\"");
    }

    Lexer lex_;
    // A reference, so the whitelist must outlive the Parser, as it does in compileCondition.
    const Whitelist& fields_;
    Token cur_;
    std::vector<store::Value> params_;
    int depth_ = 0;
};

// The user reads positions in characters, not in UTF-8 bytes.
size_t charIndex(std::string_view text, size_t bytePos) {
    size_t n = 0;
    for (size_t i = 0; i < bytePos && i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++n;
    return n;
}

} // namespace

// Text that is empty or all blanks gives an empty Compiled, meaning no condition, and no error.
Result compileCondition(std::string_view text, const Whitelist& fields) {
    size_t b = 0;
    while (b < text.size() && isspace(static_cast<unsigned char>(text[b]))) ++b;
    if (b == text.size()) return Compiled{};
    try {
        Parser p(text, fields);
        return p.run();
    } catch (const Failure& f) {
        // The End token's position can equal the text's length, so the position is clamped before
        // it is used as an offset.
        size_t at = std::min(f.pos, text.size());
        // Show a short stretch from the failing point so the user sees which piece was meant.
        size_t end = at;
        // Takes up to 12 characters, stepping over continuation bytes, so the snippet never cuts a
        // multibyte character in half.
        for (int chars = 0; end < text.size() && chars < 12; ++chars) {
            ++end;
            while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
        }
        std::string near(text.substr(at, end - at));
        std::string msg = "条件第" + std::to_string(charIndex(text, at) + 1) + "个字符处: " + f.what;
        if (!near.empty()) msg += " (\"" + near + "\")";
        return ParseError{at, std::move(msg)};
    }
}

} // namespace query
