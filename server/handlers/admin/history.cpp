// Reading the change history: one record's entries for whoever may read the record, the whole
// list for super administrators. The history itself is written by the store's triggers and by
// audits and computations; nothing here or anywhere else changes or deletes an entry.
#include <algorithm>
#include <cctype>
#include <charconv>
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

// Fields that hold the id of another record show what users know it by: an employee's job number
// and name, a department's or shift's name. They are read when the history is shown, so a
// renamed department shows its name of today; a record that is gone shows the name its deletion
// entry kept, marked as deleted.
class ReferenceTexts {
public:
    explicit ReferenceTexts(store::Database& db) : db_(db) {}

    // value as stored in a field column of an entry of table; itself when the column holds no id.
    std::string of(const std::string& table, const std::string& column, const std::string& value) {
        if (value.empty()) return value;
        const Target* t = targetOf(lower(table), lower(column), value);
        if (!t) return value;
        int64_t id = 0;
        const auto r = std::from_chars(value.data(), value.data() + value.size(), id);
        if (r.ec != std::errc() || r.ptr != value.data() + value.size()) return value;
        auto [it, fresh] = known_.try_emplace({t->table, id});
        if (fresh) it->second = lookUp(*t, id);
        return it->second;
    }

private:
    struct Target {
        const char* table;
        const char* key;
        const char* text;                // over the row as r
        std::vector<const char*> names;  // the columns a deletion entry keeps that make up the text
    };
    static constexpr int64_t kLastShiftId = 1000; // ids above name shift groups

    static const Target* target(std::string_view table) {
        static const std::vector<Target> targets = {
            {"employees", "EmpId", "r.Jobnum || ' ' || r.EmpName", {"Jobnum", "EmpName"}},
            {"departments", "Dep_Id", "r.Dep_Name", {"Dep_Name"}},
            {"shifts", "Ban_Id", "r.Ban_Name", {"Ban_Name"}},
            {"shift_groups", "Bg_Id", "r.Bg_Name", {"Bg_Name"}},
            {"dorm_buildings", "Dob_Id", "r.Dob_Name", {"Dob_Name"}},
            {"dorm_rooms", "Roo_Id",
             "COALESCE((SELECT b.Dob_Name FROM dorm_buildings b WHERE b.Dob_Id=r.Dob_Id) || ' ', '') || r.Roo_No",
             {"Roo_No"}},
            {"users", "id", "r.name", {"name"}},
            {"dict_index", "Dic_Id", "r.Dic_Name", {"Dic_Name"}},
            {"date_types", "Dt_Id", "r.Dt_Name", {"Dt_Name"}},
            {"reports", "Rep_Id", "r.Rep_Name", {"Rep_Name"}},
            {"report_nodes", "Node_Id", "r.Name", {"Name"}},
            {"report_sources", "Ds_Id", "r.Ds_Name", {"Ds_Name"}},
            {"report_routines", "Rt_Id", "r.Rt_Name", {"Rt_Name"}},
            {"modules", "Mod_Id", "r.Mod_Name", {"Mod_Name"}},
            {"home_modules", "Mod_Id", "r.Mod_Title", {"Mod_Title"}},
            {"ext_sources", "Src_Id", "r.Src_Name", {"Src_Name"}},
        };
        for (const auto& t : targets)
            if (table == t.table) return &t;
        return nullptr;
    }

