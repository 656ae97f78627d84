/*
 * Holds what report data sources and the SQL editor share: the hidden-table guard, object and
 * field discovery, @parameter expansion, and the checks run on texts users write. UserQuery wraps
 * one run of such a text. Its constructor bounds the size of each value and starts a watcher
 * thread that interrupts the statement on timeout, server stop or client loss. take counts each
 * row against the row and byte limits, and refusal turns whichever limit was hit into the user's
 * message. takeArguments strips "@name = literal" terms out of a report condition, while
 * parseDefinition and singleStatement read the SQL editor's text with plain scanners.
 */
#include "server/handlers/reports/report_source.h"

#include <algorithm>
#include <cctype>
#include <map>

#include <poll.h>

#include "server/query/quoted.h"
#include "server/server.h"
#include "server/session.h"

namespace virud::reports {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// High-bit bytes count as name characters, so '@' followed by a multi-byte name is one parameter.
bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || (c & 0x80); }

std::string fieldType(const std::string& name, const std::string& decl) {
    const std::string d = lower(decl), n = lower(name);
    if (d.find("date") != std::string::npos || n.ends_with("date") || n == "birthday" || n.ends_with("_date"))
        return "日期";
    if (d.find("int") != std::string::npos || d.find("real") != std::string::npos ||
        d.find("num") != std::string::npos || d.find("double") != std::string::npos ||
        d.find("float") != std::string::npos)
        return "数字";
    return "字符";
}

// Captions the record views already use make good first descriptions.
std::string caption(store::Database& db, const std::string& field) {
    return db.scalarText("SELECT Caption FROM view_fields WHERE Field=? OR Alias=? ORDER BY ViewType LIMIT 1", field,
                         field)
        .value_or(field);
}

} // namespace

// Case-insensitive; a part match on "rights" or "password" hides any such name, e.g.
// "Dept_Rights".
bool hiddenObject(std::string_view name) {
    const std::string n = lower(name);
    return n == "users" || n == "server_settings" || n.find("rights") != std::string::npos ||
           n.starts_with("sqlite_") || n == "schema_version" || n == "login_failures" || n.find("password") != std::string::npos;
}

bool CredentialGuard::hidden(std::string_view table) const { return hiddenObject(table); }

Guarded::Guarded(store::Database& db) : db_(db) { ok_ = db_.setReadGuard(&guard_); }
Guarded::~Guarded() { db_.setReadGuard(nullptr); }

namespace {
// One value (text or blob) a user's text may make: far above any field, far below the memory
// of the machine.
constexpr size_t kMaxValueBytes = 8u << 20;
// A peer that shut its side may still read a quick answer (scripts do); one that stays gone
// longer than this has left.
constexpr auto kGoneGrace = std::chrono::seconds(1);

// Polls with a zero timeout so the watcher never blocks. A negative descriptor counts as gone;
// otherwise only a hang-up or error event counts, and plain readable data does not.
bool peerGone(int fd) {
    if (fd < 0) return true;
    pollfd pf{fd, POLLRDHUP, 0};
    return ::poll(&pf, 1, 0) > 0 && (pf.revents & (POLLRDHUP | POLLHUP | POLLERR));
}
} // namespace

// The watcher is started last, in the body, so every member it reads is already set. With a limit
// of 30 seconds, the deadline is the start plus 30 seconds.
UserQuery::UserQuery(Ctx& c)
    : c_(c), db_(c.db()), started_(std::chrono::steady_clock::now()),
      deadline_(started_ + std::chrono::seconds(c.session().config().queryTimeoutSec)) {
    db_.setValueLimit(kMaxValueBytes);
    watcher_ = std::thread([this] { watch(); });
}

// done_ is set under the mutex so the watcher's wait cannot miss it. The value limit goes back to
// 0 only after the watcher has been joined.
UserQuery::~UserQuery() {
    {
        std::lock_guard lk(mu_);
        done_ = true;
    }
    wake_.notify_all();
    watcher_.join();
    db_.setValueLimit(0);
}

