// The employee chooser's search: staff of a department (and the departments below it) that
// match the condition the chooser built.
#include <variant>

#include "server/handlers/admin/department_scope.h"
#include "server/handlers/admin/departments.h"
#include "server/query/condition.h"
#include "server/session.h"

namespace virud {
namespace {

// Exactly the fields the chooser's search boxes send: anything more would let a user search
// (and so read, a prefix at a time) columns the chooser never shows.
const query::Whitelist& chooserFields() {
    using query::Field;
    static const query::Whitelist w = {
        {"EmpId", {"e.EmpId", Field::Int}},      {"Jobnum", {"e.Jobnum", Field::Text}},
        {"EmpName", {"e.EmpName", Field::Text}}, {"sex", {"e.sex", Field::Text}},
        {"Position", {"e.Position", Field::Text}}, {"State", {"e.State", Field::Text}},
        {"Dep_Id", {"e.Dep_Id", Field::Int}},
    };
    return w;
}

void searchEmployees(Ctx& c) {
    // Choosing staff is part of every query window; a user who may query nothing chooses nobody.
    if (!c.hasAnyQueryRight()) return void(c.error("没有查询权限 请联系管理员"));
    auto compiled = query::compileCondition(c.text, chooserFields());
    if (auto* e = std::get_if<query::ParseError>(&compiled)) {
        c.error(e->message);
        return;
    }
    const auto& cond = std::get<query::Compiled>(compiled);
    DepartmentTree tree(c.db());

    std::string sql = "SELECT e.EmpId, e.Jobnum, e.EmpName, e.Dep_Id, e.Position, e.sex, e.State FROM employees e";
    std::vector<store::Value> params;
    std::string where;
    const std::string depText = c.req.text1Str();
    if (!depText.empty()) {
        if (depText.find_first_not_of("0123456789") != std::string::npos || depText.size() > 9) {
            c.error("部门编号无效: " + depText);
            return;
        }
        const int64_t dep = std::stoll(depText);
        if (dep > 0) {
            auto ids = tree.subtree(dep);
            if (ids.empty()) {
                c.error("部门不存在");
                return;
            }
            where = "e.Dep_Id IN (";
            for (size_t i = 0; i < ids.size(); ++i) {
                where += i ? ", ?" : "?";
                params.emplace_back(ids[i]);
            }
            where += ")";
        }
    }
    if (!cond.sql.empty()) {
        where += (where.empty() ? "(" : " AND (") + cond.sql + ")";
        params.insert(params.end(), cond.params.begin(), cond.params.end());
    }
    if (std::string fence = departmentScope(c).departmentCondition("e.Dep_Id", params); !fence.empty())
        where += (where.empty() ? "" : " AND ") + fence;
    if (!where.empty()) sql += " WHERE " + where;
    sql += " ORDER BY e.EmpId";
    auto st = c.db().prepare(sql);
    for (size_t i = 0; i < params.size(); ++i) st->bind(static_cast<int>(i + 1), params[i]);

    ChainWriter w(c);
    while (st->step()) {
        const int32_t id = st->i32(0);
        if (!w.add(id, {std::to_string(id), st->textOrNull(1), st->textOrNull(2), tree.path(st->i64(3)),
                        st->textOrNull(4), st->textOrNull(5), st->textOrNull(6)}))
            return;
    }
    w.finish();
}

void registerChooser(Dispatch& d) { d.on(0x05, 0x10, searchEmployees); }

Registrar reg(registerChooser);

} // namespace
} // namespace virud
