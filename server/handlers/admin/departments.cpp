// The organization tree: rows for the client's tree and the administrators' edits.
#include "server/handlers/admin/departments.h"

#include <algorithm>
#include <functional>

#include "net/gbk.h"
#include "net/records/fields.h"
#include "server/session.h"

namespace virud {

DepartmentTree::DepartmentTree(store::Database& db) {
    auto st = db.prepare("SELECT Dep_Id, Dep_Name, Dep_ParentId, Dep_TopId, Dep_Head FROM departments "
                         "ORDER BY Dep_Order, Dep_Id");
    std::vector<int64_t> order;
    while (st->step()) {
        Dep d;
        d.name = st->text(1);
        d.parent = st->i64(2);
        d.top = st->i64(3);
        d.head = st->isNull(4) ? "" : st->text(4);
        deps_[st->i64(0)] = std::move(d);
        order.push_back(st->i64(0));
    }
    for (int64_t id : order) {
        auto& d = deps_[id];
        auto p = deps_.find(d.parent);
        // A department whose parent is gone (or itself) is shown at the top rather than lost.
        if (d.parent != 0 && p != deps_.end() && d.parent != id)
            p->second.children.push_back(id);
        else
            roots_.push_back(id);
    }
}

void DepartmentTree::walk(int64_t id, std::vector<int64_t>& out) const {
    // Guards against a cycle in stored data: every department is listed once.
    if (std::find(out.begin(), out.end(), id) != out.end()) return;
    out.push_back(id);
    for (int64_t c : deps_.at(id).children) walk(c, out);
}

std::vector<int64_t> DepartmentTree::subtree(int64_t id) const {
    std::vector<int64_t> out;
    if (contains(id)) walk(id, out);
    return out;
}

std::vector<int64_t> DepartmentTree::preorder() const {
    std::vector<int64_t> out;
    for (int64_t r : roots_) walk(r, out);
    return out;
}

std::string DepartmentTree::path(int64_t id, size_t maxGbkBytes) const {
    std::vector<std::string> parts;
    for (int guard = 0; contains(id) && guard < 64; ++guard) {
        const Dep& d = deps_.at(id);
        parts.push_back(d.name);
        if (d.parent == id) break;
        id = d.parent;
    }
    std::string out;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (!out.empty()) out += "-";
        out += *it;
    }
    while (maxGbkBytes && net::gbkLength(out) > maxGbkBytes && parts.size() > 1) {
        parts.pop_back();
        out.clear();
        for (auto it = parts.rbegin(); it != parts.rend(); ++it) out += (out.empty() ? "" : "-") + *it;
    }
    return out;
}

