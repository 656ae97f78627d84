// Contracts, changes, resignations and reinstatements through the real server: what each does to
// the employee, and what it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/server_db.h"
#include "shared_server_db.h"
#include "net/gbk.h"
#include "net/records/employee.h"
#include "net/records/personnel.h"
#include "server/handlers/personnel/personnel.h"
#include "server/store/database.h"

using testing_support::ClientSession;

namespace {

// One reply as the tests read it: status 0 or above is a record id, -1 is a refusal that carries
// no reason, and values below -1 are refusals whose reason is in text. The helpers below return
// -100 with "lost" when the connection fails, so a broken stream is never mistaken for a refusal.
struct Reply {
    int32_t status;
    std::string text;
};

// The helpers below talk to the running server through a ClientSession. They then read the
// server's own database through the shared db handle to check what each request changed.
struct Personnel : testing_support::SharedServerWithDb<Personnel> {

    // A batch write: the id list, the block, one reply per id (stops at -1, as the client does).
    template <class R>
    static std::vector<Reply> batch(ClientSession& s, uint16_t op, uint16_t type, const std::string& ids, const R& r) {
        // Class 0x30 carries the operation in op and the record type in selector. The ids go out
        // as text, and the raw record bytes follow them.
        net::NetPacket p(0x30, op);
        p.selector = type;
        std::vector<Reply> out;
        // The record is sent as sizeof r raw bytes, so R must be the fixed wire layout. If either
        // send fails, an empty list comes back, and callers catch that through their size checks.
        if (!net::SendWithText(p, s.conn, ids) || !net::SendAll(s.conn, &r, sizeof r)) return out;
        // One reply is expected per comma-separated id. For example, "4,9,12" has two commas and
        // gives three replies. Empty ids give zero, and no reply is read.
        int n = ids.empty() ? 0 : 1 + static_cast<int>(std::count(ids.begin(), ids.end(), ','));
        for (int i = 0; i < n; ++i) {
            net::NetPacket q;
            // A failed receive ends the list early, so a short result means the stream broke.
            if (!net::RecvPacket(s.conn, q)) break;
            out.push_back({q.status, q.payloadStr()});
            if (q.status == -1) break;
        }
        return out;
    }
    // The record fetch; status -1 leaves the record untouched.
    template <class R> static Reply fetch(ClientSession& s, uint16_t cls, uint16_t op, uint16_t type, int32_t id, R& r) {
        // The id travels out in status, and the server's answer comes back in the same packet,
        // replacing it.
        net::NetPacket p(cls, op);
        p.selector = type;
        p.status = id;
        if (!net::RoundTrip(s.conn, p)) return {-100, "lost"};
        // The record body follows only when status is not -1. Reading it on a refusal would
        // swallow bytes meant for the next request and put the stream out of step.
        if (p.status == -1) return {-1, p.payloadStr()};
        if (!net::RecvAll(s.conn, &r, sizeof r)) return {-100, "lost"};
        return {p.status, p.payloadStr()};
    }
    // Reinstatement goes out as class 0x07 with the resignation id in status. The record length is
    // set by hand here, because there is no id text to send before the block. The reply status is
    // the resignation id on success (see the reinstatement test).
    static Reply release(ClientSession& s, uint16_t op, int32_t id, const net::ReinstatementRecord& r) {
        net::NetPacket p(0x07, op);
        p.status = id;
        p.length = sizeof r;
        if (!net::SendPacket(s.conn, p) || !net::SendAll(s.conn, &r, sizeof r) || !net::RecvPacket(s.conn, p))
            return {-100, "lost"};
        return {p.status, p.payloadStr()};
    }

