// Users and their rights: the accounts, and the four kinds of rights (functions, departments,
// home-page panels, reports) the rights dialog shows as trees and changes one check at a time.
//
// Who may do what, on the server whatever the client greys out:
// - everybody logged in may read the lists and trees;
// - a plain user changes only their own name and password;
// - an administrator manages plain users; only the super administrator manages administrators,
//   grants or takes the administrator level;
// - nobody changes their own rights or level, or deletes themselves.
#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "net/gbk.h"
#include "server/handlers/admin/departments.h"
#include "server/session.h"
#include "server/store/password.h"

namespace virud {
namespace {

// Right-change codes of a check click: a leaf, a node with its subtree, or the whole tree.
enum ChangeCode { kLeafOff = 0, kLeafOn = 1, kTreeOff = 2, kTreeOn = 3, kAllOff = 4, kAllOn = 5 };

// A user row as loaded for a permission check: level 0 is a plain user, 1 an administrator, 2 the
// super administrator.
struct Target {
    int id = 0;
    int level = 0;
    std::string name;
};

std::optional<Target> loadUser(store::Database& db, int id) {
    auto st = db.prepare("SELECT id, level, name FROM users WHERE id=?");
    st->args(id);
    if (!st->step()) return std::nullopt;
    return Target{st->i32(0), st->i32(1), st->text(2)};
}

// The user whose rights or account an administrator is about to change; answers the refusal.
std::optional<Target> managedUser(Ctx& c, const char* what) {
    // The target user's id comes in the request status field.
    auto t = loadUser(c.db(), c.req.status);
    if (!t) {
        c.error("用户不存在");
        return std::nullopt;
    }
    // The checks run in order: existence, then self, then rank. A missing user is answered with an
    // error, the other two with a refusal; "what" names the action in the self message.
    if (t->id == c.userId()) {
        c.refuse(std::string("任何用户均不允许") + what + "自己");
        return std::nullopt;
    }
    // Any administrator or super administrator target needs a caller of level 2.
    if (t->level >= 1 && c.level() < 2) {
        c.refuse("只有超级管理员可以管理管理员");
        return std::nullopt;
    }
    return t;
}

// ---- the function tree: groups of the rights table, functions below them --------------------
// Node ids must fit the 16-bit selector of a change: a group is grp*16, its function grp*16+fn.

constexpr int kFnSlots = 16;

// Group ids run from 1 to 4095 and functions from 1 to 15, so grp*16+fn stays below 65536. For
// example, group 3 has node 48 and its function 2 is node 50.
bool encodable(int grp, int fn) { return grp > 0 && grp < 65536 / kFnSlots && fn >= 1 && fn < kFnSlots; }

struct FunctionTree {
    struct Group {
        int grp;
        std::string name;
        std::vector<std::pair<int, std::string>> fns; // fn, name
    };
    std::vector<Group> groups;