// Wakes every 100 ms, or at once when done_ is set. The first limit found stays in hit_, checked
// in the order deadline, server stop, then a peer gone for at least kGoneGrace.
void UserQuery::watch() {
    using namespace std::chrono;
    Session& s = c_.session();
    std::unique_lock lk(mu_);
    while (!wake_.wait_for(lk, milliseconds(100), [&] { return done_; })) {
        if (hit_.empty()) {
            const auto now = steady_clock::now();
            if (now >= deadline_)
                hit_ = "查询超过时间限制 (" + std::to_string(s.config().queryTimeoutSec) + " 秒), 已停止";
            else if (s.finished())
                hit_ = "服务器正在停止";
            else if (now - started_ >= kGoneGrace && peerGone(s.conn().fd()))
                hit_ = "客户端已断开";
        }
        // Again each time: a statement that was between two steps when the first came starts
        // afresh and would not see it.
        if (!hit_.empty()) db_.interrupt();
    }
}

// Example with maxResultRows 1000: rows 1 to 1000 return true, and the 1001st sets hit_ and
// returns false. Once anything is in hit_, every later call returns false without counting. The
// byte message shows its limit in whole MB, rounded down by the shift.
bool UserQuery::take(size_t bytes) {
    const ServerConfig& cfg = c_.session().config();
    std::lock_guard lk(mu_);
    if (!hit_.empty()) return false;
    ++rows_;
    bytes_ += static_cast<int64_t>(bytes);
    if (rows_ > cfg.maxResultRows)
        hit_ = "查询结果超过 " + std::to_string(cfg.maxResultRows) + " 行的上限, 请加条件缩小范围";
    else if (bytes_ > cfg.maxResultBytes)
        hit_ = "查询结果超过 " + std::to_string(cfg.maxResultBytes >> 20) + " MB 的上限, 请加条件缩小范围";
    return hit_.empty();
}

bool UserQuery::stopped() const {
    std::lock_guard lk(mu_);
    return !hit_.empty();
}

// hit_ comes first because an interrupted statement also fails with a database error whose own
// text would hide the reason. A "too big" error means a value passed kMaxValueBytes, shown as 8
// MB.
std::string UserQuery::refusal(const store::DbError& e, const std::string& otherwise) const {
    std::lock_guard lk(mu_);
    if (!hit_.empty()) return hit_;
    if (std::string_view(e.what()).find("too big") != std::string_view::npos)
        return "查询中的单个值超过 " + std::to_string(kMaxValueBytes >> 20) + " MB 的上限";
    return otherwise;
}