    // A snapshot of the employee columns the tests compare. It stays empty strings and dep 0 when
    // no row matches.
    struct Emp {
        std::string jobnum, state, position;
        int64_t dep = 0;
    };
    static Emp employee(int64_t id) {
        // COALESCE makes an unset Position read as "", so it compares like any other text.
        auto st = db->prepare("SELECT Jobnum, State, COALESCE(Position, ''), Dep_Id FROM employees WHERE EmpId=?");
        st->args(id);
        Emp e;
        if (st->step()) e = {st->text(0), st->text(1), st->text(2), st->i64(3)};
        return e;
    }
    // Employees in service with nothing waiting, by id; distinct per call.
    static std::vector<int64_t> inService(int n) {
        // The static cursor survives across calls and tests in this process. Each call therefore
        // returns only ids above every id handed out before, and no test picks an employee another
        // test has already moved or dismissed. If a call finds nothing, the cursor is left where
        // it was.
        static int64_t after = 0;
        std::vector<int64_t> out;
        // Only rows not in the '离职' state and with no leave_applies row are picked, so a
        // resignation or reinstatement cannot collide with history already on record.
        auto st = db->prepare("SELECT EmpId FROM employees e WHERE State<>'离职' AND EmpId>? AND NOT EXISTS "
                              "(SELECT 1 FROM leave_applies l WHERE l.EmpId=e.EmpId) ORDER BY EmpId LIMIT ?");
        st->args(after, n);
        while (st->step()) out.push_back(st->i64(0));
        if (!out.empty()) after = out.back();
        return out;
    }
    static int64_t otherDepartment(int64_t than) {
        // Gives the lowest department id other than than, or 0 when there is none.
        // otherDepartment(0) therefore yields the lowest Dep_Id other than 0.
        return db->scalarInt("SELECT Dep_Id FROM departments WHERE Dep_Id<>? ORDER BY Dep_Id LIMIT 1", than).value_or(0);
    }
    static std::string ids(const std::vector<int64_t>& v) {
        std::string s;
        // Joins ids with commas, with no trailing comma. For example, {3, 7} becomes "3,7", and an
        // empty list becomes "".
        for (auto id : v) s += (s.empty() ? "" : ",") + std::to_string(id);
        return s;
    }
    static net::ContractRecord contract(const char* begin, const char* end, const char* remark) {
        // Value-initialising zeroes every field the call does not set, so no stray bytes go out on
        // the wire.
        net::ContractRecord r{};
        r.years = 1;
        r.months = 0;
        net::setField(r.begin, begin);
        net::setField(r.end, end);
        net::setField(r.remark, remark);
        return r;
    }
    static net::PersonChangeRecord change(int64_t dep, const std::string& date, const char* position) {
        net::PersonChangeRecord r{};
        // The wire field is 32-bit, so the department id is narrowed here.
        r.depId = static_cast<int32_t>(dep);
        net::setField(r.date, date);
        net::setField(r.type, "调岗");
        net::setField(r.position, position);
        return r;
    }
    static net::ResignationRecord leave(const std::string& date) {
        net::ResignationRecord r{};
        r.handover = 1;
        net::setField(r.date, date);
        net::setField(r.type, "辞职");
        net::setField(r.reason, "个人发展");
        net::setField(r.evaluation, "良好");
        return r;
    }
    static net::ReinstatementRecord reinstatement(const std::string& job, int64_t dep, const std::string& date) {
        net::ReinstatementRecord r{};
        r.depId = static_cast<int32_t>(dep);
        net::setField(r.jobNum, job);
        net::setField(r.date, date);
        net::setField(r.position, "主管");
        net::setField(r.depName, "某部门");
        return r;
    }
};

// Replies come back in the order the ids were sent. The status of each is the new compacts row for
// the matching employee.
TEST_F(Personnel, ContractForThreeIsStoredFetchedAndModifiedTogether) {
    auto s = login("manager");
    ASSERT_TRUE(s);
    auto emps = inService(3);
    ASSERT_EQ(emps.size(), 3u);
    auto replies = batch(*s, 0x01, 83, ids(emps), contract("2024-03-31", "2025-03-01", "首签"));
    ASSERT_EQ(replies.size(), 3u);
    std::vector<int64_t> recs;
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_GE(replies[i].status, 0) << replies[i].text;
        recs.push_back(replies[i].status);
        EXPECT_EQ(db->scalarInt("SELECT EmpId FROM compacts WHERE com_Id=?", recs.back()).value_or(0), emps[i]);
    }
    net::ContractRecord got{};
    // The fetch takes the record id in the 32-bit status field, hence the cast.
    ASSERT_GE(fetch(*s, 0x31, 0, 83, static_cast<int32_t>(recs[0]), got).status, 0);
    EXPECT_EQ(net::getField(got.begin), "2024-03-31");
    EXPECT_EQ(net::getField(got.remark), "首签");

