/*
 * Reads view definitions and their fields from view_types and view_fields, and holds helpers the
 * view handlers share: condition whitelists, list formatting of values, caption cleaning, rights
 * refusals and the department check on one record. loadView and loadFields read through kept,
 * which returns the copy remembered under the view type until the change stamp of the source table
 * moves. Values are formatted per field, with computed columns handing off to their calc function.
 */
#include "server/handlers/views/viewdefs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

#include "server/session.h"

namespace virud {

namespace {

std::optional<ViewDef> readView(store::Database& db, int type) {
    auto st = db.prepare("SELECT Name, TableName, KeyColumn, KeyField, KeyExpr, FromSql, BaseFrom, BaseAlias, "
                         "HasEmployee, AuditSteps, PageSize FROM view_types WHERE ViewType=?");
    st->args(type);
    // An unknown type gives nullopt, which requireView turns into the error reply.
    if (!st->step()) return std::nullopt;
    ViewDef v;
    v.type = type;
    v.name = st->text(0);
    v.table = st->text(1);
    v.keyColumn = st->text(2);
    v.keyField = st->text(3);
    v.keyExpr = st->text(4);
    v.from = st->text(5);
    v.baseFrom = st->text(6);
    v.baseAlias = st->text(7);
    v.hasEmployee = st->i32(8) != 0;
    v.auditSteps = st->i32(9);
    v.pageSize = st->i32(10);
    return v;
}

std::vector<ViewField> readFields(store::Database& db, int type) {
    // COALESCE makes condExpr equal expr when CondExpr is NULL, so whitelistFor treats only fields
    // with their own compare expression as coded numbers; Vf_Id breaks ties between equal Ord
    // values.
    auto st = db.prepare("SELECT Vf_Id, Field, Alias, Caption, Expr, COALESCE(CondExpr, Expr), DataType, Show, Align, "
                         "Ord, Descending, Width, Decimals, Rounding, ExtFieldId, CalcId FROM view_fields WHERE ViewType=? "
                         "ORDER BY Ord, Vf_Id");
    st->args(type);
    std::vector<ViewField> out;
    while (st->step()) {
        ViewField f;
        f.id = st->i32(0);
        f.field = st->text(1);
        f.alias = st->text(2);
        f.caption = st->text(3);
        f.expr = st->text(4);
        f.condExpr = st->text(5);
        f.dataType = st->text(6);
        f.show = st->i32(7) != 0;
        f.align = st->i32(8);
        f.order = st->i32(9);
        f.descending = st->i32(10) != 0;
        f.width = st->i32(11);
        // NULL decimals or rounding stay unset, and formatValue then shows the stored text
        // unchanged.
        if (!st->isNull(12)) f.decimals = st->i32(12);
        if (!st->isNull(13)) f.rounding = st->i32(13);
        f.extension = !st->isNull(14);
        f.calcId = st->isNull(15) ? 0 : st->i32(15);
        out.push_back(std::move(f));
    }
    return out;
}

// Every request of a view reads its definition and fields; they change when an administrator
// edits the view, so the copy read last serves while their tables are unchanged.
template <class T, class Read>
T kept(store::Database& db, std::string_view tables, const std::string& key, Read read) {
    // Without a stamp nothing is recalled or kept, and every call reads the tables again.
    const auto stamp = db.changeStamp(tables);
    if (stamp)
        if (auto object = db.recalledObject(key, *stamp)) return *std::static_pointer_cast<const T>(object);
    T value = read();
    if (stamp) db.keepObject(key, *stamp, std::make_shared<const T>(value));
    return value;
}

} // namespace

std::optional<ViewDef> loadView(store::Database& db, int type) {
    return kept<std::optional<ViewDef>>(db, "SELECT 1 FROM view_types", "view definition " + std::to_string(type),
                                        [&] { return readView(db, type); });
}

std::vector<ViewField> loadFields(store::Database& db, int type) {
    return kept<std::vector<ViewField>>(db, "SELECT 1 FROM view_fields", "view fields " + std::to_string(type),
                                        [&] { return readFields(db, type); });
}

bool isBaseColumn(const std::string& expr, const std::string& alias) {
    // The alias must be followed by a dot and at least one character: with alias "r", "r.Sam_Base"
    // passes, while "r.", "rx.a" and "r.a+1" fail.
    if (expr.size() <= alias.size() + 1 || expr.compare(0, alias.size(), alias) != 0 || expr[alias.size()] != '.')
        return false;
    for (size_t i = alias.size() + 1; i < expr.size(); ++i)
        if (!isalnum(static_cast<unsigned char>(expr[i])) && expr[i] != '_') return false;
    return true;
}

query::Whitelist whitelistFor(const std::vector<ViewField>& fields, const std::string& baseAlias, bool baseOnly) {
    query::Whitelist w;
    for (const auto& f : fields) {
        // With baseOnly, joined or computed expressions are left out, so such a condition compiles
        // without the view's joins.
        if (baseOnly && !isBaseColumn(f.condExpr, baseAlias)) continue;
        if (f.calcId) continue; // computed after the rows are read: nothing to compare in SQL
        query::Field q;
        q.sql = f.condExpr;
        // A field shown as text but compared by its code (yes/no, code lists) compares as a number.
        if (f.condExpr != f.expr) q.type = query::Field::Int;
        else if (f.dataType == "int") q.type = query::Field::Int;
        else if (f.dataType == "real") q.type = query::Field::Real;
        else if (f.dataType == "date") q.type = query::Field::Date;
        else q.type = query::Field::Text;
        // emplace keeps the first field of a duplicated name.
        w.emplace(f.field, std::move(q));
    }
    return w;
}

std::string formatValue(const store::Statement& st, int col, const ViewField& f) {
    // Computed columns skip the NULL check and the rounding below; their calc decides the text.
    if (f.calc) return f.calc(st);
    if (st.isNull(col)) return {};
    if (f.dataType != "real" || !f.decimals) return st.text(col);
    // Decimals are clamped to 0..10 so they index kScale. With 2 decimals, 2.675 scales to
    // 267.4999…, the nudge lifts it past 267.5, and round gives 268, shown as 2.68.
    int d = std::clamp(*f.decimals, 0, 10);
    static constexpr double kScale[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};
    double scale = kScale[d];
    double v = st.f64(col) * scale;
    // A tiny nudge keeps 2.675 (stored as 2.67499..) rounding the way a person expects.
    switch (f.rounding.value_or(0)) {
    // Mode 1 rounds up and mode 2 down; the nudge keeps a value a hair past a whole number from
    // moving a step.
    case 1: v = std::ceil(v - 1e-9); break;
    case 2: v = std::floor(v + 1e-9); break;
    default: v = std::round(v + (v >= 0 ? 1e-9 : -1e-9)); break;
    }
    v /= scale;
    if (v == 0) v = 0; // no "-0.00"
    // Exact like printf's "%.*f", without its format parsing and locale, for every number of a page.
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, d);
    // If to_chars fails, to_string gives six decimals instead of d.
    if (ec != std::errc()) return std::to_string(v);
    return std::string(buf, end);
}

