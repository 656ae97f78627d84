/*
 * Decides which database objects user-written report texts may reach, and describes the objects a
 * data source can stand for. objectType classifies a name as a table, view or routine.
 * discoverFields then lists that object's columns with a rough type and a caption, preparing
 * routine texts only while a Guarded holds CredentialGuard on the database. expandParameters turns
 * @names into positional '?' placeholders with a matching name list, and parameterNames and
 * checkSelect build on it. checkSelect only prepares a text and never steps it, so nothing runs.
 */
#include "server/handlers/report_source.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace virud::reports {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char keeps bytes of 0x80 and above from reaching tolower as negative
    // values.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Bytes with the high bit set count as name characters, so a multi-byte name after '@' stays one
// parameter.
bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || (c & 0x80); }

// The date test comes before the number test. A declared "DATETIME" gives 日期, "INTEGER" or
// "NUMERIC" gives 数字, and an empty declaration falls back to the name, so "hire_date" gives 日期 and
// "remark" gives 字符.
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
    // When several views caption the field, the one with the lowest ViewType wins; with none, the
    // field's own name becomes the description.
    return db.scalarText("SELECT Caption FROM view_fields WHERE Field=? OR Alias=? ORDER BY ViewType LIMIT 1", field,
                         field)
        .value_or(field);
}

} // namespace

// Matched case-insensitively, some names exactly and others by part, so "User_Rights" and
// "old_password_log" are both hidden.
bool hiddenObject(std::string_view name) {
    const std::string n = lower(name);
    return n == "users" || n == "server_settings" || n.find("rights") != std::string::npos ||
           n.starts_with("sqlite_") || n == "schema_version" || n == "login_failures" || n.find("password") != std::string::npos;
}

bool CredentialGuard::hidden(std::string_view table) const { return hiddenObject(table); }

// ok_ is false when the database refuses the guard; the destructor clears the guard either way.
Guarded::Guarded(store::Database& db) : db_(db) { ok_ = db_.setReadGuard(&guard_); }
Guarded::~Guarded() { db_.setReadGuard(nullptr); }

bool plainIdentifier(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    if (std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

// Each inner quote is doubled, so a"b becomes "a""b".
std::string quoteIdentifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

std::string objectType(store::Database& db, const std::string& name) {
    // Names that are not plain or are hidden come back empty before any query runs. A table or
    // view is looked for before a routine of the same name.
    if (!plainIdentifier(name) || hiddenObject(name)) return {};
    auto kind = db.scalarText("SELECT type FROM sqlite_master WHERE name=? AND type IN ('table','view')", name);
    if (kind) return *kind == "view" ? "视图" : "用户表";
    auto rt = db.scalarText("SELECT Rt_Kind FROM report_routines WHERE Rt_Name=?", name);
    if (rt) return *rt == "procedure" ? "存储过程" : "表函数";
    return {};
}

// Example: a = @x AND b = '@y' -- @z becomes a = ? AND b = '@y' -- @z with params ["@x"]. An
// unclosed quote copies the rest of the text as it is.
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
            // The npos from find is clamped, so a comment on the last line runs to the end of the
            // text, and any '@' in it never becomes a parameter.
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
            auto st = db.prepare("SELECT * FROM (" + e.sql + ") AS src LIMIT 0");
            for (int i = 0; i < st->columns(); ++i) names.push_back(st->columnName(i));
        }
        // A routine's columns take the declared type of a table column of the same name.
        std::map<std::string, std::string> decl;
        // emplace keeps the first type seen for a column name across all tables. A routine column
        // with no match looks up an empty declaration and is typed by its name alone.
        auto tables = db.prepare("SELECT m.name, p.name, p.type FROM sqlite_master m, pragma_table_info(m.name) p "
                                 "WHERE m.type='table'");
        while (tables->step()) decl.emplace(lower(tables->text(1)), tables->text(2));
        for (const std::string& n : names) out.push_back({n, fieldType(n, decl[lower(n)]), {}});
    }
    for (FieldInfo& f : out) f.description = caption(db, f.name);
    return out;
}

bool checkSelect(store::Database& db, const std::string& select, std::string& why) {
    Guarded g(db);
    if (!g.ok()) {
        why = "该数据库不支持执行脚本";
        return false;
    }
    try {
        const Expanded e = expandParameters(select);
        auto st = db.prepare(e.sql);
        // A text that prepares to no result columns is not a reading statement, so it is refused
        // here even though it compiled.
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