    explicit FunctionTree(store::Database& db) {
        // Groups with a function_groups row sort by its ord; the others follow at 100000+grp. A
        // group's name comes from function_groups, then view_types, then "功能组 N".
        auto st = db.prepare(
            "SELECT f.grp, f.fn, f.name, COALESCE(g.name, v.Name), COALESCE(g.ord, 100000 + f.grp) AS o "
            "FROM app_functions f LEFT JOIN function_groups g ON g.grp=f.grp LEFT JOIN view_types v ON v.ViewType=f.grp "
            "ORDER BY o, f.grp, f.fn");
        while (st->step()) {
            int grp = st->i32(0), fn = st->i32(1);
            // Rows that cannot be encoded are left out of the tree, so no node can name them.
            if (!encodable(grp, fn)) continue;
            // Rows arrive sorted by group, so a new group starts whenever grp changes. Each group
            // therefore holds at least one function.
            if (groups.empty() || groups.back().grp != grp)
                groups.push_back({grp, st->isNull(3) ? "功能组 " + std::to_string(grp) : st->text(3), {}});
            groups.back().fns.emplace_back(fn, st->text(2));
        }
    }
    // The (grp, fn) pairs under a node id; empty for an unknown node.
    std::vector<std::pair<int, int>> under(int node) const {
        // A group id (48) yields every function of group 3; a function id (50) yields only (3, 2).
        // Any other id yields nothing.
        std::vector<std::pair<int, int>> out;
        for (const auto& g : groups) {
            for (const auto& [fn, name] : g.fns)
                if (node == g.grp * kFnSlots || node == g.grp * kFnSlots + fn) out.emplace_back(g.grp, fn);
        }
        return out;
    }
    // Only a group id (a multiple of 16) that has functions under it counts as having children.
    bool hasChildren(int node) const { return node % kFnSlots == 0 && !under(node).empty(); }
    std::vector<std::pair<int, int>> all() const {
        std::vector<std::pair<int, int>> out;
        for (const auto& g : groups)
            for (const auto& f : g.fns) out.emplace_back(g.grp, f.first);
        return out;
    }
};

// Each row is name, node id, parent id and top id. Groups are roots with 0 and 0; a function's
// parent and top are both its group.
void functionRows(Ctx& c) {
    FunctionTree t(c.db());
    ChainWriter w(c);
    for (const auto& g : t.groups) {
        const std::string gid = std::to_string(g.grp * kFnSlots);
        if (!w.add({g.name, gid, "0", "0"})) return;
        for (const auto& [fn, name] : g.fns)
            if (!w.add({name, std::to_string(g.grp * kFnSlots + fn), gid, gid})) return;
    }
    w.finish();
}

// The target user is the one in the request status; a right counts as granted when its value is
// nonzero.
void functionChecks(Ctx& c) {
    FunctionTree t(c.db());
    std::set<std::pair<int, int>> granted;
    auto st = c.db().prepare("SELECT grp, fn FROM user_rights WHERE user_id=? AND value<>0");
    st->args(c.req.status);
    while (st->step()) granted.emplace(st->i32(0), st->i32(1));
    ChainWriter w(c);
    // Every node is named, so a tree that showed another user before shows this one only.
    for (const auto& g : t.groups) {
        bool allOn = true;
        // A group shows checked only when every one of its functions is granted.
        for (const auto& f : g.fns) allOn = allOn && granted.count({g.grp, f.first});
        const std::string gid = std::to_string(g.grp * kFnSlots);
        if (!w.add({gid, allOn ? "1" : "0", "0", "0"})) return;
        for (const auto& f : g.fns)
            if (!w.add({std::to_string(g.grp * kFnSlots + f.first), granted.count({g.grp, f.first}) ? "1" : "0", gid,
                        gid}))
                return;
    }
    w.finish();
}

// ---- generic check trees (departments, reports) ----------------------------------------------

struct Node {
    // parent is 0 for a root; top is the id of the root above the node, or 0 for a root itself.
    int64_t id, parent, top;
    std::string name;
};

// Rows in tree order (parents first), with the top-level id filled in.
std::vector<Node> reportNodes(store::Database& db) {
    auto st = db.prepare("SELECT Node_Id, ParentId, Name FROM report_nodes ORDER BY Ord, Node_Id");
    std::map<int64_t, Node> byId;
    std::vector<int64_t> order;
    while (st->step()) {
        Node n{st->i64(0), st->i64(1), 0, st->text(2)};
        byId[n.id] = n;
        order.push_back(n.id);
    }
    std::map<int64_t, std::vector<int64_t>> kids;
    std::vector<int64_t> roots;
    for (int64_t id : order) {
        auto& n = byId[id];
        // A parent of 0, the node itself, or an id not in the table makes the node a root with
        // parent 0.
        if (n.parent != 0 && n.parent != id && byId.count(n.parent))
            kids[n.parent].push_back(id);
        else
            roots.push_back(id), n.parent = 0;
    }
    std::vector<Node> out;
    std::set<int64_t> seen;
    // Depth-first walk from each root, so parents come before children. seen keeps a node from
    // being written twice; nodes in a parent loop that no root reaches are not written.
    std::function<void(int64_t, int64_t)> walk = [&](int64_t id, int64_t top) {
        if (!seen.insert(id).second) return;
        Node n = byId[id];
        // For root 5 with child 9 and grandchild 12, tops come out as 0, 5 and 5.
        n.top = n.parent == 0 ? 0 : top;
        out.push_back(n);
        for (int64_t k : kids[id]) walk(k, top);
    };
    for (int64_t r : roots) walk(r, r);
    return out;
}

// Breadth-first from id, which always comes first in the result; an id not in nodes gives an empty
// list.
std::vector<int64_t> reportSubtree(const std::vector<Node>& nodes, int64_t id) {
    std::vector<int64_t> out;
    if (std::none_of(nodes.begin(), nodes.end(), [&](const Node& n) { return n.id == id; })) return out;
    out.push_back(id);
    for (size_t i = 0; i < out.size(); ++i)
        for (const auto& n : nodes)
            if (n.parent == out[i] && n.parent != 0) out.push_back(n.id);
    return out;
}

// The ids a change code touches; refuses (and returns nullopt) for an unknown node or code.
std::optional<std::vector<int64_t>> affected(Ctx& c, uint32_t code, int64_t node, const std::vector<int64_t>& everything,
                                             const std::function<std::vector<int64_t>(int64_t)>& subtree) {
    // Codes above 5 are errors; codes 4 and 5 take every id without checking the node.
    if (code > kAllOn) {
        c.error("无效的权限设置代码 " + std::to_string(code));
        return std::nullopt;
    }
    if (code == kAllOn || code == kAllOff) return everything;
    auto ids = subtree(node);
    if (ids.empty()) {
        c.error("权限节点 " + std::to_string(node) + " 不存在");
        return std::nullopt;
    }
    // Leaf codes keep only the first id, which reportSubtree puts as the node itself.
    if (code == kLeafOn || code == kLeafOff) ids.resize(1);
    return ids;
}

// The odd codes (1, 3, 5) check, the even ones uncheck.
bool stateOf(uint32_t code) { return code == kLeafOn || code == kTreeOn || code == kAllOn; }

// Checks or unchecks the ids of a check table (user id, node id) in one transaction and answers.
void applyChecks(Ctx& c, int userId, const std::string& table, const std::string& column,
                 const std::vector<int64_t>& ids) {
    auto& db = c.db();
    store::Transaction tx(db);
    // The check state is read again from the request's length field. Inserts ignore ids already
    // checked, and deletes of unchecked ids change nothing.
    auto st = db.prepare(stateOf(c.req.length)
                             ? "INSERT INTO " + table + "(user_id, " + column + ") VALUES(?, ?) ON CONFLICT DO NOTHING"
                             : "DELETE FROM " + table + " WHERE user_id=? AND " + column + "=?");
    for (int64_t id : ids) {
        st->reset();
        st->args(userId, id);
        st->step();
    }
    // The statement is destroyed before the commit.
    st.reset();
    tx.commit();
    c.ok();
}

// ---- requests -----------------------------------------------------------------------------------

void listUsers(Ctx& c) {
    // The employee a user is tied to travels with the row: the dialog shows and takes employee
    // ids in "ID号*", and a user's own id is a different number.
    auto st = c.db().prepare("SELECT id, name, level, emp_id FROM users ORDER BY id");
    ChainWriter w(c);
    while (st->step())
        if (!w.add(st->i32(0), {st->text(1), st->i32(2) >= 1 ? "是" : "", st->isNull(3) ? "" : st->text(3)})) return;
    w.finish();
}

bool validName(Ctx& c, const std::string& name, const std::string& pw) {
    if (name.empty() || pw.empty()) {
        c.refuse("用户名和密码不能为空");
        return false;
    }
    // Any space, tab or line break in the name is refused; the password is only checked for
    // emptiness.
    if (name.find_first_of(" \t\r\n") != std::string::npos) {
        c.refuse("用户名不能含有空格");
        return false;
    }
    return true;
}

void addUser(Ctx& c) {
    // The request status carries the employee id, not a user id.
    const int empId = c.req.status;
    const std::string name = c.req.text1Str(), pw = c.req.text2Str();
    if (!validName(c, name, pw)) return;
    auto& db = c.db();
    // The checks and the insert share one transaction, and every refusal returns before commit.
    // New users always start at level 0.
    store::Transaction t(db);
    if (!db.scalarInt("SELECT 1 FROM employees WHERE EmpId=?", empId)) return void(c.refuse("员工 " + std::to_string(empId) + " 不存在"));
    if (auto other = db.scalarText("SELECT name FROM users WHERE emp_id=?", empId))
        return void(c.refuse("该员工已有用户 " + *other));
    if (db.scalarInt("SELECT 1 FROM users WHERE name=?", name)) return void(c.refuse("用户名 " + name + " 已经存在"));
    db.run("INSERT INTO users(name, pwd_hash, level, emp_id) VALUES(?, ?, 0, ?)", name, store::hashPassword(pw), empId);
    const int64_t id = db.lastInsertId();
    t.commit();
    // Answers with the new user's id and name.
    c.replyStatus(static_cast<int32_t>(id), name);
}

void renameUser(Ctx& c) {
    const std::string name = c.req.text1Str(), pw = c.req.text2Str();
    if (!validName(c, name, pw)) return;
    auto t = loadUser(c.db(), c.req.status);
    if (!t) return void(c.error("用户不存在"));
    // Users may rename themselves whatever their level. Changing another user needs level 1, and
    // changing an administrator needs level 2. Each rename also replaces the password hash.
    const bool self = t->id == c.userId();
    if (!self && c.level() == 0) return void(c.refuse("普通用户只能修改自己的用户名和密码"));
    if (!self && t->level >= 1 && c.level() < 2) return void(c.refuse("只有超级管理员可以管理管理员"));
    // The name only has to be free among other users, so keeping one's own name passes.
    if (c.db().scalarInt("SELECT 1 FROM users WHERE name=? AND id<>?", name, t->id))
        return void(c.refuse("用户名 " + name + " 已经存在"));
    c.db().run("UPDATE users SET name=?, pwd_hash=? WHERE id=?", name, store::hashPassword(pw), t->id);
    c.ok();
}

void deleteUser(Ctx& c) {
    auto t = managedUser(c, "删除");
    if (!t) return;
    c.db().run("DELETE FROM users WHERE id=?", t->id);
    c.ok();
}

void setAdministrator(Ctx& c, bool grant) {
    auto t = managedUser(c, "更改");
    if (!t) return;
    // The super administrator's level cannot be changed in either direction; otherwise grant sets
    // 1 and revoke sets 0.
    if (t->level == 2) return void(c.refuse("不能更改超级管理员"));
    c.db().run("UPDATE users SET level=? WHERE id=?", grant ? 1 : 0, t->id);
    c.ok();
}

void departmentChecks(Ctx& c) {
    DepartmentTree tree(c.db());
    std::set<int64_t> granted;
    auto st = c.db().prepare("SELECT Dep_Id FROM user_departments WHERE user_id=?");
    st->args(c.req.status);
    while (st->step()) granted.insert(st->i64(0));
    ChainWriter w(c);
    for (int64_t id : tree.preorder()) {
        const auto& d = tree.at(id);
        // A department is a root when its parent is 0, unknown or itself.
        const bool root = d.parent == 0 || !tree.contains(d.parent) || d.parent == id;
        int64_t top = id;
        // Climbs parents to the highest ancestor, at most 64 steps, so a parent loop still ends.
        // For 12 under 9 under root 5, the row is 12, its check, 9 and 5.
        for (int guard = 0; guard < 64 && !root; ++guard) {
            const auto& p = tree.at(top);
            if (p.parent == 0 || !tree.contains(p.parent) || p.parent == top) break;
            top = p.parent;
        }
        if (!w.add({std::to_string(id), granted.count(id) ? "1" : "0", root ? "0" : std::to_string(d.parent),
                    root ? "0" : std::to_string(top)}))
            return;
    }
    w.finish();
}

void homeRows(Ctx& c) {
    auto st = c.db().prepare("SELECT Mod_Title, Mod_Id FROM home_modules ORDER BY Mod_Order, Mod_Id");
    ChainWriter w(c);
    while (st->step())
        if (!w.add({st->text(0), st->text(1), "0", "0"})) return;
    w.finish();
}

void homeChecks(Ctx& c) {
    // Lists every module in layout order, with 1 where the target user has a grant and 0
    // otherwise.
    auto st = c.db().prepare("SELECT m.Mod_Id, CASE WHEN u.Mod_Id IS NULL THEN 0 ELSE 1 END FROM home_modules m "
                             "LEFT JOIN user_home_modules u ON u.Mod_Id=m.Mod_Id AND u.user_id=? "
                             "ORDER BY m.Mod_Order, m.Mod_Id");
    st->args(c.req.status);
    ChainWriter w(c);
    while (st->step())
        if (!w.add({st->text(0), st->text(1), "0", "0"})) return;
    w.finish();
}

void reportRows(Ctx& c) {
    ChainWriter w(c);
    for (const auto& n : reportNodes(c.db()))
        if (!w.add({n.name, std::to_string(n.id), std::to_string(n.parent), std::to_string(n.top)})) return;
    w.finish();
}

void reportChecks(Ctx& c) {
    std::set<int64_t> granted;
    auto st = c.db().prepare("SELECT Node_Id FROM user_report_rights WHERE user_id=?");
    st->args(c.req.status);
    while (st->step()) granted.insert(st->i64(0));
    ChainWriter w(c);
    // Uses the same order and parent and top ids as reportRows, so each check lines up with its
    // tree node.
    for (const auto& n : reportNodes(c.db()))
        if (!w.add({std::to_string(n.id), granted.count(n.id) ? "1" : "0", std::to_string(n.parent),
                    std::to_string(n.top)}))
            return;
    w.finish();
}

void changeFunctions(Ctx& c) {
    auto t = managedUser(c, "设置");
    if (!t) return;
    FunctionTree tree(c.db());
    const uint32_t code = c.req.length;
    if (code > kAllOn) return void(c.error("无效的权限设置代码 " + std::to_string(code)));
    // Codes 0 to 3 all use under(selector), so a group id sets every function of the group and a
    // function id sets just that one.
    auto pairs = code >= kAllOff ? tree.all() : tree.under(c.req.selector);
    if (pairs.empty()) return void(c.error("权限节点 " + std::to_string(c.req.selector) + " 不存在"));
    auto& db = c.db();
    store::Transaction tx(db);
    // Writes 0 instead of deleting a right, so an unchecked right stays as a row. functionChecks
    // reads it as not granted.
    auto st = db.prepare("INSERT INTO user_rights(user_id, grp, fn, value) VALUES(?, ?, ?, ?) "
                         "ON CONFLICT(user_id, grp, fn) DO UPDATE SET value=excluded.value");
    for (const auto& [grp, fn] : pairs) {
        st->reset();
        st->args(t->id, grp, fn, stateOf(code) ? 1 : 0);
        st->step();
    }
    tx.commit();
    c.ok();
}

void changeDepartments(Ctx& c) {
    auto t = managedUser(c, "设置");
    if (!t) return;
    DepartmentTree tree(c.db());
    // "Everything" is the whole department tree in preorder.
    auto ids = affected(c, c.req.length, c.req.selector, tree.preorder(),
                        [&](int64_t id) { return tree.subtree(id); });
    if (!ids) return;
    applyChecks(c, t->id, "user_departments", "Dep_Id", *ids);
}

void changeHome(Ctx& c) {
    auto t = managedUser(c, "设置");
    if (!t) return;
    // Only codes 0 (take) and 1 (grant) apply here, since the home panel list is flat.
    if (c.req.length > 1) return void(c.error("无效的权限设置代码 " + std::to_string(c.req.length)));
    if (!c.db().scalarInt("SELECT 1 FROM home_modules WHERE Mod_Id=?", c.req.selector))
        return void(c.error("首页项目 " + std::to_string(c.req.selector) + " 不存在"));
    if (c.req.length == 1)
        c.db().run("INSERT INTO user_home_modules(user_id, Mod_Id) VALUES(?, ?) ON CONFLICT DO NOTHING", t->id,
                   c.req.selector);
    else
        c.db().run("DELETE FROM user_home_modules WHERE user_id=? AND Mod_Id=?", t->id, c.req.selector);
    c.ok();
}

void changeReports(Ctx& c) {
    auto t = managedUser(c, "设置");
    if (!t) return;
    auto nodes = reportNodes(c.db());
    std::vector<int64_t> everything;
    // The whole-tree codes cover every node reportNodes returned.
    for (const auto& n : nodes) everything.push_back(n.id);
    auto ids = affected(c, c.req.length, c.req.selector, everything,
                        [&](int64_t id) { return reportSubtree(nodes, id); });
    if (!ids) return;
    applyChecks(c, t->id, "user_report_rights", "Node_Id", *ids);
}

void registerUsers(Dispatch& d) {
    // The list and tree reads carry no level requirement; any logged-in user may make them.
    d.on(0x1B, 0x0D, listUsers);
    d.on(0x1B, 0x07, functionRows);
    d.on(0x1B, 0x0E, homeRows);
    d.on(0x1B, 0x13, reportRows);
    d.on(0x1B, 0x05, functionChecks);
    d.on(0x1B, 0x06, departmentChecks);
    d.on(0x1B, 0x0F, homeChecks);
    d.on(0x1B, 0x11, reportChecks);
    // Adding and deleting need an administrator, and changing the level needs the super
    // administrator. Renaming has no gate here because renameUser checks its own rules.
    d.on(0x1B, 0x01, addUser, Needs::admin);
    d.on(0x1B, 0x03, renameUser);
    d.on(0x1B, 0x02, deleteUser, Needs::admin);
    d.on(0x1B, 0x0B, [](Ctx& c) { setAdministrator(c, true); }, Needs::super);
    d.on(0x1B, 0x0C, [](Ctx& c) { setAdministrator(c, false); }, Needs::super);
    // length carries the right-change code, not a payload size.
    d.on(0x1B, 0x09, changeFunctions, Needs::admin, Framing::raw);
    d.on(0x1B, 0x0A, changeDepartments, Needs::admin, Framing::raw);
    d.on(0x1B, 0x10, changeHome, Needs::admin, Framing::raw);
    d.on(0x1B, 0x12, changeReports, Needs::admin, Framing::raw);
}

Registrar reg(registerUsers);

} // namespace
} // namespace virud
