// Users, rights, dictionaries and the home page against the real server: who may change what,
// how a right change reaches a subtree, and that a plain user sees only their departments'
// staff in every request that lists, counts, fetches or writes them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>

#include "support/server_db.h"
#include "net/exchange.h"
#include "net/gbk.h"
#include "net/records/employee.h"
#include "net/rowstream.h"
#include "server/client_session.h"
#include "server/store/database.h"

namespace {

using testing_support::ClientSession;

// One server is shared by the whole suite, so rows written by one test remain for the next. Each
// test opens its own connection to the server's database in SetUp to check what its requests
// wrote.
struct Admin : testing_support::SharedServer<Admin> {
    std::unique_ptr<store::Database> db;
    void SetUp() override { db = testing_support::openServerDb(server); }

    // Yields -1 when the query returns no value, so a missing row shows as a failed comparison.
    int64_t count(const std::string& sql) { return db->scalarInt(sql).value_or(-1); }
    int userId(const std::string& name) {
        return static_cast<int>(db->scalarInt("SELECT id FROM users WHERE name=?", name).value_or(-1));
    }

    // Sends one packet and reads the reply into the same packet through RoundTrip, then returns
    // it. Callers read status and payload from the reply.
    static net::NetPacket command(ClientSession& s, uint16_t cls, uint16_t op, int32_t status, uint16_t selector = 0,
                                  uint32_t length = 0, const std::string& payload = {}) {
        net::NetPacket p(cls, op);
        p.status = status;
        p.selector = selector;
        if (!payload.empty()) p.setPayloadText(payload);
        // A given payload keeps the length setPayloadText computed; otherwise the caller's length
        // is sent as a plain number.
        p.length = payload.empty() ? length : p.length;
        EXPECT_TRUE(net::RoundTrip(s.conn, p));
        return p;
    }
    // A chain of rows without ids, `columns` strings each; status -1 gives no rows.
    static std::vector<std::vector<std::string>> chain(ClientSession& s, net::NetPacket p, int columns,
                                                       bool ids = false, const std::string& text = {},
                                                       int* result = nullptr) {
        // Collects each payload of the reply chain into rows of `columns` texts.
        net::RowVector rows(columns);
        // Without text the packet goes out as it is; with text, SendWithText decides between
        // inline and block and enforces the size limit.
        EXPECT_TRUE(text.empty() ? net::SendPacket(s.conn, p) : net::SendWithText(p, s.conn, text));
        // The result is 1 when the chain ends normally; a refused request gives -1, as the
        // home-panel test expects.
        int r = net::ReceiveChain("", s.conn, p, [&](std::span<const char> b) { net::AppendRows(b, rows, ids); });
        if (result) *result = r;
        std::vector<std::vector<std::string>> out;
        for (auto& [id, t] : rows.rows) {
            // With ids, the id is put back as the first string, so callers index each row as id
            // followed by its columns.
            if (ids) t.insert(t.begin(), std::to_string(id));
            out.push_back(t);
        }
        return out;
    }
};

// ---- the department filter ----------------------------------------------------------------------

TEST_F(Admin, PlainUserSeesOnlyTheStaffOfTheirDepartmentsEverywhere) {
    auto clerk = login("clerk");
    auto admin = login("admin");
    ASSERT_TRUE(clerk && admin);
    // mine selects the clerk's departments. Every check below compares against the SQL count
    // inside or outside that set.
    const int clerkId = userId("clerk");
    const std::string mine = "SELECT Dep_Id FROM user_departments WHERE user_id=" + std::to_string(clerkId);
    ASSERT_GT(count("SELECT COUNT(*) FROM (" + mine + ")"), 0);
    // The smallest employee id inside and outside the clerk's departments; both must exist or the
    // filter checks prove nothing.
    const int64_t inside = count("SELECT MIN(EmpId) FROM employees WHERE Dep_Id IN (" + mine + ")");
    const int64_t outside = count("SELECT MIN(EmpId) FROM employees WHERE Dep_Id NOT IN (" + mine + ")");
    ASSERT_GT(inside, 0);
    ASSERT_GT(outside, 0);
    // The smallest leave record belonging to an outside employee, as text so it can be sent as a
    // payload.
    const std::string leaveOutside =
        std::to_string(count("SELECT MIN(Afl_Id) FROM ask_for_leave r JOIN employees e ON e.EmpId=r.EmpId "
                             "WHERE e.Dep_Id NOT IN (" + mine + ")"));

    // Paged queries: rows and totals, for staff and for a record view.
    struct Paged {
        // Sent as the selector of the paged query.
        int type;
        const char* countSql; // every record of the view, joined to its employee as e
    };
    const Paged paged[] = {
        {8, "SELECT COUNT(*) FROM employees e"},
        {31, "SELECT COUNT(*) FROM ask_for_leave r JOIN employees e ON e.EmpId=r.EmpId"},
        {42, "SELECT COUNT(*) FROM attendance r JOIN employees e ON e.EmpId=r.EmpId"},
    };
    // Each user asks for page 1 of each view with a text of "\n". The chain must end with 1 and be
    // followed by a summary packet. The clerk's total must equal the count fenced to his
    // departments, for example "... FROM employees e WHERE e.Dep_Id IN (SELECT Dep_Id ...)", and
    // the admin's total must equal the unfenced count.
    for (const auto& k : paged) {
        SCOPED_TRACE(k.type);
        for (auto* who : {clerk.get(), admin.get()}) {
            net::NetPacket p(0x10, 0x02);
            p.selector = static_cast<uint16_t>(k.type);
            p.setText1("1");
            int result = 0;
            chain(*who, p, 1, true, "\n", &result);
            ASSERT_EQ(result, 1);
            net::QuerySummary summary;
            ASSERT_TRUE(net::ReadQuerySummary(who->conn, summary, ""));
            const std::string fence = who == clerk.get() ? " WHERE e.Dep_Id IN (" + mine + ")" : "";
            EXPECT_EQ(summary.total, std::to_string(count(k.countSql + fence))) << (who == clerk.get() ? "clerk" : "admin");
        }
    }

    struct Case {
        const char* what;
        std::function<bool(ClientSession&)> reaches; // whether the outside employee's data came back
    };
    // Each case asks whether the outside employee's data came back. The clerk must be refused in
    // each case, and the admin must get it in each case.
    const Case cases[] = {
        {"chooser", [&](ClientSession& s) {
             net::NetPacket p(0x05, 0x10);
             // A chooser query filtered to the outside employee's id; any row back means the
             // filter let it through.
             auto rows = chain(s, p, 7, true, "EmpId=" + std::to_string(outside));
             return !rows.empty();
         }},
        {"chooser totals", [&](ClientSession& s) {
             net::NetPacket p(0x05, 0x10);
             // Unfiltered, reaching means every employee came back. The clerk should see only his
             // departments' staff, so fewer.
             auto rows = chain(s, p, 7, true, "");
             return static_cast<int64_t>(rows.size()) == count("SELECT COUNT(*) FROM employees");
         }},
        {"names of ids", [&](ClientSession& s) {
             net::NetPacket p(0x05, 0x11);
             auto rows = chain(s, p, 1, false, std::to_string(outside));
             return !rows.empty();
         }},
        {"names of record ids", [&](ClientSession& s) {
             net::NetPacket p(0x05, 0x11);
             // Status 31 makes the payload ids record ids of that view rather than employee ids.
             p.status = 31;
             auto rows = chain(s, p, 1, false, leaveOutside);
             return !rows.empty();
         }},
        {"employee fetch", [&](ClientSession& s) {
             // A fetched employee is followed by the record and the photo: a fresh session reads
             // only the head, so the shared one stays in step.
             auto fresh = login(s.userId == userId("clerk") ? "clerk" : "admin");
             net::NetPacket p(0x0E, 0x04);
             p.status = static_cast<int32_t>(outside);
             // Status -1 in the reply means the fetch was refused.
             EXPECT_TRUE(net::RoundTrip(fresh->conn, p));
             return p.status != -1;
         }},
        {"audit state", [&](ClientSession& s) {
             // Asks the audit state of the outside leave record, with 31 as the selector; -1 means
             // refused.
             return command(s, 0x05, 0x09, std::stoi(leaveOutside), 31).status != -1;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.reaches(*clerk));
        EXPECT_TRUE(c.reaches(*admin));
        // A refusal must not close the clerk's connection, because the following cases reuse it.
        EXPECT_TRUE(clerk->conn.isOpen());
    }

    // Writes to staff outside are refused and change nothing: delete a record, audit it.
    const int64_t leaves = count("SELECT COUNT(*) FROM ask_for_leave");
    {
        // Deleting the outside leave record through the clerk must give a negative status and
        // leave the table's count unchanged.
        net::NetPacket p(0x30, 0x02);
        p.selector = 31;
        ASSERT_TRUE(net::SendWithText(p, clerk->conn, leaveOutside));
        ASSERT_TRUE(net::RecvPacket(clerk->conn, p));
        EXPECT_LT(p.status, 0);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM ask_for_leave"), leaves);
    const int64_t audits = count("SELECT COUNT(*) FROM record_audits");
    // Auditing the outside record must be refused without adding an audit row.
    EXPECT_LT(command(*clerk, 0x05, 0x08, std::stoi(leaveOutside), 31, 1).status, 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM record_audits"), audits);
    // The names inside still come back.
    net::NetPacket names(0x05, 0x11);
    // The same request for an inside id returns exactly one name, so the refusals above come from
    // the department filter and not from a malformed request.
    EXPECT_EQ(chain(*clerk, names, 1, false, std::to_string(inside)).size(), 1u);
}

// ---- users and rights ------------------------------------------------------------------------------

TEST_F(Admin, RightChangeCodesReachTheNodeAndItsSubtreeInOneGo) {
    auto admin = login("admin");
    ASSERT_TRUE(admin);
    const int clerk = userId("clerk");
    // top is a unit, and leaf is one of the departments counted inside it.
    const int64_t top = count("SELECT Dep_Id FROM departments WHERE Dep_Name='营销中心'");
    const int64_t leaf = count("SELECT Dep_Id FROM departments WHERE Dep_Name='华东销售部'");
    const std::string granted = "SELECT COUNT(*) FROM user_departments WHERE user_id=" + std::to_string(clerk);
    // underTop counts the clerk's grants within top and the departments whose Dep_TopId is top;
    // unitSize is the size of that same set.
    const std::string underTop = granted + " AND Dep_Id IN (SELECT Dep_Id FROM departments WHERE Dep_Id=" +
                                 std::to_string(top) + " OR Dep_TopId=" + std::to_string(top) + ")";
    const int64_t unitSize = count("SELECT COUNT(*) FROM departments WHERE Dep_Id=" + std::to_string(top) +
                                   " OR Dep_TopId=" + std::to_string(top));
    const int64_t all = count("SELECT COUNT(*) FROM departments");
    const int64_t before = count(granted);
    // The clerk must start with no grant under top, or the first step's count would be off.
    ASSERT_EQ(count(underTop), 0);

    struct Step {
        int64_t node;
        uint32_t code;
        std::string sql;
        int64_t expect;
    };
    const Step steps[] = {
        {top, 3, underTop, unitSize},      // the unit with everything below it
        {leaf, 0, underTop, unitSize - 1}, // one department off
        {top, 2, underTop, 0},             // the unit and everything below it off
        {leaf, 1, underTop, 1},            // a single department on
        {0, 5, granted, all},              // everything
        {0, 4, granted, 0},                // nothing
    };
    // Steps build on each other. After code 3 grants the whole unit, code 0 on leaf leaves
    // unitSize-1; code 2 then clears the unit and code 1 turns on leaf alone. Each step must
    // answer status 1.
    for (const auto& s : steps) {
        SCOPED_TRACE(std::to_string(s.node) + " code " + std::to_string(s.code));
        EXPECT_EQ(command(*admin, 0x1B, 0x0A, clerk, static_cast<uint16_t>(s.node), s.code).status, 1);
        EXPECT_EQ(count(s.sql), s.expect);
    }
    // Put back what the other tests rely on.
    command(*admin, 0x1B, 0x0A, clerk, 0, 4);
    // After code 4 cleared everything, granting these two units with code 3 restores the clerk's
    // departments. The comparison with before confirms the restore.
    for (const char* unit : {"总部", "生产中心"})
        command(*admin, 0x1B, 0x0A, clerk,
                static_cast<uint16_t>(count(std::string("SELECT Dep_Id FROM departments WHERE Dep_Name='") + unit + "'")), 3);
    EXPECT_EQ(count(granted), before);

    // Functions: a group node covers its functions; the check rows then show them.
    const std::string fns = "SELECT COUNT(*) FROM user_rights WHERE value<>0 AND grp=11 AND user_id=" + std::to_string(clerk);
    // Node 11*16 = 176 stands for group 11. Code 3 on it must turn on every function of the group.
    EXPECT_EQ(command(*admin, 0x1B, 0x09, clerk, 11 * 16, 3).status, 1);
    EXPECT_EQ(count(fns), count("SELECT COUNT(*) FROM app_functions WHERE grp=11"));
    net::NetPacket checks(0x1B, 0x05);
    checks.status = clerk;
    auto rows = chain(*admin, checks, 4);
    // The row for node 178 (group 11, function 2) must show value 1 and 176 as its third column.
    auto row = std::find_if(rows.begin(), rows.end(), [](auto& r) { return r[0] == std::to_string(11 * 16 + 2); });
    ASSERT_NE(row, rows.end());
    EXPECT_EQ((*row)[1], "1");
    EXPECT_EQ((*row)[2], std::to_string(11 * 16));
    // Code 0 on one function node turns off just that function, leaving one fewer than the group's
    // total.
    EXPECT_EQ(command(*admin, 0x1B, 0x09, clerk, 11 * 16 + 2, 0).status, 1); // one function off
    EXPECT_EQ(count(fns), count("SELECT COUNT(*) FROM app_functions WHERE grp=11") - 1);
    EXPECT_EQ(command(*admin, 0x1B, 0x09, clerk, 11 * 16, 2).status, 1);
    EXPECT_EQ(count(fns), 0);
    // An unknown node or code is refused and changes nothing.
    EXPECT_LE(command(*admin, 0x1B, 0x09, clerk, 4095 * 16, 3).status, 0);
    EXPECT_LE(command(*admin, 0x1B, 0x0A, clerk, 1, 9).status, 0);
}

TEST_F(Admin, RefusalsFollowTheLevelRules) {
    auto admin = login("admin");
    auto manager = login("manager");
    auto clerk = login("clerk");
    ASSERT_TRUE(admin && manager && clerk);
    const int adminId = userId("admin"), managerId = userId("manager"), clerkId = userId("clerk");
    // Packs the target's granted rights and departments into one number, for example 12 rights and
    // 3 departments give 12003. Either change shows as long as departments stay under 1000.
    auto rightsOf = [&](int id) {
        return count("SELECT COUNT(*) FROM user_rights WHERE value<>0 AND user_id=" + std::to_string(id)) * 1000 +
               count("SELECT COUNT(*) FROM user_departments WHERE user_id=" + std::to_string(id));
    };
    struct Case {
        const char* what;
        ClientSession* who;
        uint16_t op;
        int32_t target;
        uint32_t length;
    };
    const Case refused[] = {
        {"own function rights", manager.get(), 0x09, managerId, 5},
        {"own department rights", admin.get(), 0x0A, adminId, 4},
        {"plain user changes rights", clerk.get(), 0x09, managerId, 5},
        {"plain user adds a user", clerk.get(), 0x01, 1, 0},
        {"plain user deletes a user", clerk.get(), 0x02, managerId, 0},
        {"plain user renames another", clerk.get(), 0x03, managerId, 0},
        {"administrator changes an administrator's rights", manager.get(), 0x0A, adminId, 5},
        {"administrator grants administrator", manager.get(), 0x0B, clerkId, 0},
        {"administrator deletes an administrator", manager.get(), 0x02, adminId, 0},
        {"nobody deletes themselves", admin.get(), 0x02, adminId, 0},
        {"nobody takes their own level", admin.get(), 0x0C, adminId, 0},
        {"administrator takes a level", manager.get(), 0x0C, adminId, 0},
    };
    const int64_t users = count("SELECT COUNT(*) FROM users");
    const std::string levels = "SELECT group_concat(name || level) FROM users";
    const std::string before = *db->scalarText(levels);
    // Every refused request must answer with a negative status and leave the target's rights and
    // departments as they were.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        const int64_t r = rightsOf(c.target);
        net::NetPacket p(0x1B, c.op);
        p.status = c.target;
        p.length = c.length;
        // Deletes go with selector 1, as the user deletion in AUserStandsForOneEmployee does.
        p.selector = c.op == 0x02 ? 1 : 0;
        // Adding and renaming carry the name and password in the two text fields, with length 0.
        if (c.op == 0x01 || c.op == 0x03) {
            p.setText1("x-user");
            p.setText2("x-pass");
            p.length = 0;
        }
        ASSERT_TRUE(net::RoundTrip(c.who->conn, p));
        EXPECT_LT(p.status, 0) << p.payloadStr();
        EXPECT_EQ(rightsOf(c.target), r);
    }
    // No user was added or removed, and no name or level changed.
    EXPECT_EQ(count("SELECT COUNT(*) FROM users"), users);
    EXPECT_EQ(*db->scalarText(levels), before);

    // What each level may do: a plain user their own password; an administrator a plain user's
    // rights; the super administrator levels.
    net::NetPacket own(0x1B, 0x03);
    // The clerk resets his own password to the current one, so later logins with clerkPassword
    // still work.
    own.status = clerkId;
    own.setText1("clerk");
    own.setText2(server.clerkPassword);
    own.length = 0;
    ASSERT_TRUE(net::RoundTrip(clerk->conn, own));
    EXPECT_GT(own.status, 0) << own.payloadStr();
    // The manager sets and then clears 1 for selector 6 on the clerk, so the clerk ends as he
    // started.
    EXPECT_EQ(command(*manager, 0x1B, 0x10, clerkId, 6, 1).status, 1);
    EXPECT_EQ(command(*manager, 0x1B, 0x10, clerkId, 6, 0).status, 1);
    // The super administrator grants level 1 and then takes it back, so the clerk is left at level
    // 0 for the other tests.
    EXPECT_EQ(command(*admin, 0x1B, 0x0B, clerkId).status, 1);
    EXPECT_EQ(count("SELECT level FROM users WHERE id=" + std::to_string(clerkId)), 1);
    EXPECT_EQ(command(*admin, 0x1B, 0x0C, clerkId).status, 1);
    EXPECT_EQ(count("SELECT level FROM users WHERE id=" + std::to_string(clerkId)), 0);
}

TEST_F(Admin, AUserStandsForOneEmployee) {
    auto manager = login("manager");
    ASSERT_TRUE(manager);
    const int64_t emp = count("SELECT MAX(EmpId) FROM employees");
    // The status carries the employee id; the reply status is the new user's id, or negative on
    // refusal.
    auto add = [&](int64_t e, const char* name) {
        net::NetPacket p(0x1B, 0x01);
        p.status = static_cast<int32_t>(e);
        p.setText1(name);
        p.setText2("secret-1");
        p.length = 0;
        EXPECT_TRUE(net::RoundTrip(manager->conn, p));
        return p.status;
    };
    const int32_t id = add(emp, "新用户");
    ASSERT_GT(id, 0);
    // The new user is bound to that employee and starts at level 0.
    EXPECT_EQ(count("SELECT emp_id FROM users WHERE id=" + std::to_string(id)), emp);
    EXPECT_EQ(count("SELECT level FROM users WHERE id=" + std::to_string(id)), 0);
    EXPECT_LT(add(emp, "另一个"), 0);         // the employee has a user already
    EXPECT_LT(add(emp - 1, "新用户"), 0);     // the name is taken
    EXPECT_LT(add(99999999, "无此员工"), 0); // no such employee
    // The new user logs in and, without departments, sees no staff.
    ClientSession s;
    ASSERT_TRUE(s.connect(server));
    // The login returns the new user's id. With no departments granted, the chooser returns no
    // staff.
    ASSERT_EQ(s.login("新用户", "secret-1"), id);
    net::NetPacket p(0x05, 0x10);
    EXPECT_TRUE(chain(s, p, 7, true, "").empty());
    // Deleting the user again, with selector 1, keeps the shared database as it was.
    EXPECT_EQ(command(*manager, 0x1B, 0x02, id, 1).status, 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM users WHERE id=" + std::to_string(id)), 0);
}

// ---- dictionaries ----------------------------------------------------------------------------------

TEST_F(Admin, DictionaryNamesAreUniqueBoundedAndSystemItemsStay) {
    auto manager = login("manager");
    auto clerk = login("clerk");
    ASSERT_TRUE(manager && clerk);
    // The name goes into the payload as GBK. length is set afterwards because it carries the
    // caller's number, an item's order when adding items, as the Dit_Order checks show.
    auto send = [&](ClientSession& s, uint16_t op, int32_t status, const std::string& name, uint32_t length = 0,
                    uint16_t selector = 0) {
        net::NetPacket p(0x0F, op);
        p.status = status;
        p.selector = selector;
        net::putField(p.payload, sizeof p.payload, net::toGbk(name));
        p.length = length;
        EXPECT_TRUE(net::RoundTrip(s.conn, p));
        return p.status;
    };
    const std::string c19(19, 'a');
    struct Case {
        const char* what;
        uint16_t op;
        std::string name;
        bool accepted;
    };
    const std::string zh = "字"; // two GBK bytes
    // Index names are bounded at 39 GBK bytes, so 19 Chinese characters plus one letter (39 bytes)
    // pass and 20 characters (40 bytes) do not; an empty name is refused.
    const Case names[] = {
        {"39-byte index", 0x07, std::string(39, 'i'), true},
        {"40-byte index", 0x07, std::string(40, 'j'), false},
        {"index of 19 Chinese and one letter (39 bytes)", 0x07, [&] { std::string s; for (int i = 0; i < 19; ++i) s += zh; return s + "k"; }(), true},
        {"index of 20 Chinese (40 bytes)", 0x07, [&] { std::string s; for (int i = 0; i < 20; ++i) s += zh; return s; }(), false},
        {"empty index", 0x07, "", false},
    };
    for (const auto& c : names) {
        SCOPED_TRACE(c.what);
        // Acceptance means a positive index id came back.
        EXPECT_EQ(send(*manager, c.op, 0, c.name) > 0, c.accepted);
    }
    const int32_t idx = send(*manager, 0x07, 0, "测试字典");
    ASSERT_GT(idx, 0);
    // A repeated name gives -2.
    EXPECT_EQ(send(*manager, 0x07, 0, "测试字典"), -2);
    EXPECT_EQ(send(*manager, 0x07, 0, "sex"), -2); // a key is a name too
    // An item name may take 49 bytes; 50 gives -1.
    EXPECT_GT(send(*manager, 0x08, idx, std::string(49, 'd'), 7), 0);
    EXPECT_EQ(send(*manager, 0x08, idx, std::string(50, 'e'), 7), -1);
    const int32_t item = send(*manager, 0x08, idx, "甲", 3);
    ASSERT_GT(item, 0);
    EXPECT_EQ(count("SELECT Dit_Order FROM dict_items WHERE Dit_Id=" + std::to_string(item)), 3);
    EXPECT_EQ(send(*manager, 0x08, idx, "甲", 4), -2);
    // Op 0x0A renames an item and takes its new order from the selector, so item becomes "乙" with
    // order 9 and the reply is 0.
    EXPECT_EQ(send(*manager, 0x0A, item, "乙", 0, 9), 0);
    EXPECT_EQ(*db->scalarText("SELECT Dit_Name || Dit_Order FROM dict_items WHERE Dit_Id=?", item), "乙9");
    EXPECT_EQ(send(*clerk, 0x08, idx, "丙", 1), -1); // plain users only read

    // System items: re-sorted but not renamed; not deleted; system indexes neither.
    const int64_t male = count("SELECT Dit_Id FROM dict_items WHERE Dic_Id=1 AND Dit_Name='男'");
    // On a system item the rename is ignored but the new order 5 is applied, and the reply is
    // still not negative.
    EXPECT_GE(send(*manager, 0x0A, static_cast<int32_t>(male), "公", 0, 5), 0);
    EXPECT_EQ(*db->scalarText("SELECT Dit_Name || Dit_Order FROM dict_items WHERE Dit_Id=?", male), "男5");
    // Deleting a system item, renaming system index 1 and deleting it are all refused with -1.
    EXPECT_EQ(send(*manager, 0x0C, static_cast<int32_t>(male), ""), -1);
    EXPECT_EQ(send(*manager, 0x09, 1, "性别2"), -1);
    EXPECT_EQ(send(*manager, 0x0B, 1, ""), -1);
    // Each of these keys must be marked as a system index.
    for (const char* key : {"Lea_Type", "Lea_Because", "Pec_type", "Sap_Unit", "roo_type", "Wel_Type"})
        EXPECT_EQ(count(std::string("SELECT Dic_System FROM dict_index WHERE Dic_Key='") + key + "'"), 1) << key;
    // Deleting the test index also removes its items.
    EXPECT_EQ(send(*manager, 0x0B, idx, ""), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM dict_items WHERE Dic_Id=" + std::to_string(idx)), 0);
}

// ---- home page ---------------------------------------------------------------------------------------

TEST_F(Admin, HomePanelsCountTheDataOfTheUsersDepartments) {
    auto clerk = login("clerk");
    auto admin = login("admin");
    ASSERT_TRUE(clerk && admin);
    net::NetPacket modules(0x02, 0x05);
    // Each module row has 16 columns. The clerk is granted 4 panels and the admin all 6.
    auto clerkPanels = chain(*clerk, modules, 16);
    EXPECT_EQ(clerkPanels.size(), 4u);
    auto all = chain(*admin, modules, 16);
    ASSERT_EQ(all.size(), 6u);

    // The month comes from SQLite's local time as two digits, matching substr(Birthday, 6, 2) in
    // the expected counts.
    const std::string month = *db->scalarText("SELECT strftime('%m', 'now', 'localtime')");
    const int clerkId = userId("clerk");
    struct Case {
        ClientSession* who;
        std::string sql;
    };
    const std::string birthdays = "SELECT COUNT(*) FROM employees e WHERE substr(e.Birthday, 6, 2)='" + month +
                                  "' AND e.State<>'离职'";
    const Case cases[] = {
        {admin.get(), birthdays},
        {clerk.get(), birthdays + " AND e.Dep_Id IN (SELECT Dep_Id FROM user_departments WHERE user_id=" +
                          std::to_string(clerkId) + ")"},
    };
    for (const auto& c : cases) {
        net::NetPacket p(0x02, 0x06);
        p.status = 3; // birthdays this month: five columns
        auto cells = chain(*c.who, p, 1);
        // Each cell arrives as its own one-column row, five per employee, so 15 cells mean 3
        // birthdays.
        ASSERT_EQ(cells.size() % 5, 0u);
        EXPECT_EQ(static_cast<int64_t>(cells.size() / 5), count(c.sql));
        for (auto& t : cells) EXPECT_FALSE(t[0].find_first_not_of(' ') == std::string::npos); // never blank
    }
    // Panels not granted are not served.
    net::NetPacket p(0x02, 0x06);
    // Panel 6 is not among the clerk's modules, so the chain ends with -1 and no rows.
    p.status = 6;
    int result = 0;
    chain(*clerk, p, 1, false, {}, &result);
    EXPECT_EQ(result, -1);
    // Awaiting audit: one row per view with records nobody audited yet, counted.
    p.status = 6;
    auto audit = chain(*admin, p, 1);
    ASSERT_FALSE(audit.empty());
    // Rows alternate between a view name and its count. The first pair must be the schedule view
    // and its unaudited count in view 9.
    EXPECT_EQ(audit[0][0], "排班");
    EXPECT_EQ(audit[1][0], std::to_string(count("SELECT COUNT(*) FROM schedules r WHERE NOT EXISTS (SELECT 1 FROM "
                                                 "record_audits a WHERE a.ViewType=9 AND a.RecId=r.Pai_Id)")));
}

} // namespace