namespace {

constexpr size_t kNameBytes = 40;
constexpr size_t kHeadBytes = 19;

// The tree row's text: name, the number of staff at work in the department and below, and the
// head. The client cuts the name before "(" and keeps the head after the first blank, so those
// characters are kept out of names.
void departmentRows(Ctx& c) {
    DepartmentTree tree(c.db());
    std::map<int64_t, int64_t> direct;
    auto st = c.db().prepare("SELECT Dep_Id, COUNT(*) FROM employees WHERE State<>'离职' GROUP BY Dep_Id");
    while (st->step()) direct[st->i64(0)] = st->i64(1);
    ChainWriter w(c);
    for (int64_t id : tree.preorder()) {
        int64_t staff = 0;
        for (int64_t s : tree.subtree(id)) staff += direct[s];
        const auto& d = tree.at(id);
        std::string text = d.name + "(" + std::to_string(staff) + ")";
        if (!d.head.empty()) text += " " + d.head;
        const bool root = d.parent == 0 || !tree.contains(d.parent);
        if (!w.add({text, std::to_string(id), std::to_string(root ? 0 : d.parent), std::to_string(root ? 0 : d.top)}))
            return;
    }
    w.finish();
}

// The payload field of a request whose length is not a payload length.
bool payloadText(Ctx& c, std::string& out) {
    switch (net::readField(c.req.payload, out)) {
    case net::FieldError::none:
        return true;
    case net::FieldError::tooLong:
        c.refuse("名称超长");
        return false;
    case net::FieldError::badEncoding:
        c.refuse("名称含有无法识别的字符");
        return false;
    }
    return false;
}

bool checkName(Ctx& c, const std::string& name) {
    if (name.empty()) {
        c.refuse("部门名称不能为空");
        return false;
    }
    if (net::gbkLength(name) > kNameBytes) {
        c.refuse("部门名称超过40字节");
        return false;
    }
    if (name.find_first_of(" \t()") != std::string::npos || name.find("（") != std::string::npos ||
        name.find("　") != std::string::npos) {
        c.refuse("部门名称不能含有空格或括号");
        return false;
    }
    return true;
}

bool siblingNameTaken(Ctx& c, int64_t parent, const std::string& name, int64_t except) {
    return c.db()
        .scalarInt("SELECT 1 FROM departments WHERE Dep_ParentId=? AND Dep_Name=? AND Dep_Id<>?", parent, name, except)
        .has_value();
}

void addDepartment(Ctx& c) {
    const int64_t parent = c.req.status;
    std::string name;
    if (!payloadText(c, name) || !checkName(c, name)) return;
    int64_t top = 0;
    if (parent == 0) {
        if (c.level() < 2) {
            c.refuse("只有超级管理员才能添加根部门");
            return;
        }
    } else {
        auto st = c.db().prepare("SELECT Dep_TopId FROM departments WHERE Dep_Id=?");
        st->args(parent);
        if (!st->step()) {
            c.refuse("上级部门不存在");
            return;
        }
        // The top-level id the client sends is only a hint; the stored tree decides.
        top = st->i64(0) ? st->i64(0) : parent;
    }
    if (siblingNameTaken(c, parent, name, 0)) {
        c.refuse("同级已有部门 " + name);
        return;
    }
    const int64_t order = c.db().scalarInt("SELECT COALESCE(MAX(Dep_Order),0)+1 FROM departments").value_or(1);
    c.db().run("INSERT INTO departments(Dep_Name, Dep_ParentId, Dep_TopId, Dep_Order) VALUES(?, ?, ?, ?)", name,
               parent, top, order);
    c.replyStatus(static_cast<int32_t>(c.db().lastInsertId()), name);
}

// "人事异动 12, 31; 复职 7" for the waiting records that would move someone into one of ids.
std::string pendingRecordsNaming(store::Database& db, const std::vector<int64_t>& ids) {
    struct Kind {
        const char* label;
        const char* sql;
    };
    const Kind kinds[] = {
        {"人事异动", "SELECT Pec_Id FROM person_changes WHERE Pec_Applied=0 AND Pec_DepNew=? ORDER BY Pec_Id"},
        {"复职", "SELECT Rel_LeaId FROM release_positions WHERE Rel_Applied=0 AND Rel_DepId=? ORDER BY Rel_LeaId"},
    };
    std::string out;
    for (const Kind& k : kinds) {
        std::string list;
        auto st = db.prepare(k.sql);
        for (int64_t d : ids) {
            st->reset();
            st->args(d);
            while (st->step()) list += (list.empty() ? "" : ", ") + st->text(0);
        }
        if (!list.empty()) out += (out.empty() ? "" : "; ") + std::string(k.label) + " " + list;
    }
    return out;
}

void deleteDepartment(Ctx& c) {
    DepartmentTree tree(c.db());
    const int64_t id = c.req.status;
    if (!tree.contains(id)) {
        c.refuse("部门不存在");
        return;
    }
    // Staff records are never deleted with a department, nor silently moved: people who left
    // still belong to it, so the department stays until they are moved by hand.
    auto ids = tree.subtree(id);
    int64_t staff = 0;
    for (int64_t d : ids) staff += c.db().scalarInt("SELECT COUNT(*) FROM employees WHERE Dep_Id=?", d).value_or(0);
    if (staff > 0) {
        c.refuse("部门及其下级部门还有" + std::to_string(staff) + "名员工(含离职), 请先调离");
        return;
    }
    // A change or reinstatement waiting for its date would move someone into a department that
    // no longer exists: it could never take effect. The user settles those records first.
    if (auto waiting = pendingRecordsNaming(c.db(), ids); !waiting.empty()) {
        c.refuse("部门及其下级部门是待生效记录的目标部门(" + waiting + "), 请先修改或删除这些记录");
        return;
    }
    store::Transaction t(c.db());
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) c.db().run("DELETE FROM departments WHERE Dep_Id=?", *it);
    t.commit();
    c.replyStatus(static_cast<int32_t>(id), ids.size() > 1 ? "(含" + std::to_string(ids.size() - 1) + "个下级部门)" : "");
}

void renameDepartment(Ctx& c) {
    const int64_t id = c.req.status;
    std::string name;
    if (!payloadText(c, name) || !checkName(c, name)) return;
    auto parent = c.db().scalarInt("SELECT Dep_ParentId FROM departments WHERE Dep_Id=?", id);
    if (!parent) {
        c.refuse("部门不存在");
        return;
    }
    if (siblingNameTaken(c, *parent, name, id)) {
        c.refuse("同级已有部门 " + name);
        return;
    }
    c.db().run("UPDATE departments SET Dep_Name=? WHERE Dep_Id=?", name, id);
    c.replyStatus(static_cast<int32_t>(id), name);
}

void setDepartmentHead(Ctx& c) {
    const int64_t id = c.req.status;
    std::string head;
    if (!payloadText(c, head)) return;
    while (!head.empty() && (head.back() == ' ' || head.back() == '\t')) head.pop_back();
    head.erase(0, head.find_first_not_of(" \t") == std::string::npos ? head.size() : head.find_first_not_of(" \t"));
    if (net::gbkLength(head) > kHeadBytes) {
        c.refuse("负责人姓名超过19字节");
        return;
    }
    if (!c.db().scalarInt("SELECT 1 FROM departments WHERE Dep_Id=?", id)) {
        c.refuse("部门不存在");
        return;
    }
    if (head.empty())
        c.db().run("UPDATE departments SET Dep_Head=NULL WHERE Dep_Id=?", id);
    else
        c.db().run("UPDATE departments SET Dep_Head=? WHERE Dep_Id=?", head, id);
    c.replyStatus(static_cast<int32_t>(id), head);
}

void registerDepartments(Dispatch& d) {
    d.on(0x05, 0x19, departmentRows);
    // length carries the top-level id on add; the others' length is not a payload length either.
    d.on(0x33, 0x01, addDepartment, Needs::admin, Framing::raw);
    d.on(0x33, 0x02, deleteDepartment, Needs::admin, Framing::raw);
    d.on(0x33, 0x03, renameDepartment, Needs::admin, Framing::raw);
    d.on(0x33, 0x05, setDepartmentHead, Needs::admin, Framing::raw);
}

Registrar reg(registerDepartments);

} // namespace
} // namespace virud