// ASCII letters, digits and '_' only, 1 to 64 of them, not starting with a digit.
bool plainIdentifier(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    if (std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

std::string quoteIdentifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

// Names that fail plainIdentifier and hidden names both come back empty, the same as a missing
// object.
std::string objectType(store::Database& db, const std::string& name) {
    if (!plainIdentifier(name) || hiddenObject(name)) return {};
    auto kind = db.scalarText("SELECT type FROM sqlite_master WHERE name=? AND type IN ('table','view')", name);
    if (kind) return *kind == "view" ? "视图" : "用户表";
    auto rt = db.scalarText("SELECT Rt_Kind FROM report_routines WHERE Rt_Name=?", name);
    if (rt) return *rt == "procedure" ? "存储过程" : "表函数";
    return {};
}

// Example: x = @a AND y = 'it''s @b' becomes x = ? AND y = 'it''s @b' with params ["@a"]. The
// doubled quote is stepped over, so the text stays quoted.
Expanded expandParameters(std::string_view t) {
    Expanded e;
    for (size_t i = 0; i < t.size();) {
        const char c = t[i];
        if (c == '\'' || c == '"') {
            // Quoted text and identifiers are copied whole; a doubled quote stays inside.
            size_t j = i + 1;
            while (j < t.size()) {
                if (t[j] == c) {
                    if (j + 1 < t.size() && t[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            j = std::min(j + 1, t.size());
            e.sql.append(t.substr(i, j - i));
            i = j;
        } else if (c == '-' && i + 1 < t.size() && t[i + 1] == '-') {
            const size_t j = std::min(t.find('\n', i), t.size());
            e.sql.append(t.substr(i, j - i));
            i = j;
        } else if (c == '@' && i + 1 < t.size() && identChar(t[i + 1])) {
            size_t j = i + 1;
            while (j < t.size() && identChar(t[j])) ++j;
            e.params.emplace_back(t.substr(i, j - i));
            e.sql += '?';
            i = j;
        } else {
            e.sql += c;
            ++i;
        }
    }
    return e;
}

// "@a + @b - @a" gives ["@a", "@b"].
std::vector<std::string> parameterNames(std::string_view text) {
    std::vector<std::string> out;
    for (const std::string& p : expandParameters(text).params)
        if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
    return out;
}

std::vector<FieldInfo> discoverFields(store::Database& db, const std::string& name, const std::string& type) {
    std::vector<FieldInfo> out;
    if (type == "用户表" || type == "视图") {
        auto st = db.prepare("SELECT name, type FROM pragma_table_info(?)");
        st->args(name);
        while (st->step()) {
            FieldInfo f{st->text(0), fieldType(st->text(0), st->text(1)), {}};
            out.push_back(f);
        }
    } else {
        auto sql = db.scalarText("SELECT Rt_Sql FROM report_routines WHERE Rt_Name=?", name);
        if (!sql) throw store::DbError("no such routine");
        const Expanded e = expandParameters(*sql);
        std::vector<std::string> names;
        {
            Guarded g(db);
            if (!g.ok()) throw store::DbError("texts cannot be guarded on this database");
            // LIMIT 0 lets the statement be prepared for its column names without producing rows;
            // the guard is dropped at the end of the block.
            auto st = db.prepare("SELECT * FROM (" + e.sql + ") AS src LIMIT 0");
            for (int i = 0; i < st->columns(); ++i) names.push_back(st->columnName(i));
        }
        // A routine's columns take the declared type of a table column of the same name.
        std::map<std::string, std::string> decl;
        auto tables = db.prepare("SELECT m.name, p.name, p.type FROM sqlite_master m, pragma_table_info(m.name) p "
                                 "WHERE m.type='table'");
        while (tables->step()) decl.emplace(lower(tables->text(1)), tables->text(2));
        for (const std::string& n : names) out.push_back({n, fieldType(n, decl[lower(n)]), {}});
    }
    for (FieldInfo& f : out) f.description = caption(db, f.name);
    return out;
}

namespace {

// ASCII-only tests that do not depend on the C locale, unlike std::isspace and std::isalpha.
bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool digit(char c) { return c >= '0' && c <= '9'; }
bool wordStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool wordChar(char c) { return wordStart(c) || digit(c); }

size_t skipSpaces(std::string_view t, size_t i) {
    while (i < t.size() && space(t[i])) ++i;
    return i;
}

// An ASCII word at i (letters, digits, '_', not starting with a digit); empty when none.
std::string_view wordAt(std::string_view t, size_t i) {
    if (i >= t.size() || !wordStart(t[i])) return {};
    size_t j = i + 1;
    while (j < t.size() && wordChar(t[j])) ++j;
    return t.substr(i, j - i);
}

// b must already be lower case; an empty word never matches.
bool sameWord(std::string_view a, std::string_view b) { return !a.empty() && lower(a) == b; }

// "@name = literal" at i; on success `end` is past the literal.
bool argumentAt(std::string_view t, size_t i, std::string& name, store::Value& value, size_t& end) {
    // The name must follow '@' with no blank in between; blanks are allowed around '='.
    const std::string_view w = wordAt(t, i + 1);
    if (w.empty()) return false;
    size_t j = skipSpaces(t, i + 1 + w.size());
    if (j >= t.size() || t[j] != '=') return false;
    j = skipSpaces(t, j + 1);
    if (j >= t.size()) return false;
    if (t[j] == '\'') {
        std::string text;
        if (!query::readQuoted(t, j, text)) return false;
        value = text;
    } else {
        // A number is an optional '-', then digits, then a fraction only when a digit follows the
        // '.'. So "-12.5" becomes the real -12.5, while "3." gives the integer 3 and leaves the
        // '.' after end.
        const size_t start = j;
        if (t[j] == '-') ++j;
        const size_t digits = j;
        while (j < t.size() && digit(t[j])) ++j;
        if (j == digits) return false;
        bool real = false;
        if (j + 1 < t.size() && t[j] == '.' && digit(t[j + 1])) {
            real = true;
            for (++j; j < t.size() && digit(t[j]);) ++j;
        }
        const std::string n(t.substr(start, j - start));
        // std::stoll and std::stod throw out_of_range for, say, a 25-digit number, which then
        // stays text.
        try {
            value = real ? store::Value(std::stod(n)) : store::Value(int64_t(std::stoll(n)));
        } catch (const std::out_of_range&) {
            // Beyond what the database holds: kept as text, which the routine then compares.
            value = n;
        }
    }
    name = "@" + std::string(w);
    end = j;
    return true;
}

} // namespace

// Example: Name = 'a@b' AND @d = 5 becomes Name = 'a@b' AND 1 = 1 with {"@d": 5}. A later term for
// the same name replaces the earlier value.
std::map<std::string, store::Value, query::CaseLess> takeArguments(std::string& cond) {
    std::map<std::string, store::Value, query::CaseLess> out;
    const std::string_view t = cond;
    std::string rest;
    rest.reserve(t.size());
    for (size_t i = 0; i < t.size();) {
        const char c = t[i];
        // Quoted text goes through unchanged, so an '@' inside a string is never taken as an
        // argument.
        if (c == '\'') {
            size_t j = i;
            std::string ignored;
            query::readQuoted(t, j, ignored);
            rest.append(t.substr(i, j - i));
            i = j;
            continue;
        }
        std::string name;
        store::Value value;
        size_t end = 0;
        if (c == '@' && argumentAt(t, i, name, value, end)) {
            out[name] = std::move(value);
            rest += "1 = 1";
            i = end;
            continue;
        }
        rest += c;
        ++i;
    }
    cond = std::move(rest);
    return out;
}

// Example: "create or replace view v as select 1" gives kind "view", name "v" and body "select 1".
// Words must be split by blanks, the name must be an ASCII word, and a missing or empty body
// fails.
bool parseDefinition(std::string_view t, Definition& out) {
    size_t i = skipSpaces(t, 0);
    std::string_view w = wordAt(t, i);
    if (!sameWord(w, "create") && !sameWord(w, "alter")) return false;
    // Moves past the current word and reads the next. With needSpace it gives an empty word when
    // no blank follows, so "view v(x) as ..." is refused at "as".
    auto nextWord = [&](bool needSpace) {
        const size_t at = i + w.size();
        i = skipSpaces(t, at);
        if (needSpace && i == at) return std::string_view{};
        return w = wordAt(t, i);
    };
    nextWord(true);
    if (sameWord(w, "or")) {
        if (!sameWord(nextWord(true), "replace")) return false;
        nextWord(true);
    }
    const std::string kind = lower(w);
    if (kind != "procedure" && kind != "proc" && kind != "function" && kind != "view") return false;
    const std::string_view name = nextWord(true);
    if (name.empty()) return false;
    if (!sameWord(nextWord(true), "as")) return false;
    // The body must start after at least one blank and must not be empty.
    const size_t afterAs = i + w.size();
    const size_t body = skipSpaces(t, afterAs);
    if (body == afterAs || body >= t.size()) return false;
    out = {kind, std::string(name), std::string(t.substr(body))};
    return true;
}

// Example: "select 1 ;\n" gives "select 1", "select ';'" passes, and "select 1; select 2" fails. A
// ';' inside a -- comment does not count. The text is taken by value, so the trimming leaves the
// caller's copy alone.
bool singleStatement(std::string text, std::string& out) {
    while (!text.empty() && (std::isspace(static_cast<unsigned char>(text.back())) || text.back() == ';'))
        text.pop_back();
    char quote = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ';') {
            return false;
        } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
            while (i < text.size() && text[i] != '\n') ++i;
        }
    }
    out = text;
    return true;
}

// Only prepares the text with the guard held. A syntax error and a read of a hidden table get the
// same answer.
bool checkSelect(store::Database& db, const std::string& select, std::string& why) {
    Guarded g(db);
    if (!g.ok()) {
        why = "该数据库不支持执行脚本";
        return false;
    }
    try {
        const Expanded e = expandParameters(select);
        auto st = db.prepare(e.sql);
        if (st->columns() == 0) {
            why = "只允许查询语句";
            return false;
        }
    } catch (const store::DbError&) {
        why = "语句有误或访问了不允许的数据";
        return false;
    }
    return true;
}

} // namespace virud::reports