std::string cleanCaption(std::string caption) {
    std::string out;
    for (char ch : caption) {
        // Commas and semicolons become their full-width forms; every other character is copied as
        // it is.
        if (ch == ',') out += "，";
        else if (ch == ';') out += "；";
        else out += ch;
    }
    return out;
}

bool needRight(Ctx& c, int group, int function) {
    if (c.hasRight(group, function)) return true;
    // The refusal names the function from app_functions, or leaves the name empty when none is
    // listed.
    auto name = c.db().scalarText("SELECT name FROM app_functions WHERE grp=? AND fn=?", group, function);
    c.error("没有权限 " + name.value_or("") + " 请联系管理员");
    return false;
}

std::optional<ViewDef> requireView(Ctx& c, int type) {
    auto v = loadView(c.db(), type);
    if (!v) c.error("未知的视图类型 " + std::to_string(type));
    return v;
}

bool recordInScope(Ctx& c, const ViewDef& v, int64_t id) {
    // The record id is the first parameter and the fence's department parameters follow, bound in
    // that order from 1.
    std::vector<store::Value> params{id};
    std::string fence = v.hasEmployee ? departmentScope(c).departmentCondition("e.Dep_Id", params) : "";
    auto st = c.db().prepare("SELECT 1 FROM " + v.from + " WHERE " + v.keyExpr + "=?" + (fence.empty() ? "" : " AND " + fence));
    for (size_t i = 0; i < params.size(); ++i) st->bind(static_cast<int>(i + 1), params[i]);
    // One matching row is enough; no row means missing or outside the departments.
    return st->step();
}

} // namespace virud