    // Modify carries the view's record ids, and every one of them is rewritten.
    replies = batch(*s, 0x03, 83, ids({recs[0], recs[2]}), contract("2024-04-01", "2026-04-01", "续签"));
    ASSERT_EQ(replies.size(), 2u);
    // The modify replies echo the record ids in the order they were listed.
    EXPECT_EQ(replies[0].status, recs[0]);
    EXPECT_EQ(replies[1].status, recs[2]);
    for (auto id : {recs[0], recs[2]})
        EXPECT_EQ(db->scalarText("SELECT com_Remark FROM compacts WHERE com_Id=?", id).value_or(""), "续签");
    // The record left out of the modify list keeps its first remark, so only listed ids are
    // touched.
    EXPECT_EQ(db->scalarText("SELECT com_Remark FROM compacts WHERE com_Id=?", recs[1]).value_or(""), "首签");
}

TEST_F(Personnel, FetchOfAnUnknownRecordOrAnotherTypeIsRefused) {
    auto s = login("manager");
    ASSERT_TRUE(s);
    net::ContractRecord r{};
    // An id with no record is refused with -1 and no body.
    EXPECT_EQ(fetch(*s, 0x31, 0, 83, 999999, r).status, -1);
    EXPECT_EQ(fetch(*s, 0x31, 0, 16, 1, r).status, -1); // the reinstatement view has no batch form
    // The connection is still in step afterwards.
    auto pec = db->scalarInt("SELECT MIN(Pec_Id) FROM person_changes").value_or(0);
    net::PersonChangeRecord c{};
    EXPECT_GE(fetch(*s, 0x31, 0, 82, static_cast<int32_t>(pec), c).status, 0);
    EXPECT_GE(c.depId, 1);
}