    // The record a column of a table points at; nullptr for a column that holds no id, and for a
    // record's own key, which is the record the entry is about.
    static const Target* targetOf(const std::string& table, const std::string& column, const std::string& value) {
        struct Rule {
            const char* table; // "" for every table
            const char* column;
            const char* target; // "palette": a shift, or above the last shift id a shift group
        };
        static const Rule rules[] = {
            {"", "empid", "employees"},
            {"users", "emp_id", "employees"},
            {"", "dep_id", "departments"},
            {"departments", "dep_parentid", "departments"},
            {"departments", "dep_topid", "departments"},
            {"release_positions", "rel_depid", "departments"},
            {"", "ban_id", "shifts"},
            {"absence_shifts", "shiftid", "shifts"},
            {"", "bg_id", "shift_groups"},
            {"employees", "defaultscheduleid", "palette"},
            {"", "roo_id", "dorm_rooms"},
            {"", "dob_id", "dorm_buildings"},
            {"", "user_id", "users"},
            {"reports", "rep_owner", "users"},
            {"", "dic_id", "dict_index"},
            {"import_fields", "dictid", "dict_index"},
            {"", "dt_id", "date_types"},
            {"", "rep_id", "reports"},
            {"", "node_id", "report_nodes"},
            {"report_nodes", "parentid", "report_nodes"},
            {"", "ds_id", "report_sources"},
            {"", "rt_id", "report_routines"},
            {"reports", "mod_id", "modules"},
            {"modules", "mod_id", "modules"},
            {"user_home_modules", "mod_id", "home_modules"},
            {"home_modules", "mod_id", "home_modules"},
            {"", "src_id", "ext_sources"},
        };
        std::string_view name;
        for (const auto& r : rules)
            if (column == r.column && (!*r.table || table == r.table)) {
                name = r.target;
                break;
            }
        // A schedule's days hold what was planned for each: a shift or a shift group.
        if (name.empty() && table == "schedules" && column.size() > 5 && column.compare(0, 5, "pai_d") == 0 &&
            column.find_first_not_of("0123456789", 5) == std::string::npos)
            name = "palette";
        if (name.empty()) return nullptr;
        if (name == "palette") {
            int64_t id = 0;
            std::from_chars(value.data(), value.data() + value.size(), id);
            name = id > kLastShiftId ? "shift_groups" : "shifts";
        }
        const Target* t = target(name);
        if (t && table == t->table && column == lower(t->key)) return nullptr;
        return t;
    }

    std::string lookUp(const Target& t, int64_t id) {
        if (auto text = db_.scalarText(std::string("SELECT ") + t.text + " FROM " + t.table + " r WHERE r." + t.key + "=?", id))
            return *text;
        // 0 is nobody's id: the field was left empty (a top department's parent, no default shift).
        if (id == 0) return "(无)";
        std::string kept;
        if (auto fields = db_.scalarText("SELECT Chg_Fields FROM change_history WHERE Chg_Table=? AND Chg_RecordId=? "
                                         "AND Chg_Kind='delete' ORDER BY Chg_Id DESC LIMIT 1",
                                         std::string(t.table), std::to_string(id))) {
            const auto parsed = parseFields(*fields);
            for (const char* n : t.names)
                for (const auto& f : parsed)
                    if (lower(f.name) == lower(n) && !f.before.empty()) {
                        kept += (kept.empty() ? "" : " ") + f.before;
                        break;
                    }
        }
        return (kept.empty() ? std::to_string(id) : kept) + " (已删除)";
    }

    store::Database& db_;
    std::map<std::pair<std::string, int64_t>, std::string> known_;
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
    // The entries are read whole before the names of what their fields point at are looked up,
    // so that no other statement runs while this one is open.
    struct Read {
        int32_t entry;
        std::vector<std::string> head;
        std::string fields;
    };
    std::vector<Read> entries;
    {
        auto st = db.prepare("SELECT Chg_Id, Chg_Time, Chg_UserName, Chg_Address, Chg_Kind, Chg_Fields FROM change_history "
                             "WHERE Chg_Table=? AND Chg_RecordId=? ORDER BY Chg_Id DESC LIMIT ?");
        st->args(v->table, std::to_string(id), kListLimit);
        while (st->step())
            entries.push_back({st->i32(0),
                               {st->text(1), st->text(2).empty() ? "系统" : st->text(2), st->text(3), kindText(st->text(4))},
                               st->text(5)});
    }
    ReferenceTexts refs(db);
    ChainWriter w(c);
    for (const auto& e : entries) {
        auto fields = parseFields(e.fields);
        if (fields.empty()) fields.push_back({});
        for (const auto& f : fields) {
            auto row = e.head;
            row.push_back(f.name.empty() ? "" : captions.of(f.name));
            row.push_back(refs.of(v->table, f.name, f.before));
            row.push_back(refs.of(v->table, f.name, f.after));
            if (!w.add(e.entry, row)) return;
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
    ReferenceTexts refs(db);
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
            const std::string before = refs.of(t, f.name, f.before), after = refs.of(t, f.name, f.after);
            changes += captions[t].of(f.name) + ": " + (before.empty() ? "(空)" : before) + " → " +
                       (after.empty() ? "(空)" : after);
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
