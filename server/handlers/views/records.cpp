// Requests on records of any view: batch delete, names behind ids, and the texts of one
// resignation for the reinstatement form.
#include <cstdlib>

#include "net/gbk.h"
#include "server/handlers/admin/department_scope.h"
#include "server/handlers/idlist.h"
#include "server/handlers/payroll/payroll.h"
#include "server/handlers/views/viewdefs.h"
#include "server/session.h"

namespace virud {
namespace {

bool replyOne(Ctx& c, int32_t status, const std::string& text) {
    net::NetPacket p;
    p.status = status;
    p.setPayloadText(text);
    return c.reply(p);
}

// Records that changed the employee when they took effect. Deleting one would leave a staff
// record that no remaining record explains, so an applied one stays and is corrected by another.
struct AppliedRecord {
    const char *table, *sql, *correction;
};
const AppliedRecord kAppliedRecords[] = {
    {"person_changes", "SELECT Pec_Applied FROM person_changes WHERE Pec_Id=?", "请新增一条人事异动来更正"},
    {"leave_applies", "SELECT Lea_Applied FROM leave_applies WHERE Lea_Id=?", "请以复职记录更正"},
    {"release_positions", "SELECT Rel_Applied FROM release_positions WHERE Rel_LeaId=?", "请新增一条离职记录来更正"},
};

const AppliedRecord* appliedRecordOf(const std::string& table) {
    for (const auto& a : kAppliedRecords)
        if (table == a.table) return &a;
    return nullptr;
}

void deleteRecords(Ctx& c) {
    if (isFormulaDelete(c.req)) return deleteFormula(c);
    auto v = requireView(c, c.req.selector);
    if (!v || !needRight(c, v->type, 2)) return;
    auto& db = c.db();
    // A record of an employee outside the user's departments is as good as missing.
    std::vector<store::Value> fenceParams;
    std::string fence = v->hasEmployee ? departmentScope(c).departmentCondition("e.Dep_Id", fenceParams) : "";
    auto find = db.prepare("SELECT 1 FROM " + v->from + " WHERE " + v->keyExpr + "=?" +
                           (fence.empty() ? "" : " AND " + fence));
    auto audited = db.prepare("SELECT MAX(Step) FROM record_audits WHERE ViewType=? AND RecId=?");
    auto del = db.prepare("DELETE FROM " + v->table + " WHERE " + v->keyColumn + "=?");
    auto forget = db.prepare("DELETE FROM record_audits WHERE ViewType=? AND RecId=?");
    const AppliedRecord* applies = appliedRecordOf(v->table);
    for (const auto& item : splitIds(c.text)) {
        auto id = parseId(item);
        if (!id || *id > INT32_MAX) {
            if (!replyOne(c, -2, "无效的记录号 \"" + item + "\"")) return;
            continue;
        }
        const std::string label = "记录 " + item;
        int32_t status = static_cast<int32_t>(*id);
        std::string text = label + " 已删除";
        try {
            store::Transaction t(db);
            find->reset();
            find->bind(1, *id);
            for (size_t i = 0; i < fenceParams.size(); ++i) find->bind(static_cast<int>(i + 2), fenceParams[i]);
            audited->reset();
            audited->args(v->type, *id);
            if (!find->step()) {
                status = -2, text = label + " 不存在";
            } else if (audited->step() && !audited->isNull(0)) {
                status = -3, text = label + " 已审核,请先撤消审核再删除";
            } else if (applies && db.scalarInt(applies->sql, *id).value_or(0)) {
                status = -3, text = label + " 已生效,已改变员工档案,不能删除; " + applies->correction;
            } else {
                del->reset();
                del->args(*id);
                del->step();
                forget->reset();
                forget->args(v->type, *id);
                forget->step();
                t.commit();
            }
        } catch (const store::DbError&) {
            // Other records still point at this one (an employee's leave, a resignation's
            // reinstatement): the database refused, and this record stays.
            status = -4, text = label + " 有关联记录,不能删除";
        }
        find->reset();
        audited->reset();
        if (!replyOne(c, status, text)) return;
    }
}

// Names of the employees behind a list of ids. A view type as argument means the ids are that
// view's record ids; otherwise they are employee ids.
void namesOfIds(Ctx& c) {
    int type = c.req.status;
    std::unique_ptr<store::Statement> st;
    std::optional<ViewDef> v;
    if (type != 0 && type != 8) v = loadView(c.db(), type);
    // Names of staff outside the user's departments are not given away.
    std::vector<store::Value> fenceParams;
    const auto scope = departmentScope(c);
    if (v && v->hasEmployee) {
        if (!needRight(c, type, 4)) return;
        std::string fence = scope.departmentCondition("e.Dep_Id", fenceParams);
        st = c.db().prepare("SELECT e.EmpName FROM " + v->from + " WHERE " + v->keyExpr + "=?" +
                            (fence.empty() ? "" : " AND " + fence));
    } else {
        if (!c.hasAnyQueryRight()) return void(c.error("没有查询权限 请联系管理员"));
        std::string fence = scope.departmentCondition("e.Dep_Id", fenceParams);
        st = c.db().prepare("SELECT e.EmpName FROM employees e WHERE e.EmpId=?" + (fence.empty() ? "" : " AND " + fence));
    }
    ChainWriter w(c);
    for (const auto& item : splitIds(c.text)) {
        auto id = parseId(item);
        if (!id) continue;
        st->reset();
        st->bind(1, *id);
        for (size_t i = 0; i < fenceParams.size(); ++i) st->bind(static_cast<int>(i + 2), fenceParams[i]);
        if (st->step() && !st->isNull(0))
            if (!w.add({st->text(0)})) return;
    }
    w.finish();
}

// The "before" texts of a reinstatement: the resigned employee's id, job number, name,
// department and position. The key must be exactly "Lea_Id=<number>".
void textsByKey(Ctx& c) {
    if (c.req.selector != 11) {
        c.error("不支持的查询类型 " + std::to_string(c.req.selector));
        return;
    }
    if (!needRight(c, 11, 4)) return;
    std::string key = net::fieldText(c.req.payload, sizeof c.req.payload);
    const std::string prefix = "Lea_Id=";
    std::optional<int64_t> id;
    if (key.rfind(prefix, 0) == 0) id = parseId(key.substr(prefix.size()));
    if (!id) {
        c.error("无效的查询键 \"" + key + "\"");
        return;
    }
    // Once reinstated under a new number, the number before is the one the reinstatement replaced.
    auto st = c.db().prepare("SELECT e.EmpId, COALESCE((SELECT p.Rel_OldJobnum FROM release_positions p "
                             "WHERE p.Rel_LeaId=r.Lea_Id), e.Jobnum), e.EmpName, d.Dep_Name, e.Position FROM leave_applies r "
                             "JOIN employees e ON e.EmpId=r.EmpId LEFT JOIN departments d ON d.Dep_Id=e.Dep_Id "
                             "WHERE r.Lea_Id=?");
    st->args(*id);
    if (!st->step() || !departmentScope(c).reachesEmployee(c.db(), st->i64(0))) {
        c.error("离职记录 " + std::to_string(*id) + " 不存在");
        return;
    }
    std::string wire;
    for (int i = 0; i < 5; ++i) {
        std::string g = net::toGbk(st->isNull(i) ? std::string() : st->text(i));
        if (wire.size() + g.size() + 1 > net::kInlinePayload) g.clear(); // never past the packet
        wire += g;
        wire.push_back('\0');
    }
    net::NetPacket p;
    p.setPayloadBytes(wire.data(), wire.size());
    p.length = static_cast<uint32_t>(wire.size());
    c.reply(p);
}

void registerRecords(Dispatch& d) {
    d.on(0x30, 0x02, deleteRecords);
    d.on(0x05, 0x11, namesOfIds);
    // The key travels in the payload field; its length field is not to be trusted.
    d.on(0x05, 0x01, textsByKey, Needs::login, Framing::raw);
}

Registrar reg(registerRecords);

} // namespace
} // namespace virud