TEST_F(Personnel, ChangeResignationAndReinstatementMoveTheEmployee) {
    auto s = login("manager");
    ASSERT_TRUE(s);
    // Dating the change today makes it take effect at once, unlike the future-dated change in a
    // later test.
    const std::string today = virud::todayText();
    int64_t emp = inService(1).at(0);
    Emp before = employee(emp);
    // Moving to a different department makes the move observable on the employee row.
    int64_t dep = otherDepartment(before.dep);

    auto r = batch(*s, 0x01, 82, std::to_string(emp), change(dep, today, "总监"));
    ASSERT_EQ(r.size(), 1u);
    ASSERT_GE(r[0].status, 0) << r[0].text;
    Emp moved = employee(emp);
    EXPECT_EQ(moved.dep, dep);
    EXPECT_EQ(moved.position, "总监");
    // The change record keeps the department the employee left.
    EXPECT_EQ(db->scalarInt("SELECT Pec_DepOld FROM person_changes WHERE Pec_Id=?", r[0].status).value_or(0),
              before.dep);

    r = batch(*s, 0x01, 11, std::to_string(emp), leave(today));
    ASSERT_EQ(r.size(), 1u);
    ASSERT_GE(r[0].status, 0) << r[0].text;
    // The resignation's record id is the key that the reinstatement and the reinstatement fetch
    // use.
    const int32_t leaId = r[0].status;
    EXPECT_EQ(employee(emp).state, "离职");
    // A second resignation of someone who has left is refused with a reason.
    r = batch(*s, 0x01, 11, std::to_string(emp), leave(today));
    ASSERT_EQ(r.size(), 1u);
    // Below -1, not -1: this is a reasoned refusal, which also means batch reads on instead of
    // stopping.
    EXPECT_LT(r[0].status, -1);
    EXPECT_NE(r[0].text.find("已离职"), std::string::npos) << r[0].text;

    // A new job number is given. The old one must then stay reserved for this employee, as the
    // reserved_jobnums check below shows.
    const std::string newJob = before.jobnum + "B";
    auto back = release(*s, 0x01, leaId, reinstatement(newJob, before.dep, today));
    ASSERT_EQ(back.status, leaId) << back.text;
    Emp after = employee(emp);
    EXPECT_EQ(after.state, "在职");
    EXPECT_EQ(after.jobnum, newJob);
    EXPECT_EQ(after.dep, before.dep);
    EXPECT_EQ(after.position, "主管");
    EXPECT_EQ(db->scalarInt("SELECT EmpId FROM reserved_jobnums WHERE Jobnum=?", before.jobnum).value_or(0), emp);
    // History stays: the resignation and the change are still there.
    EXPECT_TRUE(db->scalarInt("SELECT 1 FROM leave_applies WHERE Lea_Id=?", leaId));
    EXPECT_TRUE(db->scalarInt("SELECT 1 FROM person_changes WHERE EmpId=?", emp));

    net::ReinstatementRecord got{};
    // The reinstatement is read back by resignation id through class 0x07, op 0x04.
    ASSERT_GE(fetch(*s, 0x07, 0x04, 0, leaId, got).status, 0);
    EXPECT_EQ(net::getField(got.jobNum), newJob);

    // A resignation can be reinstated only once. A second attempt with another job number is
    // refused with a reason.
    back = release(*s, 0x01, leaId, reinstatement(newJob + "C", before.dep, today));
    EXPECT_LT(back.status, -1);
    EXPECT_NE(back.text.find("已办理复职"), std::string::npos) << back.text;
}

TEST_F(Personnel, RefusalsNameTheReason) {
    auto s = login("manager");
    ASSERT_TRUE(s);
    int64_t emp = inService(1).at(0);
    struct Case {
        net::PersonChangeRecord rec;
        const char* expect;
    };
    // The cases are an unknown department, an impossible calendar date, and an empty position.
    // Each is refused, so the employee is unchanged and the same one serves every case.
    const Case cases[] = {
        {change(999999, virud::todayText(), "主管"), "不存在"},
        {change(otherDepartment(0), "2025-02-30", "主管"), "不是有效日期"},
        {change(otherDepartment(0), virud::todayText(), ""), "调动后职位必选"},
    };
    for (const auto& c : cases) {
        auto r = batch(*s, 0x01, 82, std::to_string(emp), c.rec);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_LT(r[0].status, -1);
        EXPECT_NE(r[0].text.find(c.expect), std::string::npos) << r[0].text;
    }
    // One bad id among good ones fails alone.
    auto r = batch(*s, 0x01, 83, std::to_string(emp) + ",x,99999999",
                   contract("2024-01-01", "2025-01-01", ""));
    ASSERT_EQ(r.size(), 3u);
    EXPECT_GE(r[0].status, 0);
    EXPECT_LT(r[1].status, -1);
    EXPECT_LT(r[2].status, -1);
}

TEST_F(Personnel, AuditedRecordsAreNotModified) {
    auto s = login("manager");
    ASSERT_TRUE(s);
    int64_t emp = inService(1).at(0);
    auto r = batch(*s, 0x01, 83, std::to_string(emp), contract("2024-01-01", "2025-01-01", ""));
    ASSERT_GE(r.at(0).status, 0);
    // The test relies on this class 0x05 command for the contract just stored, acknowledged with 0
    // by SendCommand, to make the later modify refuse with "已审核".
    net::NetPacket a(0x05, 0x08);
    a.selector = 83;
    a.status = r[0].status;
    a.length = 1;
    ASSERT_EQ(net::SendCommand(s->conn, a, "", false), 0);
    auto m = batch(*s, 0x03, 83, std::to_string(r[0].status), contract("2024-01-01", "2026-01-01", ""));
    ASSERT_EQ(m.size(), 1u);
    EXPECT_LT(m[0].status, -1);
    EXPECT_NE(m[0].text.find("已审核"), std::string::npos) << m[0].text;
}

