// Contracts, personnel changes, resignations and reinstatements: the records of the personnel
// forms and what they do to the employee.
//
// A change moves the employee, a resignation makes them resigned, a reinstatement brings them
// back; each on its effective date. A record dated later waits (…_Applied = 0) until the day has
// come. The employee's department and position follow the latest placement in effect (a change
// or a reinstatement), so entering an old change afterwards does not move anyone back.
#include "server/handlers/personnel/personnel.h"

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>

#include "net/gbk.h"
#include "net/records/fields.h"
#include "net/records/personnel.h"
#include "server/store/clock.h"
#include "server/handlers/admin/department_scope.h"
#include "server/handlers/views/recordforms.h"
#include "server/handlers/views/viewdefs.h"
#include "server/session.h"

namespace virud {

std::string todayText() { return store::localTimeText("%Y-%m-%d"); }

namespace {

const char* const kResigned = "离职";

// Accepts only the exact ten-character form with dashes at offsets 4 and 7 and digits everywhere
// else, then lets std::chrono check the calendar, so day 30 of month 02 or month 13 fails d.ok().
// Years before 1900 are refused. The fixed, zero-padded shape is what lets the handlers compare
// dates as plain strings.
bool realDate(const std::string& s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (s[i] < '0' || s[i] > '9') return false;
    using namespace std::chrono;
    // std::stoi and std::stoul cannot throw here because all eight digit positions were checked
    // above.
    year_month_day d{year(std::stoi(s.substr(0, 4))), month(std::stoul(s.substr(5, 2))), day(std::stoul(s.substr(8, 2)))};
    return d.ok() && int(d.year()) >= 1900;
}

// Succeeds only when readField reports FieldError::none. Callers turn a failure in any one field
// into a rejection of the whole record.
template <size_t N> bool readText(const char (&f)[N], std::string& out) {
    return net::readField(f, out) == net::FieldError::none;
}
// Converts the UTF-8 text to GBK and puts it into the fixed N-byte field through putField.
template <size_t N> void writeText(char (&f)[N], const std::string& utf8) { net::putField(f, N, net::toGbk(utf8)); }

// Copies sizeof(R) bytes from the start of the block into a fresh R. The caller must pass a block
// at least that long.
template <class R> R blockAs(std::string_view block) {
    R r;
    std::memcpy(&r, block.data(), sizeof r);
    return r;
}
// Copies the raw bytes of the record into a string. The fetch functions return this string as the
// reply block.
template <class R> std::string asBlock(const R& r) { return std::string(reinterpret_cast<const char*>(&r), sizeof r); }

// Holds the employee columns the handlers use. state and position are empty strings when the
// column is NULL.
struct Employee {
    int64_t id = 0;
    std::string name, jobnum, state, position;
    int64_t dep = 0;
};

// Returns nullopt when no employee has this id. The save functions use that result to reject new
// records for unknown employees.
std::optional<Employee> loadEmployee(store::Database& db, int64_t id) {
    auto st = db.prepare("SELECT EmpName, Jobnum, State, Position, Dep_Id FROM employees WHERE EmpId=?");
    st->args(id);
    if (!st->step()) return std::nullopt;
    Employee e;
    e.id = id;
    e.name = st->text(0);
    e.jobnum = st->text(1);
    e.state = st->isNull(2) ? std::string() : st->text(2);
    e.position = st->isNull(3) ? std::string() : st->text(3);
    e.dep = st->i64(4);
    return e;
}

// Returns nullopt when the department does not exist. Callers use it both as an existence check
// and to get the stored name.
std::optional<std::string> departmentName(store::Database& db, int64_t id) {
    return db.scalarText("SELECT Dep_Name FROM departments WHERE Dep_Id=?", id);
}

// Placements are the records that put an employee somewhere: changes and reinstatements. Each
// one in effect has a row in placements, in the order it took effect, so records of one day
// still have an order.
enum Placement { kRelease = 0, kChange = 1 };

// Records that (kind, id) is in effect and moves the employee there when it is the latest
// placement by effective date (and, within a day, by the order they took effect).
void placeIfLatest(store::Database& db, int64_t emp, int kind, int64_t id) {
    // Any kind other than kChange reads a reinstatement, keyed by the resignation id. Both queries
    // return date, department and position in the same column order, so the rest of the function
    // reads either table by the same indices.
    auto rec = db.prepare(kind == kChange
                              ? "SELECT Pec_Date, Pec_DepNew, Pec_PositionNew FROM person_changes WHERE Pec_Id=?"
                              : "SELECT Rel_Date, Rel_DepId, Rel_Position FROM release_positions WHERE Rel_LeaId=?");
    rec->args(id);
    // If the record is missing from its table, neither placements nor the employee is touched.
    if (!rec->step()) return;
    const std::string date = rec->text(0);
    // Updating first and inserting only when no row changed keeps one placements row per record. A
    // record that is applied again keeps its Pla_Id, so only its date moves and its order among
    // same-day placements is unchanged.
    if (db.run("UPDATE placements SET Pla_Date=? WHERE Pla_Kind=? AND Pla_RecId=?", date, kind, id) == 0)
        db.run("INSERT INTO placements(EmpId, Pla_Date, Pla_Kind, Pla_RecId) VALUES(?,?,?,?)", emp, date, kind, id);
    // Take a change dated two days before an existing reinstatement but entered after it. The
    // change gets the higher Pla_Id but loses on date, so the employee stays where the
    // reinstatement put them.
    auto latest = db.prepare("SELECT Pla_Kind, Pla_RecId FROM placements WHERE EmpId=? "
                             "ORDER BY Pla_Date DESC, Pla_Id DESC LIMIT 1");
    latest->args(emp);
    // The employee moves only when this record is the latest row and names a department. A NULL
    // department leaves the placements row recorded but the employee as they were.
    if (!latest->step() || latest->i32(0) != kind || latest->i64(1) != id || rec->isNull(1)) return;
    db.run("UPDATE employees SET Dep_Id=?, Position=? WHERE EmpId=?", rec->i64(1),
           rec->isNull(2) ? std::string() : rec->text(2), emp);
}

// Marks the change applied and clears any problem the sweeper wrote. Pec_Applied becomes 1 even
// when placeIfLatest decides the employee does not move.
void applyChange(store::Database& db, int64_t pecId, int64_t emp) {
    db.run("UPDATE person_changes SET Pec_Applied=1, Pec_Problem=NULL WHERE Pec_Id=?", pecId);
    placeIfLatest(db, emp, kChange, pecId);
}

// Sets the employee's state to kResigned and LeaveDate to the record's date. The employee's
// department and position are left as they are.
void applyLeave(store::Database& db, int64_t leaId, int64_t emp, const std::string& date) {
    db.run("UPDATE leave_applies SET Lea_Applied=1, Lea_Problem=NULL WHERE Lea_Id=?", leaId);
    db.run("UPDATE employees SET State=?, LeaveDate=? WHERE EmpId=?", kResigned, date, emp);
}

// Nothing happens when there is no reinstatement for this resignation id. The employee id and the
// new number both come from the reinstatement row, not from the caller.
void applyRelease(store::Database& db, int64_t leaId) {
    auto st = db.prepare("SELECT EmpId, Rel_Jobnum FROM release_positions WHERE Rel_LeaId=?");
    st->args(leaId);
    if (!st->step()) return;
    int64_t emp = st->i64(0);
    std::string job = st->text(1);
    // Releases the read statement before the writes that follow on the same database.
    st.reset();
    db.run("UPDATE release_positions SET Rel_Applied=1, Rel_Problem=NULL WHERE Rel_LeaId=?", leaId);
    // The new number is the employee's own from now on; only the one given up stays held.
    db.run("DELETE FROM reserved_jobnums WHERE Rel_LeaId=? AND Jobnum=?", leaId, job);
    // Gives the employee a state other than kResigned, the new number and an empty LeaveDate, then
    // places them exactly as a change would be placed.
    db.run("UPDATE employees SET State='在职', Jobnum=?, LeaveDate=NULL WHERE EmpId=?", job, emp);
    placeIfLatest(db, emp, kRelease, leaId);
}

// ---- contracts (view 83) ----

SaveOutcome saveContract(Ctx& c, int64_t id, bool modify, std::string_view block) {
    // Every field check below runs before the database is touched. For a modify, id is the
    // contract's com_Id; for a new contract it is the employee's EmpId.
    auto r = blockAs<net::ContractRecord>(block);
    std::string begin, end, probEnd, remark;
    if (!readText(r.begin, begin) || !readText(r.end, end) || !readText(r.probEnd, probEnd) ||
        !readText(r.remark, remark))
        return {-2, "合同记录中有无法识别的文字"};
    if (!realDate(begin)) return {-2, "合同开始时间 \"" + begin + "\" 不是有效日期"};
    if (!realDate(end)) return {-2, "合同结束时间 \"" + end + "\" 不是有效日期"};
    // A string comparison is valid here because both dates passed realDate. Equal begin and end
    // dates are rejected as well.
    if (begin >= end) return {-2, "合同开始时间不能大于或等于结束时间"};
    const bool probation = r.probation != 0;
    if (probation) {
        if (!realDate(probEnd)) return {-2, "试用期结束时间 \"" + probEnd + "\" 不是有效日期"};
        // The probation end may fall on the contract's first or last day.
        if (probEnd < begin || probEnd > end) return {-2, "试用期结束时间必须在合同期内"};
    } else {
        // Without probation, the end date and both length counts are dropped. The row then stores
        // a NULL com_ProbEnd and zero counts.
        probEnd.clear();
        r.probMonths = r.probDays = 0;
    }
    // months must be 0 to 11 and probDays 0 to 31. years has only a lower bound.
    if (r.years < 0 || r.months < 0 || r.months > 11 || r.probMonths < 0 || r.probDays < 0 || r.probDays > 31)
        return {-2, "合同时长或试用期时长无效"};
    auto& db = c.db();
    // An empty probation end is stored as NULL. fetchContract sends it back as an all-zero field.
    auto probEndValue = probEnd.empty() ? store::Value() : store::Value(probEnd);
    if (modify) {
        auto st = db.prepare("UPDATE compacts SET com_Years=?, com_Months=?, com_Probation=?, com_ProbMonths=?, "
                             "com_ProbDays=?, com_Begin=?, com_End=?, com_ProbEnd=?, com_Remark=? WHERE com_Id=?");
        st->args(r.years, r.months, probation ? 1 : 0, r.probMonths, r.probDays, begin, end, probEndValue, remark, id);
        st->step();
        return {static_cast<int32_t>(id), "劳动合同 " + std::to_string(id) + " 已修改"};
    }
    // A new contract is refused for an unknown employee or one whose state is kResigned.
    auto e = loadEmployee(db, id);
    if (!e) return {-2, "员工 " + std::to_string(id) + " 不存在"};
    if (e->state == kResigned) return {-2, "员工 " + e->name + " 已离职"};
    auto st = db.prepare("INSERT INTO compacts(EmpId, com_Years, com_Months, com_Probation, com_ProbMonths, "
                         "com_ProbDays, com_Begin, com_End, com_ProbEnd, com_Remark) VALUES(?,?,?,?,?,?,?,?,?,?)");
    st->args(id, r.years, r.months, probation ? 1 : 0, r.probMonths, r.probDays, begin, end, probEndValue, remark);
    st->step();
    // The status carries the new com_Id, cast to int32_t.
    return {static_cast<int32_t>(db.lastInsertId()), "员工 " + e->name + " 劳动合同已保存"};
}

// Fills a zeroed ContractRecord from the row. NULL probation end and remark columns leave those
// fields zeroed.
bool fetchContract(Ctx& c, int64_t id, std::string& block, std::string& why) {
    auto st = c.db().prepare("SELECT com_Years, com_Months, com_Probation, com_ProbMonths, com_ProbDays, com_Begin, "
                             "com_End, com_ProbEnd, com_Remark FROM compacts WHERE com_Id=?");
    st->args(id);
    // The comma expression stores the message in why and then returns false.
    if (!st->step()) return why = "劳动合同 " + std::to_string(id) + " 不存在", false;
    net::ContractRecord r{};
    r.years = st->i32(0);
    r.months = st->i32(1);
    r.probation = st->i32(2);
    r.probMonths = st->i32(3);
    r.probDays = st->i32(4);
    writeText(r.begin, st->text(5));
    writeText(r.end, st->text(6));
    if (!st->isNull(7)) writeText(r.probEnd, st->text(7));
    if (!st->isNull(8)) writeText(r.remark, st->text(8));
    block = asBlock(r);
    return true;
}

// A new contract starts with the company's default probation when that setting is on.
std::string contractDefaults(Ctx& c) {
    // With the setting enabled and a value from 1 to 120, probation is switched on with that many
    // months. For example, "6" gives probation=1 and probMonths=6. atoi returns 0 for non-numeric
    // text, so such a value leaves the defaults off.
    net::ContractRecord r{};
    auto st = c.db().prepare("SELECT Par_Value, Par_Enabled FROM ext_parameters WHERE Par_Key='personnel.probation_months'");
    if (st->step() && st->i64(1) != 0) {
        const int months = std::atoi(st->text(0).c_str());
        if (months > 0 && months <= 120) {
            r.probation = 1;
            r.probMonths = months;
        }
    }
    return asBlock(r);
}

// ---- personnel changes (view 82) ----

SaveOutcome saveChange(Ctx& c, int64_t id, bool modify, std::string_view block) {
    // For a modify, id is the change's Pec_Id; for a new change it is the employee's EmpId. A
    // change dated today or earlier takes effect at once. A later one waits with Pec_Applied=0 for
    // the sweeper.
    auto r = blockAs<net::PersonChangeRecord>(block);
    std::string date, type, position, remark;
    if (!readText(r.date, date) || !readText(r.type, type) || !readText(r.position, position) ||
        !readText(r.remark, remark))
        return {-2, "异动记录中有无法识别的文字"};
    if (!realDate(date)) return {-2, "生效日期 \"" + date + "\" 不是有效日期"};
    // The new position is required, while the change type may be empty.
    if (position.empty()) return {-2, "调动后职位必选"};
    auto& db = c.db();
    // The department must exist and lie within the user's department scope before anything is
    // written.
    if (r.depId < 1 || !departmentName(db, r.depId)) return {-2, "新部门 " + std::to_string(r.depId) + " 不存在"};
    if (!departmentScope(c).reachesDepartment(db, r.depId)) return {-2, "新部门不在您可管理的部门之内"};
    const std::string today = todayText();
    const bool due = date <= today;
    if (modify) {
        auto st = db.prepare("SELECT EmpId, Pec_Applied FROM person_changes WHERE Pec_Id=?");
        st->args(id);
        st->step();
        int64_t emp = st->i64(0);
        bool applied = st->i32(1) != 0;
        st.reset();
        // An applied change keeps Pec_Applied=1. The sweeper picks up only rows with
        // Pec_Applied=0, so a future date would never be revisited.
        if (applied && !due) return {-2, "异动 " + std::to_string(id) + " 已生效,生效日期不能改到今天以后"};
        // Pec_DepOld and Pec_PositionOld are not touched, so they keep the values captured when
        // the change was first entered.
        db.run("UPDATE person_changes SET Pec_Date=?, Pec_Type=?, Pec_DepNew=?, Pec_PositionNew=?, Pec_Remark=? "
               "WHERE Pec_Id=?",
               date, type, r.depId, position, remark, id);
        // A due change is applied again even if it was applied before. This refreshes its
        // placements date, so a new date reorders it against the employee's other placements.
        if (due) applyChange(db, id, emp);
        return {static_cast<int32_t>(id), "异动 " + std::to_string(id) + " 已修改"};
    }
    auto e = loadEmployee(db, id);
    if (!e) return {-2, "员工 " + std::to_string(id) + " 不存在"};
    if (e->state == kResigned) return {-2, "员工 " + e->name + " 已离职"};
    // The employee's current department and position are stored as the old values. The row waits
    // with Pec_Applied=0 until applyChange runs.
    db.run("INSERT INTO person_changes(EmpId, Pec_Date, Pec_Type, Pec_DepOld, Pec_DepNew, Pec_PositionOld, "
           "Pec_PositionNew, Pec_Remark, Pec_Applied) VALUES(?,?,?,?,?,?,?,?,0)",
           id, date, type, e->dep, r.depId, e->position, position, remark);
    int64_t pec = db.lastInsertId();
    if (due) applyChange(db, pec, id);
    return {static_cast<int32_t>(pec),
            "员工 " + e->name + (due ? " 异动已生效" : " 异动将于 " + date + " 生效")};
}

bool fetchChange(Ctx& c, int64_t id, std::string& block, std::string& why) {
    auto st = c.db().prepare(
        "SELECT Pec_DepNew, Pec_Date, Pec_Type, Pec_PositionNew, Pec_Remark FROM person_changes WHERE Pec_Id=?");
    st->args(id);
    if (!st->step()) return why = "异动记录 " + std::to_string(id) + " 不存在", false;
    net::PersonChangeRecord r{};
    // A NULL department is sent back as 0.
    r.depId = st->isNull(0) ? 0 : st->i32(0);
    writeText(r.date, st->text(1));
    writeText(r.type, st->text(2));
    if (!st->isNull(3)) writeText(r.position, st->text(3));
    if (!st->isNull(4)) writeText(r.remark, st->text(4));
    block = asBlock(r);
    return true;
}

// ---- resignations (view 11) ----

SaveOutcome saveLeave(Ctx& c, int64_t id, bool modify, std::string_view block) {
    // For a modify, id is the resignation's Lea_Id; for a new resignation it is the employee's
    // EmpId.
    auto r = blockAs<net::ResignationRecord>(block);
    std::string date, type, reason, jz, remark, evaluation;
    if (!readText(r.date, date) || !readText(r.type, type) || !readText(r.reason, reason) ||
        !readText(r.positionJZ, jz) || !readText(r.remark, remark) || !readText(r.evaluation, evaluation))
        return {-2, "离职记录中有无法识别的文字"};
    if (!realDate(date)) return {-2, "生效日期 \"" + date + "\" 不是有效日期"};
    if (type.empty()) return {-2, "必选项 离职类型"};
    auto& db = c.db();
    const bool due = date <= todayText();
    // Each flag is stored as 0 or 1, whatever nonzero value the client sent.
    const int handover = r.handover != 0, credit = r.credit != 0, advance = r.advance != 0;
    if (modify) {
        // The LEFT JOIN brings the reinstatement date when one exists for this resignation, and
        // NULL otherwise.
        auto st = db.prepare("SELECT l.EmpId, l.Lea_Applied, r.Rel_Date FROM leave_applies l "
                             "LEFT JOIN release_positions r ON r.Rel_LeaId=l.Lea_Id WHERE l.Lea_Id=?");
        st->args(id);
        st->step();
        int64_t emp = st->i64(0);
        bool applied = st->i32(1) != 0;
        std::optional<std::string> back;
        if (!st->isNull(2)) back = st->text(2);
        st.reset();
        if (applied && !due) return {-2, "离职记录 " + std::to_string(id) + " 已生效,生效日期不能改到今天以后"};
        // Keeps the rule addRelease enforces from its side: a reinstatement is never dated before
        // its resignation.
        if (back && date > *back) return {-2, "离职日期不能晚于复职日期 " + *back};
        db.run("UPDATE leave_applies SET Lea_Date=?, Lea_Type=?, Lea_Because=?, Lea_PositionJZ=?, Lea_Handover=?, "
               "Lea_Credit=?, Lea_Advance=?, Lea_Remark=?, Lea_Evaluation=? WHERE Lea_Id=?",
               date, type, reason, jz, handover, credit, advance, remark, evaluation, id);
        // Once a reinstatement exists, the edit does not apply the resignation again. Applying it
        // would set the reinstated employee back to kResigned.
        if (!back && due) applyLeave(db, id, emp, date);
        return {static_cast<int32_t>(id), "离职记录 " + std::to_string(id) + " 已修改"};
    }
    auto e = loadEmployee(db, id);
    if (!e) return {-2, "员工 " + std::to_string(id) + " 不存在"};
    if (e->state == kResigned) return {-2, "员工 " + e->name + " 已离职"};
    // An employee may have only one resignation still waiting to take effect.
    if (db.scalarInt("SELECT 1 FROM leave_applies WHERE EmpId=? AND Lea_Applied=0", id))
        return {-2, "员工 " + e->name + " 已有待生效的离职记录"};
    db.run("INSERT INTO leave_applies(EmpId, Lea_Date, Lea_Type, Lea_Because, Lea_PositionJZ, Lea_Handover, "
           "Lea_Credit, Lea_Advance, Lea_Remark, Lea_Evaluation, Lea_Applied) VALUES(?,?,?,?,?,?,?,?,?,?,0)",
           id, date, type, reason, jz, handover, credit, advance, remark, evaluation);
    int64_t lea = db.lastInsertId();
    if (due) applyLeave(db, lea, id, date);
    return {static_cast<int32_t>(lea), "员工 " + e->name + (due ? " 已离职" : " 将于 " + date + " 离职")};
}

// NULL text columns leave their fields zeroed, and the three flags are sent as stored.
bool fetchLeave(Ctx& c, int64_t id, std::string& block, std::string& why) {
    auto st = c.db().prepare("SELECT Lea_Handover, Lea_Credit, Lea_Advance, Lea_Date, Lea_Type, Lea_Because, "
                             "Lea_PositionJZ, Lea_Remark, Lea_Evaluation FROM leave_applies WHERE Lea_Id=?");
    st->args(id);
    if (!st->step()) return why = "离职记录 " + std::to_string(id) + " 不存在", false;
    net::ResignationRecord r{};
    r.handover = st->i32(0);
    r.credit = st->i32(1);
    r.advance = st->i32(2);
    writeText(r.date, st->text(3));
    writeText(r.type, st->text(4));
    if (!st->isNull(5)) writeText(r.reason, st->text(5));
    if (!st->isNull(6)) writeText(r.positionJZ, st->text(6));
    if (!st->isNull(7)) writeText(r.remark, st->text(7));
    if (!st->isNull(8)) writeText(r.evaluation, st->text(8));
    block = asBlock(r);
    return true;
}

// ---- reinstatements (class 0x07; view 16, addressed by the resignation's id) ----

struct ReinstatementInput {
    // depName is filled from the departments table, not from the text the client sent.
    std::string jobnum, date, position, remark, depName;
    int64_t depId = 0;
};

// The block's contents, checked; an empty text when they are fine, else why not.
std::string readRelease(Ctx& c, const net::ReinstatementRecord& r, int64_t emp, ReinstatementInput& in) {
    std::string clientDepName;
    if (!readText(r.jobNum, in.jobnum) || !readText(r.date, in.date) || !readText(r.position, in.position) ||
        !readText(r.depName, clientDepName) || !readText(r.remark, in.remark))
        return "复职记录中有无法识别的文字";
    if (in.jobnum.empty()) return "复职后工号必填";
    if (!realDate(in.date)) return "生效日期 \"" + in.date + "\" 不是有效日期";
    in.depId = r.depId;
    auto dep = departmentName(c.db(), in.depId);
    // The department must exist, and its stored name replaces whatever the client sent.
    if (in.depId < 1 || !dep) return "复职后部门不存在";
    in.depName = *dep;
    if (!departmentScope(c).reachesDepartment(c.db(), in.depId)) return "复职后部门不在您可管理的部门之内";
    // The new number is refused while another employee holds it.
    if (auto who = c.db().scalarText("SELECT EmpName FROM employees WHERE Jobnum=? AND EmpId<>?", in.jobnum, emp))
        return "工号 " + in.jobnum + " 已被员工 " + *who + " 使用";
    // The new number is also refused while it is reserved for a different employee.
    if (c.db().scalarInt("SELECT 1 FROM reserved_jobnums WHERE Jobnum=? AND EmpId<>?", in.jobnum, emp))
        return "工号 " + in.jobnum + " 已为其他复职员工保留";
    return {};
}

// Holds the number given up, and the new one until the reinstatement takes effect.
void reserveJobnums(store::Database& db, int64_t leaId, int64_t emp, const std::string& oldJob,
                    const std::string& newJob, bool applied) {
    // Drops every reservation tied to this reinstatement and then adds back what applies now. Old
    // A12 and new B7, not applied: both are held. Applied: only A12 is held. Old equal to new:
    // nothing is held.
    db.run("DELETE FROM reserved_jobnums WHERE Rel_LeaId=?", leaId);
    auto put = [&](const std::string& job) {
        // Removing the employee's earlier reservation of the same number first means a number is
        // held for them only once.
        db.run("DELETE FROM reserved_jobnums WHERE Jobnum=? AND EmpId=?", job, emp);
        db.run("INSERT INTO reserved_jobnums(Jobnum, EmpId, Rel_LeaId) VALUES(?,?,?)", job, emp, leaId);
    };
    if (oldJob != newJob) put(oldJob);
    if (!applied && oldJob != newJob) put(newJob);
}

// Reads the raw record bytes that follow the request. A false result ends handling of the request.
bool readReleaseBlock(Ctx& c, net::ReinstatementRecord& r) { return c.readRaw(&r, sizeof r); }

void replyRelease(Ctx& c, const SaveOutcome& o) { c.replyStatus(o.status, o.text); }

// leaId names the resignation. The checks run in this order: the resignation exists, it has no
// reinstatement yet, the employee is within the user's scope, the resignation has taken effect,
// the employee is still resigned, and this is their latest resignation.
SaveOutcome addRelease(Ctx& c, int64_t leaId, const net::ReinstatementRecord& r) {
    auto& db = c.db();
    auto st = db.prepare("SELECT EmpId, Lea_Date, Lea_Applied FROM leave_applies WHERE Lea_Id=?");
    st->args(leaId);
    if (!st->step()) return {-2, "离职记录 " + std::to_string(leaId) + " 不存在"};
    int64_t emp = st->i64(0);
    std::string leaveDate = st->text(1);
    bool leaveApplied = st->i32(2) != 0;
    st.reset();
    if (db.scalarInt("SELECT 1 FROM release_positions WHERE Rel_LeaId=?", leaId))
        return {-2, "离职记录 " + std::to_string(leaId) + " 已办理复职,不能再次复职"};
    auto e = loadEmployee(db, emp);
    // An employee outside the user's scope gets the same reply as a missing record.
    if (!e || !departmentScope(c).reachesEmployee(db, emp)) return {-2, "离职记录 " + std::to_string(leaId) + " 不存在"};
    if (!leaveApplied) return {-2, "员工 " + e->name + " 的离职尚未生效,不能复职"};
    if (e->state != kResigned) return {-2, "员工 " + e->name + " 目前在职,不能复职"};
    // The latest resignation is the one with the greatest date, with the greater Lea_Id breaking
    // ties on the same day.
    if (db.scalarInt("SELECT 1 FROM leave_applies WHERE EmpId=? AND (Lea_Date>? OR (Lea_Date=? AND Lea_Id>?))", emp,
                     leaveDate, leaveDate, leaId))
        return {-2, "离职记录 " + std::to_string(leaId) + " 不是员工 " + e->name + " 最近的一次离职"};
    ReinstatementInput in;
    if (auto why = readRelease(c, r, emp, in); !why.empty()) return {-2, why};
    // A reinstatement may fall on the same day as the resignation but not before it.
    if (in.date < leaveDate) return {-2, "复职日期不能早于离职日期 " + leaveDate};
    // Rel_OldJobnum keeps the number held before the reinstatement, so modifyRelease can keep
    // reserving it after edits. Rel_Applied stays 0 until applyRelease runs.
    db.run("INSERT INTO release_positions(Rel_LeaId, EmpId, Rel_Jobnum, Rel_Date, Rel_Position, Rel_DepId, "
           "Rel_DepName, Rel_Remark, Rel_Applied, Rel_OldJobnum) VALUES(?,?,?,?,?,?,?,?,0,?)",
           leaId, emp, in.jobnum, in.date, in.position, in.depId, in.depName, in.remark, e->jobnum);
    const bool due = in.date <= todayText();
    // Reservations are made before applying. applyRelease then removes the reservation of the new
    // number, leaving only the old one held.
    reserveJobnums(db, leaId, emp, e->jobnum, in.jobnum, false);
    if (due) applyRelease(db, leaId);
    return {static_cast<int32_t>(leaId), "员工 " + e->name + (due ? " 已复职" : " 将于 " + in.date + " 复职")};
}

// prevJob is the number currently on the reinstatement record. oldJob is the number given up,
// falling back to prevJob when the column is NULL.
SaveOutcome modifyRelease(Ctx& c, int64_t leaId, const net::ReinstatementRecord& r) {
    auto& db = c.db();
    auto st = db.prepare("SELECT r.EmpId, r.Rel_Applied, r.Rel_Jobnum, r.Rel_OldJobnum, l.Lea_Date FROM release_positions r "
                         "JOIN leave_applies l ON l.Lea_Id=r.Rel_LeaId WHERE r.Rel_LeaId=?");
    st->args(leaId);
    if (!st->step()) return {-2, "复职记录 " + std::to_string(leaId) + " 不存在"};
    int64_t emp = st->i64(0);
    bool applied = st->i32(1) != 0;
    std::string prevJob = st->text(2);
    std::string oldJob = st->isNull(3) ? prevJob : st->text(3);
    std::string leaveDate = st->text(4);
    st.reset();
    if (!departmentScope(c).reachesEmployee(db, emp)) return {-2, "复职记录 " + std::to_string(leaId) + " 不存在"};
    // A reinstatement with an audit row under view 16 is refused with status -3 instead of -2.
    if (db.scalarInt("SELECT 1 FROM record_audits WHERE ViewType=16 AND RecId=?", leaId))
        return {-3, "复职记录 " + std::to_string(leaId) + " 已审核,不能修改"};
    ReinstatementInput in;
    if (auto why = readRelease(c, r, emp, in); !why.empty()) return {-2, why};
    if (in.date < leaveDate) return {-2, "复职日期不能早于离职日期 " + leaveDate};
    const bool due = in.date <= todayText();
    // An applied reinstatement would otherwise keep Rel_Applied=1 with a future date, and the
    // sweeper only picks up rows still at 0.
    if (applied && !due) return {-2, "复职记录 " + std::to_string(leaId) + " 已生效,生效日期不能改到今天以后"};
    db.run("UPDATE release_positions SET Rel_Jobnum=?, Rel_Date=?, Rel_Position=?, Rel_DepId=?, Rel_DepName=?, "
           "Rel_Remark=? WHERE Rel_LeaId=?",
           in.jobnum, in.date, in.position, in.depId, in.depName, in.remark, leaId);
    // When the reinstatement is applied, the new number is not reserved, because the employee
    // already holds it.
    reserveJobnums(db, leaId, emp, oldJob, in.jobnum, applied);
    if (applied) {
        // The number follows the record unless the employee has been given another since.
        db.run("UPDATE employees SET Jobnum=? WHERE EmpId=? AND Jobnum=?", in.jobnum, emp, prevJob);
        // Rechecks the placement under the edited date and department.
        placeIfLatest(db, emp, kRelease, leaId);
    } else if (due) {
        applyRelease(db, leaId);
    }
    return {static_cast<int32_t>(leaId), "复职记录 " + std::to_string(leaId) + " 已修改"};
}

// The record is read before the right check on view 16, which uses level 3 for modify and 1 for
// add. The request's status field carries the resignation id.
void saveRelease(Ctx& c, bool modify) {
    net::ReinstatementRecord r;
    if (!readReleaseBlock(c, r)) return;
    if (!needRight(c, 16, modify ? 3 : 1)) return;
    SaveOutcome out{-4, "保存失败"};
    try {
        store::Transaction t(c.db());
        out = modify ? modifyRelease(c, c.req.status, r) : addRelease(c, c.req.status, r);
        // Commit is called only for a non-negative status, so a rejected save does not commit its
        // writes.
        if (out.status >= 0) t.commit();
    } catch (const store::DbError& e) {
        std::fprintf(stderr, "virud: reinstatement of %d: %s\n", c.req.status, e.what());
        // A database error becomes status -4 after it is logged with the resignation id.
        out = {-4, "复职记录保存失败"};
    }
    replyRelease(c, out);
}

void addReleaseRequest(Ctx& c) { saveRelease(c, false); }
void modifyReleaseRequest(Ctx& c) { saveRelease(c, true); }

void fetchRelease(Ctx& c) {
    // Needs level 4 on view 16. A missing record and an employee outside the user's scope get the
    // same error.
    if (!needRight(c, 16, 4)) return;
    auto st = c.db().prepare("SELECT Rel_DepId, Rel_Jobnum, Rel_Date, Rel_Position, Rel_DepName, Rel_Remark, EmpId "
                             "FROM release_positions WHERE Rel_LeaId=?");
    st->args(c.req.status);
    if (!st->step() || !departmentScope(c).reachesEmployee(c.db(), st->i64(6)))
        return void(c.error("复职记录 " + std::to_string(c.req.status) + " 不存在"));
    net::ReinstatementRecord r{};
    r.depId = st->isNull(0) ? 0 : st->i32(0);
    writeText(r.jobNum, st->text(1));
    writeText(r.date, st->text(2));
    if (!st->isNull(3)) writeText(r.position, st->text(3));
    if (!st->isNull(4)) writeText(r.depName, st->text(4));
    if (!st->isNull(5)) writeText(r.remark, st->text(5));
    st.reset();
    net::NetPacket p;
    // The header announces the record's size, and the raw record is sent only when the header went
    // out.
    p.length = sizeof r;
    if (c.reply(p)) c.sendRaw(&r, sizeof r);
}

void registerPersonnel(Dispatch& d) {
    // Contracts, changes and resignations go through the generic record forms. Only contracts get
    // a defaults function.
    registerRecordForm(83, {saveContract, fetchContract, contractDefaults});
    registerRecordForm(82, {saveChange, fetchChange});
    registerRecordForm(11, {saveLeave, fetchLeave});
    // Reinstatements have their own class 0x07 commands: 0x01 adds, 0x03 modifies and 0x04
    // fetches, all on raw framing after login.
    d.on(0x07, 0x01, addReleaseRequest, Needs::login, Framing::raw);
    d.on(0x07, 0x03, modifyReleaseRequest, Needs::login, Framing::raw);
    // Declares that add and modify requests carry one ReinstatementRecord after the header.
    d.trailer(0x07, 0x01, sizeof(net::ReinstatementRecord));
    d.trailer(0x07, 0x03, sizeof(net::ReinstatementRecord));
    d.on(0x07, 0x04, fetchRelease, Needs::login, Framing::raw);
}

// Hands registerPersonnel to a namespace-scope Registrar object.
Registrar reg(registerPersonnel);

// Binds today to the query's single parameter and collects (record id, employee id) from the first
// two columns. Every row is read before any of them is applied.
std::vector<std::pair<int64_t, int64_t>> dueRows(store::Database& db, const char* sql, const std::string& today) {
    std::vector<std::pair<int64_t, int64_t>> out;
    auto st = db.prepare(sql);
    st->args(today);
    while (st->step()) out.emplace_back(st->i64(0), st->i64(1));
    return out;
}

} // namespace

namespace {
// The key passed to tryHold. Every server using this code tries for the same key, so at most one
// of them sweeps at a time.
constexpr int64_t kSweeperLock = 7306160011;
}

// Returns how many records took effect in this call. Failed records are not counted.
int applyDuePersonnelRecords(store::Database& db, const std::string& today) {
    int n = 0;
    // One record that cannot take effect (its target department was deleted) must not hold up
    // the others: it keeps waiting with its reason, written once to the log and to the record
    // so its view shows it, and the rest go on.
    struct Kind {
        // what labels log lines. problemSql writes the problem text only when it differs from the
        // stored one. missingDepSql is null for resignations, which name no department.
        const char *what, *problemSql, *missingDepSql;
    };
    // Each record in a transaction of its own; inside a caller's transaction (the demo seed) a
    // savepoint plays that part.
    struct Unit {
        store::Database& db;
        // Whether a savepoint is used is decided once, from the connection's state when the unit
        // is created.
        bool nested = db.inTransaction();
        bool done = false;
        explicit Unit(store::Database& d) : db(d) {
            if (nested) db.exec("SAVEPOINT virud_due");
            else db.begin();
        }
        void commit() {
            db.exec(nested ? "RELEASE SAVEPOINT virud_due" : "COMMIT");
            done = true;
        }
        // Rolls back when commit was not reached. Errors are swallowed because this can run while
        // an exception is already unwinding.
        ~Unit() {
            if (!done) try {
                    db.exec(nested ? "ROLLBACK TO SAVEPOINT virud_due; RELEASE SAVEPOINT virud_due" : "ROLLBACK");
                } catch (...) {
                }
        }
    };
    auto each = [&](const std::vector<std::pair<int64_t, int64_t>>& rows, const Kind& k, auto&& apply) {
        for (auto [id, emp] : rows) {
            std::string why;
            try {
                Unit t(db);
                // A failure inside apply rolls back only this record's unit, so records already
                // committed earlier in the loop stay applied.
                apply(id, emp);
                t.commit();
                ++n;
                continue;
            } catch (const store::DbError& e) {
                why = e.what();
            }
            try {
                // The problem text is "department deleted" when missingDepSql finds the target
                // department gone, and a generic text otherwise.
                const std::string problem =
                    k.missingDepSql && db.scalarInt(k.missingDepSql, id) ? "目标部门已删除" : "生效失败, 请检查记录";
                Unit t(db);
                // run returns the rows changed. A record that fails again with the same problem
                // changes no row and is not logged again.
                if (db.run(k.problemSql, problem, id, problem) > 0)
                    std::fprintf(stderr, "virud: %s %lld cannot take effect: %s\n", k.what, static_cast<long long>(id),
                                 why.c_str());
                t.commit();
            } catch (const store::DbError& e) {
                // If even the problem cannot be stored, the error is only logged, and the loop
                // moves on to the next record.
                std::fprintf(stderr, "virud: %s %lld: %s\n", k.what, static_cast<long long>(id), e.what());
            }
        }
    };
    const Kind leave{"resignation", "UPDATE leave_applies SET Lea_Problem=? WHERE Lea_Id=? AND COALESCE(Lea_Problem,'')<>?",
                     nullptr};
    const Kind release{"reinstatement",
                       "UPDATE release_positions SET Rel_Problem=? WHERE Rel_LeaId=? AND COALESCE(Rel_Problem,'')<>?",
                       "SELECT 1 FROM release_positions r WHERE r.Rel_LeaId=? AND r.Rel_DepId IS NOT NULL AND "
                       "NOT EXISTS (SELECT 1 FROM departments d WHERE d.Dep_Id=r.Rel_DepId)"};
    const Kind change{"personnel change",
                      "UPDATE person_changes SET Pec_Problem=? WHERE Pec_Id=? AND COALESCE(Pec_Problem,'')<>?",
                      "SELECT 1 FROM person_changes r WHERE r.Pec_Id=? AND r.Pec_DepNew IS NOT NULL AND "
                      "NOT EXISTS (SELECT 1 FROM departments d WHERE d.Dep_Id=r.Pec_DepNew)"};
    // Resignations before reinstatements before changes, so a day's records apply in the order
    // they can have happened.
    each(dueRows(db, "SELECT Lea_Id, EmpId FROM leave_applies WHERE Lea_Applied=0 AND Lea_Date<=? "
                     "ORDER BY Lea_Date, Lea_Id", today),
         leave, [&](int64_t id, int64_t emp) {
             // The resignation's own date becomes LeaveDate. today is used only if the row can no
             // longer be read.
             applyLeave(db, id, emp, db.scalarText("SELECT Lea_Date FROM leave_applies WHERE Lea_Id=?", id).value_or(today));
         });
    each(dueRows(db, "SELECT Rel_LeaId, EmpId FROM release_positions WHERE Rel_Applied=0 AND Rel_Date<=? "
                     "ORDER BY Rel_Date, Rel_LeaId", today),
         release, [&](int64_t id, int64_t) { applyRelease(db, id); });
    each(dueRows(db, "SELECT Pec_Id, EmpId FROM person_changes WHERE Pec_Applied=0 AND Pec_Date<=? "
                     "ORDER BY Pec_Date, Pec_Id", today),
         change, [&](int64_t id, int64_t emp) { applyChange(db, id, emp); });
    return n;
}

// A failure to open the first connection is only logged. The thread retries openDb on each round.
DueRecordSweeper::DueRecordSweeper(std::function<std::unique_ptr<store::Database>()> openDb) {
    // The connection is opened here rather than in the thread, so the server's descriptors are
    // all taken by the time it says it is listening.
    std::unique_ptr<store::Database> first;
    try {
        if (openDb) first = openDb();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "virud: applying personnel records: %s\n", e.what());
    }
    // The thread takes ownership of openDb and the first connection. Each round sweeps once, then
    // waits up to five minutes or until stop_ is set.
    t_ = std::thread([this, openDb = std::move(openDb), first = std::move(first)]() mutable {
        std::unique_ptr<store::Database> db = std::move(first);
        std::unique_lock lock(m_);
        while (!stop_) {
            // The mutex is released during the sweep, so the destructor can set stop_ without
            // waiting for a sweep to finish.
            lock.unlock();
            try {
                if (!db && openDb) db = openDb();
                // Servers sharing a database leave the sweeping to one of them; another takes
                // over on its next round when that one's connection goes.
                if (db && db->tryHold(kSweeperLock)) {
                    int n = applyDuePersonnelRecords(*db, todayText());
                    if (n > 0) std::fprintf(stderr, "virud: %d personnel records took effect\n", n);
                }
            } catch (const std::exception& e) {
                std::fprintf(stderr, "virud: applying personnel records: %s\n", e.what());
                // Any exception drops the connection, and the next round opens a new one.
                db.reset();
            }
            lock.lock();
            // The predicate returns at once when stop_ was set before the wait began, and it also
            // guards against spurious wakeups.
            cv_.wait_for(lock, std::chrono::minutes(5), [this] { return stop_; });
        }
    });
}

// Sets stop_ under the mutex, wakes the thread and joins it. A sweep already running finishes
// before the join returns.
DueRecordSweeper::~DueRecordSweeper() {
    {
        std::lock_guard g(m_);
        stop_ = true;
    }
    cv_.notify_all();
    if (t_.joinable()) t_.join();
}

} // namespace virud
