// Reading the change history: one record's entries for whoever may read the record, the whole
// list for super administrators. The history itself is written by the store's triggers and by
// audits and computations; nothing here or anywhere else changes or deletes an entry.
#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "server/handlers/admin/department_scope.h"
#include "server/handlers/views/viewdefs.h"
#include "server/session.h"

namespace virud {
namespace {

// Cap on the rows of one list: a filter that matches more shows the newest ones.
constexpr int kListLimit = 20000;

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void appendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

struct FieldChange {
    std::string name, before, after;
};

// The stored fields: {"name": [old, new], ...} with scalar values, as both backends write them.
// Values come back as display text ("" for null). Anything else stops the reading where it is.
std::vector<FieldChange> parseFields(const std::string& s) {
    std::vector<FieldChange> out;
    size_t i = 0;
    auto space = [&] {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    };
    auto expect = [&](char c) {
        space();
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    };
    auto string = [&](std::string& v) {
        if (!expect('"')) return false;
        while (i < s.size() && s[i] != '"') {
            if (s[i] != '\\') {
                v += s[i++];
                continue;
            }
            if (++i >= s.size()) return false;
            const char e = s[i++];
            switch (e) {
            case 'n': v += '\n'; break;
            case 't': v += '\t'; break;
            case 'r': v += '\r'; break;
            case 'b': v += '\b'; break;
            case 'f': v += '\f'; break;
            case 'u': {
                if (i + 4 > s.size()) return false;
                unsigned cp = static_cast<unsigned>(std::stoul(s.substr(i, 4), nullptr, 16));
                i += 4;
                // A surrogate pair is one character beyond the basic plane.
                if (cp >= 0xD800 && cp < 0xDC00 && i + 6 <= s.size() && s[i] == '\\' && s[i + 1] == 'u') {
                    unsigned lo = static_cast<unsigned>(std::stoul(s.substr(i + 2, 4), nullptr, 16));
                    i += 6;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                    v += static_cast<char>(0xF0 | (cp >> 18));
                    v += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
                    v += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                    v += static_cast<char>(0x80 | (cp & 0x3F));
                } else {
                    appendUtf8(v, cp);
                }
                break;
            }
            default: v += e;
            }
        }
        return expect('"');
    };
    auto value = [&](std::string& v) {
        space();
        if (i < s.size() && s[i] == '"') return string(v);
        const size_t from = i;
        while (i < s.size() && s[i] != ',' && s[i] != ']' && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        v = s.substr(from, i - from);
        if (v == "null") v.clear();
        // 5000.0 on one backend is 5000 on the other, 5500.50 is 5500.5: numbers show the same.
        if (v.find('.') != std::string::npos && v.find_first_of("eE") == std::string::npos) {
            while (v.back() == '0') v.pop_back();
            if (v.back() == '.') v.pop_back();
        }
        return i > from;
    };
    try {
        if (!expect('{')) return out;
        if (expect('}')) return out;
        do {
            FieldChange f;
            if (!string(f.name) || !expect(':') || !expect('[') || !value(f.before) || !expect(',') ||
                !value(f.after) || !expect(']'))
                break;
            out.push_back(std::move(f));
        } while (expect(','));
    } catch (const std::exception&) {
        // A broken escape ends the reading; what was read stays.
    }
    return out;
}

std::string kindText(const std::string& kind) {
    static const std::map<std::string, std::string> texts = {
        {"add", "添加"},   {"change", "修改"},        {"delete", "删除"},
        {"audit", "审核"}, {"undo audit", "撤消审核"}, {"computed", "计算"},
    };
    auto it = texts.find(kind);
    return it == texts.end() ? kind : it->second;
}

// Captions of fields by lower-case column name: the record views' own, which the users know;
// for what no view shows, the field dictionary's, for the table or for every table. A column
// that has none goes by a plain word rather than its internal name.
class Captions {
public:
    void addView(store::Database& db, int type) {
        for (const auto& f : loadFields(db, type)) {
            if (f.caption.empty()) continue;
            add(f.field, f.caption);
            // "e.EmpName" names the column EmpName of its table.
            const auto dot = f.expr.rfind('.');
            const std::string col = dot == std::string::npos ? f.expr : f.expr.substr(dot + 1);
            if (!col.empty() && col.find_first_of(" ()'+-*/|,") == std::string::npos) add(col, f.caption);
        }
    }
    // Every view on the table, then the dictionary.
    void addTable(store::Database& db, const std::string& table) {
        if (!tables_.insert(table).second) return;
        std::vector<int> types;
        {
            auto st = db.prepare("SELECT ViewType FROM view_types WHERE lower(TableName)=? ORDER BY ViewType");
            st->args(lower(table));
            while (st->step()) types.push_back(st->i32(0));
        }
        for (int t : types) addView(db, t);
        auto st = db.prepare("SELECT Fc_Table, Fc_Column, Fc_Caption FROM field_captions WHERE Fc_Table IN ('', ?)");
        st->args(lower(table));
        while (st->step()) (st->text(0).empty() ? general_ : dictionary_).emplace(lower(st->text(1)), st->text(2));
    }
    std::string of(const std::string& name) const {
        const std::string key = lower(name);
        for (const auto* m : {&byName_, &dictionary_, &general_})
            if (auto it = m->find(key); it != m->end()) return it->second;
        return "其他字段";
    }

private:
    void add(const std::string& name, const std::string& caption) { byName_.emplace(lower(name), caption); }
    std::map<std::string, std::string> byName_, dictionary_, general_;
    std::set<std::string> tables_;
};

// What a table holds, in the users' words: the name of a record view on it, or of its area.
std::string tableCaption(store::Database& db, const std::string& table) {
    if (auto name = db.scalarText("SELECT Name FROM view_types WHERE lower(TableName)=? ORDER BY ViewType LIMIT 1",
                                  lower(table)))
        return *name;
    static const std::map<std::string, std::string> known = {
        {"users", "用户"},
        {"user_rights", "用户权限"},
        {"user_departments", "用户部门权限"},
        {"user_report_rights", "用户报表权限"},
        {"user_home_modules", "用户首页模块"},
        {"departments", "组织架构"},
        {"dict_index", "字典"},
        {"dict_items", "字典项目"},
        {"dict_aliases", "字典别名"},
        {"shifts", "班次"},
        {"shift_segments", "班次时段"},
        {"shift_groups", "班组"},
        {"shift_group_members", "班组成员"},
        {"calendar_days", "工作日历"},
        {"calendar_weeks", "工作日历周设置"},
        {"date_types", "日期类型"},
        {"rest_rules", "休息规则"},
        {"reports", "报表模板"},
        {"report_cells", "报表单元格"},
        {"report_nodes", "报表目录"},
        {"report_sources", "报表数据源"},
        {"hr_parameters", "人事参数"},
        {"ext_parameters", "扩展参数"},
        {"dorm_buildings", "宿舍楼"},
        {"dorm_floors", "宿舍楼层"},
        {"dorm_rooms", "宿舍房间"},
        {"dorm_meters", "宿舍抄表"},
        {"employee_photos", "员工照片"},
        {"view_fields", "视图字段"},
        {"calc_formulas", "计算公式"},
        {"calc_fields", "计算字段"},
        {"absence_shifts", "单据班次"},
        {"evection_members", "出差人员"},
        {"placements", "任职记录"},
        {"reserved_jobnums", "保留工号"},
        {"salary_reserved", "保留工资项目"},
        {"app_functions", "系统功能"},
        {"function_groups", "功能组"},
        {"modules", "模块"},
        {"home_modules", "首页模块"},
        {"hr_audit_views", "审核级别设置"},
        {"export_templates", "导出模板"},
        {"import_fields", "导入字段"},
        {"ext_sources", "扩展源"},
        {"ext_fields", "扩展字段"},
        {"filter_attributes", "筛选属性"},
        {"view_types", "视图"},
        {"view_codes", "视图代码"},
        {"field_captions", "字段字典"},
        {"report_orders", "报表排序"},
        {"report_params", "报表参数"},
        {"report_routines", "报表过程"},
        {"report_routine_params", "报表过程参数"},
        {"report_source_fields", "报表数据源字段"},
        {"report_used_sources", "报表所用数据源"},
    };
    auto it = known.find(lower(table));
    // A table nobody has named yet still does not show by its internal name.
    return it == known.end() ? std::string("其他数据") : it->second;
}

// 0x3A/0x01: the history of one record of a record view, newest first. selector: view type;
// status: the record's id. One row per changed field: time, user, address, kind, field, old, new.
void recordHistory(Ctx& c) {
    auto v = requireView(c, c.req.selector);
    if (!v || !needRight(c, v->type, 4)) return;
    const int64_t id = c.req.status;
    auto& db = c.db();
    const bool exists = db.scalarInt("SELECT 1 FROM " + v->table + " WHERE " + v->keyColumn + "=?", id).has_value();
    // A record that is gone has no department left to fence it by: its history is for those who
    // see every department.
    const bool allowed = exists ? recordInScope(c, *v, id) : departmentScope(c).all;
    if (!allowed) return void(c.error("记录 " + std::to_string(id) + " 不存在"));
    Captions captions;
    captions.addView(db, v->type);
    captions.addTable(db, v->table);
    auto st = db.prepare("SELECT Chg_Id, Chg_Time, Chg_UserName, Chg_Address, Chg_Kind, Chg_Fields FROM change_history "
                         "WHERE Chg_Table=? AND Chg_RecordId=? ORDER BY Chg_Id DESC LIMIT ?");
    st->args(v->table, std::to_string(id), kListLimit);
    ChainWriter w(c);
    while (st->step()) {
        const int32_t entry = st->i32(0);
        std::vector<std::string> head = {st->text(1), st->text(2).empty() ? "系统" : st->text(2), st->text(3),
                                         kindText(st->text(4))};
        auto fields = parseFields(st->text(5));
        if (fields.empty()) fields.push_back({});
        for (const auto& f : fields) {
            auto row = head;
            row.push_back(f.name.empty() ? "" : captions.of(f.name));
            row.push_back(f.before);
            row.push_back(f.after);
            if (!w.add(entry, row)) return;
        }
    }
    w.finish();
}

// 0x3A/0x02: every entry, newest first, for super administrators. text1: user name (empty: all),
// text2: table (empty: all); payload: "from\nto" times (either may be empty). One row per entry:
// time, user, address, what, record, kind, changes.
void listHistory(Ctx& c) {
    if (c.level() < 2) return void(c.error("需要超级管理员权限"));
    const std::string user = c.req.text1Str(), table = c.req.text2Str();
    std::string from, to;
    if (auto nl = c.text.find('\n'); nl != std::string::npos) {
        from = c.text.substr(0, nl);
        to = c.text.substr(nl + 1);
    } else {
        from = c.text;
    }
    // A day alone reaches to its end.
    if (to.size() == 10) to += " 23:59:59";
    std::string sql = "SELECT Chg_Id, Chg_Time, Chg_UserName, Chg_Address, Chg_Table, Chg_RecordId, Chg_Kind, Chg_Fields "
                      "FROM change_history WHERE 1=1";
    std::vector<std::string> params;
    if (!user.empty()) sql += " AND Chg_UserName=?", params.push_back(user);
    if (!table.empty()) sql += " AND Chg_Table=?", params.push_back(table);
    if (!from.empty()) sql += " AND Chg_Time>=?", params.push_back(from);
    if (!to.empty()) sql += " AND Chg_Time<=?", params.push_back(to);
    sql += " ORDER BY Chg_Id DESC LIMIT " + std::to_string(kListLimit);
    auto& db = c.db();
    auto st = db.prepare(sql);
    for (size_t i = 0; i < params.size(); ++i) st->bind(static_cast<int>(i + 1), params[i]);
    std::map<std::string, std::string> tableNames;
    std::map<std::string, Captions> captions;
    std::vector<std::pair<int32_t, std::vector<std::string>>> rows;
    while (st->step()) {
        const std::string t = st->text(4);
        rows.push_back({st->i32(0),
                        {st->text(1), st->text(2).empty() ? "系统" : st->text(2), st->text(3), t, st->text(5),
                         kindText(st->text(6)), st->text(7)}});
    }
    // Captions are looked up once the rows are read, so the read does not interleave with them.
    ChainWriter w(c);
    for (auto& [id, row] : rows) {
        const std::string t = row[3];
        if (!tableNames.count(t)) {
            tableNames[t] = tableCaption(db, t);
            captions[t].addTable(db, t);
        }
        std::string changes;
        for (const auto& f : parseFields(row[6])) {
            if (!changes.empty()) changes += "; ";
            changes += captions[t].of(f.name) + ": " + (f.before.empty() ? "(空)" : f.before) + " → " +
                       (f.after.empty() ? "(空)" : f.after);
        }
        row[3] = tableNames[t];
        row[6] = changes;
        if (!w.add(id, row)) return;
    }
    w.finish();
}

// 0x3A/0x03: the tables the history holds entries of, for the list's filter: name, caption.
void historyTables(Ctx& c) {
    if (c.level() < 2) return void(c.error("需要超级管理员权限"));
    auto& db = c.db();
    std::vector<std::string> tables;
    auto st = db.prepare("SELECT DISTINCT Chg_Table FROM change_history ORDER BY Chg_Table");
    while (st->step()) tables.push_back(st->text(0));
    ChainWriter w(c);
    for (const auto& t : tables)
        if (!w.add({t, tableCaption(db, t)})) return;
    w.finish();
}

void registerHistory(Dispatch& d) {
    d.on(0x3A, 0x01, recordHistory);
    d.on(0x3A, 0x02, listHistory);
    d.on(0x3A, 0x03, historyTables);
}

Registrar reg(registerHistory);

} // namespace
} // namespace virud