TEST_F(Personnel, PlainUserWithoutTheRightIsRefusedAndTheStreamStaysInStep) {
    auto s = login("clerk");
    ASSERT_TRUE(s);
    int64_t emp = inService(1).at(0);
    // The clerk's refusal is -1, so batch stops after one reply.
    auto r = batch(*s, 0x01, 83, std::to_string(emp), contract("2024-01-01", "2025-01-01", ""));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].status, -1);
    auto b = release(*s, 0x01, 1, reinstatement("X1", 1, virud::todayText()));
    EXPECT_EQ(b.status, -1);
    net::ContractRecord c{};
    EXPECT_EQ(fetch(*s, 0x31, 0, 83, 1, c).status, -1);
    // Still in step: a request the clerk may make is answered normally.
    net::NetPacket p(0x01, 0x03);
    EXPECT_TRUE(net::RoundTrip(s->conn, p));
    EXPECT_NE(p.status, -1);
}

TEST_F(Personnel, AChangeDatedLaterWaitsForItsDay) {
    auto s = login("manager");
    ASSERT_TRUE(s);
    int64_t emp = inService(1).at(0);
    Emp before = employee(emp);
    int64_t dep = otherDepartment(before.dep);
    // The far-future date stores the change without moving the employee.
    auto r = batch(*s, 0x01, 82, std::to_string(emp), change(dep, "2999-01-01", "经理"));
    ASSERT_GE(r.at(0).status, 0) << r[0].text;
    EXPECT_EQ(employee(emp).dep, before.dep);
    // applyDuePersonnelRecords returns how many records it applied. The day before applies none,
    // and the change's own day applies exactly this one.
    EXPECT_EQ(virud::applyDuePersonnelRecords(*db, "2998-12-31"), 0);
    EXPECT_EQ(virud::applyDuePersonnelRecords(*db, "2999-01-01"), 1);
    EXPECT_EQ(employee(emp).dep, dep);
    EXPECT_EQ(employee(emp).position, "经理");
}

TEST_F(Personnel, AnOlderChangeEnteredLaterDoesNotMoveTheEmployeeBack) {
    auto s = login("manager");
    ASSERT_TRUE(s);
    int64_t emp = inService(1).at(0);
    // depA is the lowest department id, and depB is the lowest one other than depA. The change
    // dated today is applied first; the one dated 2000-01-01 is stored afterwards but must not
    // override it.
    int64_t depA = otherDepartment(0), depB = otherDepartment(depA);
    ASSERT_GE(batch(*s, 0x01, 82, std::to_string(emp), change(depA, virud::todayText(), "主管")).at(0).status, 0);
    ASSERT_GE(batch(*s, 0x01, 82, std::to_string(emp), change(depB, "2000-01-01", "组长")).at(0).status, 0);
    EXPECT_EQ(employee(emp).dep, depA);
    EXPECT_EQ(employee(emp).position, "主管");
}

// Deleting records: one reply per id.
std::vector<Reply> deleteRecords(ClientSession& s, uint16_t type, const std::string& ids) {
    // Deleting sends only the id text, with no record block. It reads one reply per id without
    // stopping at -1, since every id gets its own answer.
    net::NetPacket p(0x30, 0x02);
    p.selector = type;
    std::vector<Reply> out;
    if (!net::SendWithText(p, s.conn, ids)) return out;
    const int n = 1 + static_cast<int>(std::count(ids.begin(), ids.end(), ','));
    for (int i = 0; i < n; ++i) {
        net::NetPacket q;
        if (!net::RecvPacket(s.conn, q)) break;
        out.push_back({q.status, q.payloadStr()});
    }
    return out;
}

