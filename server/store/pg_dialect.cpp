/*
 * Translates SQLite-dialect SQL into PostgreSQL text in two passes: it splits the input into
 * tokens, then rewrites only the significant ones, so the text inside literals, quoted names and
 * comments is copied byte for byte. StatementWriter walks the token range of one statement. It
 * renames words, numbers each ? as $1, $2 and so on, and appends ON CONFLICT clauses, while it
 * fills in the caller's Translated with blob parameters, the insert table and identifier
 * spellings. translate accepts exactly one statement. translateScript cuts at every ';' token and
 * keeps only the statements whose translation is not blank.
 */
#include "server/store/pg_dialect.h"

#include <algorithm>
#include <cctype>

namespace store::pg {
namespace {

enum class Kind { Space, Comment, String, QuotedName, Word, Number, Param, Punct };

struct Token {
    Kind kind;
    std::string text;
};

// Any byte with the high bit set starts or continues a word, so a UTF-8 identifier stays one Word
// token instead of breaking into punctuation.
bool wordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || (c & 0x80); }
bool wordChar(char c) { return wordStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '$'; }

std::string upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// "$tag$" or "$$" at i opens a dollar-quoted string; anything else gives an empty view.
std::string_view dollarTag(std::string_view s, size_t i) {
    // Requires i < s.size(). The tag may hold only letters and underscores, so "$1" gives an empty
    // view here and is then tokenized as a '$' Punct followed by a Number.
    if (s[i] != '$') return {};
    size_t j = i + 1;
    while (j < s.size() && (std::isalpha(static_cast<unsigned char>(s[j])) || s[j] == '_')) ++j;
    if (j < s.size() && s[j] == '$') return s.substr(i, j + 1 - i);
    return {};
}

std::vector<Token> tokenize(std::string_view s) {
    std::vector<Token> out;
    size_t i = 0;
    // Each token keeps its exact source slice, so joining every token's text rebuilds the input;
    // statements are written by copying these slices.
    auto push = [&](Kind k, size_t from, size_t to) { out.push_back({k, std::string(s.substr(from, to - from))}); };
    while (i < s.size()) {
        const size_t start = i;
        const char c = s[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
            push(Kind::Space, start, i);
        } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
            while (i < s.size() && s[i] != '\n') ++i;
            push(Kind::Comment, start, i);
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            auto end = s.find("*/", i + 2);
            // An unterminated block comment takes in the rest of the input as one Comment.
            i = end == std::string_view::npos ? s.size() : end + 2;
            push(Kind::Comment, start, i);
        } else if (c == '\'' || c == '"' || c == '`') {
            // A doubled quote inside stands for itself.
            ++i;
            // Example: in 'it''s' the inner quote is followed by another quote, so both are
            // skipped; the last quote then ends the token. An unterminated literal runs to the end
            // of the input.
            while (i < s.size()) {
                if (s[i] == c) {
                    if (i + 1 < s.size() && s[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            push(c == '\'' ? Kind::String : Kind::QuotedName, start, i);
        } else if (auto tag = dollarTag(s, i); !tag.empty()) {
            // A PostgreSQL body ($f$ ... $f$) holds semicolons of its own: it is one string.
            auto end = s.find(tag, i + tag.size());
            i = end == std::string_view::npos ? s.size() : end + tag.size();
            push(Kind::String, start, i);
        } else if (wordStart(c)) {
            while (i < s.size() && wordChar(s[i])) ++i;
            push(Kind::Word, start, i);
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            // Letters are consumed too, so "1e+5" and "0x1F" each stay one Number; a '+' or '-' is
            // taken only right after 'e' or 'E'.
            while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '.' ||
                                    ((s[i] == '+' || s[i] == '-') && (s[i - 1] == 'e' || s[i - 1] == 'E'))))
                ++i;
            push(Kind::Number, start, i);
        } else if (c == '?') {
            ++i;
            while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
            // A bare "?" spans one character; "?3" spans two and is rejected, since each ? is
            // numbered in order of appearance.
            if (i - start > 1) throw DbError("numbered parameters are not supported: " + std::string(s.substr(start, i - start)));
            push(Kind::Param, start, i);
        } else {
            static const char* const two[] = {"==", "!=", "<>", "<=", ">=", "||", "<<", ">>", "::"};
            size_t len = 1;
            // Only these pairs form two-character operators; any other character, a lone '$'
            // included, becomes a one-character Punct.
            for (const char* t : two)
                if (s.substr(i, 2) == t) len = 2;
            i += len;
            push(Kind::Punct, start, i);
        }
    }
    return out;
}

bool significant(const Token& t) { return t.kind != Kind::Space && t.kind != Kind::Comment; }

// Writes the statement held in tokens [from, to). It holds the token vector, the parameter
// counter, the output record and the key lookup by reference, so all four must outlive it.
// columns_, opened_ and aliases_ build up while write runs.
class StatementWriter {
public:
    StatementWriter(const std::vector<Token>& t, size_t from, size_t to, int& nextParam, Translated& out,
                    const KeyLookup& keys)
        : t_(t), from_(from), to_(to), nextParam_(nextParam), out_(out), keys_(keys) {}

    // Empty when the statement has nothing to do on PostgreSQL.
    std::string write() {
        const size_t first = next(from_);
        if (first >= to_) return {};
        const std::string head = word(first);
        // The head is the first significant word only. An empty result is what translateScript
        // drops.
        if (head == "PRAGMA" || head == "ANALYZE" || head == "VACUUM") return {};
        // Any words after BEGIN, such as IMMEDIATE, are dropped.
        if (head == "BEGIN") return "BEGIN";
        std::string sql;
        enum class Conflict { None, Ignore, Replace } conflict = Conflict::None;
        // The loop starts at from_ rather than at first, so leading spaces and comments are copied
        // too.
        size_t i = from_;
        for (; i < to_; ++i) {
            const Token& tok = t_[i];
            if (tok.kind == Kind::Word) {
                const std::string w = upper(tok.text);
                if (w == "INSERT" || w == "REPLACE") {
                    size_t n = next(i + 1);
                    bool isInsert = w == "INSERT";
                    // REPLACE not followed by INTO is the string function replace(...), which is
                    // copied as written.
                    if (!isInsert && word(n) != "INTO") {
                        sql += tok.text; // the replace() function
                        continue;
                    }
                    if (isInsert && word(n) == "OR") {
                        const std::string how = word(next(n + 1));
                        if (how == "IGNORE") conflict = Conflict::Ignore;
                        else if (how == "REPLACE") conflict = Conflict::Replace;
                        else throw DbError("INSERT OR " + how + " has no PostgreSQL form");
                        // Moving i onto IGNORE or REPLACE means the tokens INSERT OR IGNORE are
                        // replaced by the single "INSERT" written below. The INTO lookup then
                        // starts after that word.
                        i = next(n + 1);
                    } else if (!isInsert) {
                        conflict = Conflict::Replace;
                    }
                    sql += "INSERT";
                    const size_t into = next(i + 1);
                    if (word(into) == "INTO") {
                        const size_t name = next(into + 1);
                        if (name < to_) {
                            out_.insertTable = nameOf(name);
                            // The column list is read only for the replace form, because only
                            // replaceClause needs it.
                            if (conflict == Conflict::Replace) columnsAfter(name);
                        }
                    }
                    continue;
                }
                sql += rewriteWord(i, w);
            } else if (tok.kind == Kind::QuotedName) {
                // SQLite matches quoted names without regard to case, as the unquoted ones fold.
                sql += '"' + lower(tok.text.substr(1, tok.text.size() - 2)) + '"';
            } else if (tok.kind == Kind::Param) {
                const int index = nextParam_++;
                if (castAsBlob(i)) out_.blobParams.push_back(index);
                // The index is zero-based and the placeholder one-based: the third ? has index 2,
                // becomes "$3", and is listed in blobParams when written as CAST(? AS BLOB).
                sql += '$' + std::to_string(index + 1);
            } else if (tok.kind == Kind::Punct && tok.text == "==") {
                sql += '=';
            } else if (tok.kind == Kind::Punct && tok.text == "(") {
                // PostgreSQL wants a name for every subquery in FROM; SQLite does not.
                const std::string before = word(prev(i)), inside = word(next(i + 1));
                // opened_ holds one entry per '(' and is popped by the matching ')'. The entry is
                // true only for a subquery directly after FROM or JOIN.
                opened_.push_back((before == "FROM" || before == "JOIN") &&
                                  (inside == "SELECT" || inside == "WITH" || inside == "VALUES"));
                sql += tok.text;
            } else if (tok.kind == Kind::Punct && tok.text == ")") {
                const bool subquery = !opened_.empty() && opened_.back();
                if (!opened_.empty()) opened_.pop_back();
                sql += tok.text;
                // Example: "FROM (SELECT 1) WHERE" gets an alias numbered 1 after ')', because
                // WHERE is a clause and not an alias; the counter keeps the aliases of one
                // statement distinct.
                if (subquery && !aliasFollows(next(i + 1))) sql += " AS virud_sub" + std::to_string(++aliases_);
            } else {
                sql += tok.text;
            }
        }
        if (conflict == Conflict::Ignore) {
            // Trailing whitespace is cut first, so the clause follows the statement's last token
            // with a single space.
            trimEnd(sql);
            sql += " ON CONFLICT DO NOTHING";
        } else if (conflict == Conflict::Replace) {
            trimEnd(sql);
            sql += replaceClause();
        }
        return sql;
    }

private:
    size_t next(size_t i) const {
        while (i < to_ && !significant(t_[i])) ++i;
        return i;
    }
    // Returns to_, not from_, when nothing significant precedes i. word and punct then treat the
    // result as out of range.
    size_t prev(size_t i) const {
        while (i > from_) {
            --i;
            if (significant(t_[i])) return i;
        }
        return to_;
    }
    // Yields the upper-cased text, or an empty string for a non-word or an out-of-range index, so
    // keyword comparisons then fail.
    std::string word(size_t i) const { return i < to_ && t_[i].kind == Kind::Word ? upper(t_[i].text) : std::string(); }
    bool punct(size_t i, const char* p) const { return i < to_ && t_[i].kind == Kind::Punct && t_[i].text == p; }
    std::string nameOf(size_t i) const {
        const Token& tok = t_[i];
        if (tok.kind == Kind::QuotedName) return lower(tok.text.substr(1, tok.text.size() - 2));
        return lower(tok.text);
    }
    static void trimEnd(std::string& s) {
        while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    }

    // A quoted name, or any word outside this clause list (e.g. "t" or "AS"), counts as an alias.
    // Punctuation or the end of the statement does not.
    bool aliasFollows(size_t n) const {
        if (n >= to_) return false;
        if (t_[n].kind == Kind::QuotedName) return true;
        if (t_[n].kind != Kind::Word) return false;
        static const char* const clauses[] = {"WHERE", "GROUP", "ORDER", "LIMIT", "OFFSET", "UNION", "EXCEPT",
                                              "INTERSECT", "JOIN", "LEFT", "RIGHT", "INNER", "CROSS", "FULL",
                                              "ON", "HAVING", "WINDOW", "NATURAL", "USING", "RETURNING"};
        const std::string w = word(n);
        for (const char* c : clauses)
            if (w == c) return false;
        return true;
    }

    bool castAsBlob(size_t i) const {
        size_t open = prev(i);
        // Matches only CAST( ? AS BLOB with the parameter directly after the '('.
        if (!punct(open, "(") || word(prev(open)) != "CAST") return false;
        size_t as = next(i + 1);
        return word(as) == "AS" && word(next(as + 1)) == "BLOB";
    }

    // The top-level argument count of the call whose '(' is at i.
    int argumentsAt(size_t open) const {
        // Commas count only at depth 1. MAX(a, f(b, c)) gives 2, and MAX() gives 1.
        int depth = 0, args = 1;
        for (size_t k = open; k < to_; ++k) {
            if (punct(k, "(")) ++depth;
            else if (punct(k, ")") && --depth == 0) return args;
            else if (depth == 1 && punct(k, ",")) ++args;
        }
        return args;
    }

    // May move i forward past tokens it has already used (ROWID, NOCASE, -1, NOT), so they are not
    // written again; the whitespace between them is skipped as well.
    std::string rewriteWord(size_t& i, const std::string& w) {
        const std::string& orig = t_[i].text;
        const size_t n = next(i + 1);
        if (std::any_of(orig.begin(), orig.end(), [](char c) { return std::isupper(static_cast<unsigned char>(c)); }))
            out_.spellings.emplace_back(lower(orig), orig);
        const bool call = punct(n, "(");
        // These renames apply only to function calls, which need a following '('.
        if (call) {
            if (w == "IFNULL") return "COALESCE";
            if (w == "INSTR") return "STRPOS";
            // With two or more arguments these are SQLite's scalar forms, not the aggregates.
            if (w == "MAX" && argumentsAt(n) > 1) return "GREATEST";
            if (w == "MIN" && argumentsAt(n) > 1) return "LEAST";
        }
        // Unlike the calls above, these renames apply to the word wherever it appears, as in
        // CAST(? AS BLOB) becoming CAST($1 AS BYTEA).
        if (w == "INTEGER") return "BIGINT";
        if (w == "REAL") return "DOUBLE PRECISION";
        if (w == "BLOB") return "BYTEA";
        if (w == "AUTOINCREMENT") return "";
        if (w == "LIKE") return "ILIKE";
        // The current time is rendered as UTC text in the same layout SQLite gives these keywords.
        if (w == "CURRENT_TIMESTAMP") return "to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS')";
        if (w == "CURRENT_DATE") return "to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD')";
        if (w == "CURRENT_TIME") return "to_char(now() AT TIME ZONE 'UTC', 'HH24:MI:SS')";
        if (w == "WITHOUT" && word(n) == "ROWID") {
            i = n;
            return "";
        }
        if (w == "COLLATE" && word(n) == "NOCASE") {
            i = n;
            return "";
        }
        // SQLite's LIMIT -1 means no limit. Only the literal "1" after the '-' is matched.
        if (w == "LIMIT" && punct(n, "-")) {
            const size_t one = next(n + 1);
            if (one < to_ && t_[one].kind == Kind::Number && t_[one].text == "1") {
                i = one;
                return "LIMIT ALL";
            }
        }
        if (w == "IS") {
            // SQLite's IS compares any two values, NULL-safely; PostgreSQL's only tests NULL.
            const std::string a = word(n);
            // Example: "x IS NULL" stays as written, "a IS b" becomes "a IS NOT DISTINCT FROM b",
            // and "a IS NOT b" becomes "a IS DISTINCT FROM b" with i moved onto NOT.
            if (a == "NULL" || a == "DISTINCT" || a == "TRUE" || a == "FALSE" || a == "UNKNOWN") return orig;
            if (a == "NOT") {
                const std::string b = word(next(n + 1));
                if (b == "NULL" || b == "DISTINCT" || b == "TRUE" || b == "FALSE" || b == "UNKNOWN") return orig;
                i = n;
                return "IS DISTINCT FROM";
            }
            return "IS NOT DISTINCT FROM";
        }
        return orig;
    }

    // Collects the words and quoted names up to the first ')', lower-cased the way nameOf folds
    // them. Without a '(' right after the table name, it throws.
    void columnsAfter(size_t name) {
        size_t open = next(name + 1);
        if (!punct(open, "(")) throw DbError("INSERT OR REPLACE needs its column list");
        for (size_t k = open + 1; k < to_ && !punct(k, ")"); ++k)
            if (t_[k].kind == Kind::Word || t_[k].kind == Kind::QuotedName) columns_.push_back(nameOf(k));
    }

    std::string replaceClause() const {
        // An empty key, or no lookup at all, leaves nothing to conflict on, so the statement is
        // rejected.
        std::vector<std::string> key = keys_ ? keys_(out_.insertTable) : std::vector<std::string>{};
        if (key.empty()) throw DbError("INSERT OR REPLACE into " + out_.insertTable + ": no key to replace on");
        std::string s = " ON CONFLICT (";
        for (size_t k = 0; k < key.size(); ++k) s += (k ? ", " : "") + key[k];
        s += ")";
        std::string set;
        for (const auto& c : columns_)
            if (std::find(key.begin(), key.end(), c) == key.end()) set += (set.empty() ? "" : ", ") + c + " = EXCLUDED." + c;
        // Example: key {id} and columns {id, name} give " ON CONFLICT (id) DO UPDATE SET name =
        // EXCLUDED.name". When every column is a key column, the clause ends in DO NOTHING.
        return set.empty() ? s + " DO NOTHING" : s + " DO UPDATE SET " + set;
    }

    const std::vector<Token>& t_;
    size_t from_, to_;
    int& nextParam_;
    Translated& out_;
    const KeyLookup& keys_;
    std::vector<std::string> columns_;
    std::vector<bool> opened_;
    int aliases_ = 0;
};

} // namespace

Translated translate(std::string_view sqlite, const KeyLookup& keys) {
    auto tokens = tokenize(sqlite);
    size_t end = tokens.size();
    while (end > 0 && (!significant(tokens[end - 1]) || tokens[end - 1].text == ";")) --end;
    for (size_t k = 0; k < end; ++k)
        if (tokens[k].kind == Kind::Punct && tokens[k].text == ";")
            throw DbError("one statement expected: " + std::string(sqlite.substr(0, 200)));
    Translated out;
    int n = 0;
    out.sql = StatementWriter(tokens, 0, end, n, out, keys).write();
    out.params = n;
    return out;
}

std::vector<Translated> translateScript(std::string_view sqlite, const KeyLookup& keys) {
    auto tokens = tokenize(sqlite);
    std::vector<Translated> script;
    size_t start = 0;
    // k runs one past the last token, so a final statement without ';' is written too; each
    // statement gets its own parameter counter.
    for (size_t k = 0; k <= tokens.size(); ++k) {
        if (k < tokens.size() && !(tokens[k].kind == Kind::Punct && tokens[k].text == ";")) continue;
        Translated one;
        int n = 0;
        one.sql = StatementWriter(tokens, start, k, n, one, keys).write();
        if (n > 0) throw DbError("a script cannot take parameters");
        if (one.sql.find_first_not_of(" \t\r\n") != std::string::npos) script.push_back(std::move(one));
        start = k + 1;
    }
    return script;
}

} // namespace store::pg