// A department that a waiting change names cannot be deleted; one deleted before that rule (an
// older database) stops only that change, which says why, and the day's other records apply.
TEST_F(Personnel, AWaitingChangeKeepsItsDepartmentAndOneThatCannotApplyHoldsUpNoOther) {
    auto s = login("admin");
    ASSERT_TRUE(s);
    // A fresh top-level department, so that deleting it touches no other department or employee.
    db->run("INSERT INTO departments(Dep_Name, Dep_ParentId, Dep_TopId) VALUES('临时项目组', 0, 0)");
    const int64_t temp = db->lastInsertId();
    auto emps = inService(2);
    ASSERT_EQ(emps.size(), 2u);
    const Emp first = employee(emps[0]), second = employee(emps[1]);
    const int64_t target = otherDepartment(second.dep);
    // Both changes wait for the same day. One names the temporary department and the other a
    // department that will survive.
    auto blocked = batch(*s, 0x01, 82, std::to_string(emps[0]), change(temp, "2999-02-01", "组员"));
    ASSERT_GE(blocked.at(0).status, 0) << blocked[0].text;
    auto fine = batch(*s, 0x01, 82, std::to_string(emps[1]), change(target, "2999-02-01", "组长"));
    ASSERT_GE(fine.at(0).status, 0) << fine[0].text;

    // The department id goes out in status. The refusal text must name the waiting change as "人事异动
    // <id>", and the row must still exist.
    net::NetPacket del(0x33, 0x02);
    del.status = static_cast<int32_t>(temp);
    ASSERT_TRUE(net::RoundTrip(s->conn, del));
    EXPECT_LT(del.status, 0);
    EXPECT_NE(del.payloadStr().find("人事异动 " + std::to_string(blocked[0].status)), std::string::npos) << del.payloadStr();
    EXPECT_EQ(db->scalarInt("SELECT COUNT(*) FROM departments WHERE Dep_Id=?", temp), 1);

    // Evaluates the SQL expression the view stores for Pec_State against the change row aliased r.
    // It gives "" when no such expression is configured.
    const auto state = [](int64_t pec) {
        auto expr = db->scalarText("SELECT Expr FROM view_fields WHERE ViewType=82 AND Field='Pec_State'");
        return expr ? db->scalarText("SELECT " + *expr + " FROM person_changes r WHERE r.Pec_Id=?", pec).value_or("") : "";
    };
    EXPECT_EQ(state(blocked[0].status), "待生效");
    // Deleting straight in the database bypasses the server's rule, reproducing a database where
    // the department went first.
    db->run("DELETE FROM departments WHERE Dep_Id=?", temp);
    // The view shows the problem before the day comes.
    EXPECT_EQ(state(blocked[0].status), "不能生效: 新部门已删除");
    // Only the second change applies, so the count is 1. The blocked one records its reason in
    // Pec_Problem and leaves the first employee in their department.
    EXPECT_EQ(virud::applyDuePersonnelRecords(*db, "2999-02-01"), 1);
    EXPECT_EQ(employee(emps[1]).dep, target);
    EXPECT_EQ(employee(emps[0]).dep, first.dep);
    EXPECT_EQ(db->scalarText("SELECT Pec_Problem FROM person_changes WHERE Pec_Id=?", blocked[0].status).value_or(""),
              "目标部门已删除");
    // Later sweeps try again and go on past it the same way.
    EXPECT_EQ(virud::applyDuePersonnelRecords(*db, "2999-02-02"), 0);
    // Deleting the record that cannot apply is how the user settles it.
    auto gone = deleteRecords(*s, 82, std::to_string(blocked[0].status));
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].status, blocked[0].status) << gone[0].text;
}

// A record in effect changed the staff record; deleting it would leave that change unexplained.
TEST_F(Personnel, AppliedRecordsAreNotDeletedWaitingOnesAre) {
    auto s = login("admin");
    ASSERT_TRUE(s);
    int64_t emp = inService(1).at(0);
    const Emp before = employee(emp);
    const int64_t dep = otherDepartment(before.dep);
    // The change dated today and the resignation take effect at once, while the 2999 change only
    // waits. That gives one applied and one waiting record of the same type.
    auto now = batch(*s, 0x01, 82, std::to_string(emp), change(dep, virud::todayText(), "主管"));
    ASSERT_GE(now.at(0).status, 0) << now[0].text;
    auto later = batch(*s, 0x01, 82, std::to_string(emp), change(before.dep, "2999-03-01", "组长"));
    ASSERT_GE(later.at(0).status, 0) << later[0].text;
    auto leaving = batch(*s, 0x01, 11, std::to_string(emp), leave(virud::todayText()));
    ASSERT_GE(leaving.at(0).status, 0) << leaving[0].text;
    ASSERT_EQ(employee(emp).state, "离职");

    struct Case {
        uint16_t type;
        int32_t id;
        bool deleted;
        const char* says;
    };
    const Case cases[] = {
        {82, now[0].status, false, "已生效,已改变员工档案,不能删除; 请新增一条人事异动来更正"},
        {11, leaving[0].status, false, "已生效,已改变员工档案,不能删除; 请以复职记录更正"},
        {82, later[0].status, true, "已删除"},
    };
    for (const auto& c : cases) {
        auto r = deleteRecords(*s, c.type, std::to_string(c.id));
        ASSERT_EQ(r.size(), 1u);
        // Success is read as status 0 or above. Refusals here must also carry the quoted guidance
        // text.
        EXPECT_EQ(r[0].status >= 0, c.deleted) << r[0].text;
        EXPECT_NE(r[0].text.find(c.says), std::string::npos) << r[0].text;
    }
    // The refused deletions left the employee departed and still in the department the applied
    // change set.
    EXPECT_EQ(employee(emp).state, "离职");
    EXPECT_EQ(employee(emp).dep, dep);
    EXPECT_EQ(db->scalarInt("SELECT COUNT(*) FROM person_changes WHERE Pec_Id=?", now[0].status), 1);
}

// Record 0 of the contract form is the company's defaults: the probation of the "默认试用期"
// setting while it is on, none while it is off.
TEST_F(Personnel, ANewContractStartsWithTheDefaultProbation) {
    auto s = login("manager");
    ASSERT_TRUE(s);
    struct Case {
        const char* value;
        int enabled;
        int probation, months;
    } cases[] = {{"3", 1, 1, 3}, {"6", 1, 1, 6}, {"6", 0, 0, 0}, {"0", 1, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value) + (c.enabled ? " on" : " off"));
        // The setting is changed directly in the table, and record 0 is fetched again each time.
        // This shows the defaults are read when they are asked for.
        db->run("UPDATE ext_parameters SET Par_Value=?, Par_Enabled=? WHERE Par_Key='personnel.probation_months'", c.value,
                c.enabled);
        net::ContractRecord r{};
        ASSERT_EQ(fetch(*s, 0x31, 0, 83, 0, r).status, 0);
        EXPECT_EQ(r.probation, c.probation);
        EXPECT_EQ(r.probMonths, c.months);
    }
    // The value 3 and enabled are restored, so later tests sharing the database see that setting.
    db->run("UPDATE ext_parameters SET Par_Value='3', Par_Enabled=1 WHERE Par_Key='personnel.probation_months'");
    // Only a user who may add contracts asks for them.
    auto clerk = login("clerk");
    ASSERT_TRUE(clerk);
    net::ContractRecord r{};
    // Asking for the defaults needs the right to add contracts, so the clerk gets -1.
    EXPECT_EQ(fetch(*clerk, 0x31, 0, 83, 0, r).status, -1);
}

} // namespace
