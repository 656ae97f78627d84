// Leave, recess, overtime and company-holiday forms: the batch write and fetch of their shared
// record, and the shift groups the form offers for the chosen employees.
#include <cstdio>
#include <cstring>

#include "net/records/absence.h"
#include "net/records/fields.h"
#include "server/handlers/admin/department_scope.h"
#include "server/handlers/idlist.h"
#include "server/handlers/views/recordforms.h"
#include "server/handlers/views/viewdefs.h"
#include "server/engine/attendance_store.h"
#include "server/engine/datetime.h"
#include "server/session.h"

namespace virud {
namespace {

using engine::formatDateTime;
using engine::parseDateTime;
using engine::scheduledGroups;

// Ties a form's record type, which arrives as the request selector, to its table, the column
// prefix that every column name in the queries below is built from, and the title used in the
// overlap message.
struct AbsenceTable {
    int type;
    const char *table, *prefix, *title;
};
// The four absence forms. Each is registered with the same save and fetch pair, and shiftGroups
// rejects any selector not listed here.
const AbsenceTable kTables[] = {
    {31, "ask_for_leave", "Afl", "请假单"},
    {32, "recess", "Rec", "休假单"},
    {33, "overtime", "Ove", "加班申请"},
    {36, "vacation", "Vac", "放假记录"},
};

// Linear search over kTables; a type not in the table gives nullptr.
const AbsenceTable* tableOf(int type) {
    for (const auto& t : kTables)
        if (t.type == type) return &t;
    return nullptr;
}

// Checked form values: begin and end hold the re-formatted times, and shifts holds pairs already
// confirmed in shift_group_members.
struct Absence {
    int type = 0, days = 0, minutes = 0;
    std::string begin, end, remark;
    std::vector<std::pair<int64_t, int64_t>> shifts; // group, shift
};

// The record and the shift pairs, checked; an empty result names what is wrong.
std::string readAbsence(store::Database& db, const AbsenceTable& t, const std::string& block,
                        const std::string& shiftText, Absence& a) {
    // The wire block is laid out as net::AbsenceRecord, and text fields are read through readField
    // so that a bad length or encoding becomes a message here.
    net::AbsenceRecord r;
    std::memcpy(&r, block.data(), sizeof r);
    a.type = r.type, a.days = r.days, a.minutes = r.minutes;
    std::string b, e;
    if (net::readField(r.begin, b) != net::FieldError::none || net::readField(r.end, e) != net::FieldError::none)
        return "开始或结束时间无效";
    if (net::readField(r.remark, a.remark) != net::FieldError::none) return "备注说明过长或含有无效字符";
    // Parsing and then re-formatting puts both times into one text form, so the overlap query in
    // saveAbsence compares like with like. An end equal to the begin is rejected.
    auto pb = parseDateTime(b), pe = parseDateTime(e);
    if (!pb || !pe) return "开始或结束时间无效";
    if (*pe <= *pb) return "结束时间必须晚于开始时间";
    // Both parts must be non-negative and not both zero: days 0 with minutes 30 passes, while 0
    // and 0 fails.
    if (a.days < 0 || a.minutes < 0 || (a.days == 0 && a.minutes == 0)) return "时长不能<=0";
    a.begin = formatDateTime(*pb), a.end = formatDateTime(*pe);
    // Type codes are looked up under a kind built from the prefix, for example "Afl_Type" for the
    // leave form.
    std::string kind = std::string(t.prefix) + "_Type";
    if (!db.scalarInt("SELECT 1 FROM view_codes WHERE Vc_Kind=? AND Vc_Id=?", kind, a.type)) return "类型不存在";
    // Items have the form "group:shift", so "3:12" gives group 3, shift 12. An item with no colon
    // or a non-numeric side fails with the item quoted. Empty items are skipped.
    for (const auto& pair : splitIds(shiftText)) {
        if (pair.empty()) continue;
        auto colon = pair.find(':');
        auto g = colon == std::string::npos ? std::nullopt : parseId(pair.substr(0, colon));
        auto s = colon == std::string::npos ? std::nullopt : parseId(pair.substr(colon + 1));
        if (!g || !s) return "班次选择无效: " + pair;
        if (!db.scalarInt("SELECT 1 FROM shift_group_members WHERE Bg_Id=? AND Ban_Id=?", *g, *s))
            return "班次 " + std::to_string(*s) + " 不属于班组 " + std::to_string(*g);
        a.shifts.emplace_back(*g, *s);
    }
    return {};
}

// Replaces rather than merges: every stored shift row of the record is deleted first, so an empty
// selection clears them.
void saveShifts(store::Database& db, int type, int64_t rec, const Absence& a) {
    db.run("DELETE FROM absence_shifts WHERE ViewType=? AND RecId=?", type, rec);
    for (auto [g, s] : a.shifts)
        db.run("INSERT INTO absence_shifts(ViewType, RecId, GroupId, ShiftId) VALUES(?,?,?,?)", type, rec, g, s);
}

// One employee (add) or one record (modify) of the batch; the shared write has checked that a
// modified record exists and is not audited, and holds the transaction.
SaveOutcome saveAbsence(Ctx& c, int64_t id, bool modify, std::string_view block) {
    const AbsenceTable* t = tableOf(c.req.selector);
    auto nl = c.text.find('\n');
    // Only the text after the first newline is read as shift pairs; with no newline there are
    // none.
    const std::string shiftText = nl == std::string::npos ? std::string() : c.text.substr(nl + 1);
    auto& db = c.db();
    Absence a;
    std::string bad = readAbsence(db, *t, std::string(block), shiftText, a);
    // Status -2 rejects this item of the batch and carries the message.
    if (!bad.empty()) return {-2, bad};
    const std::string p = t->prefix, table = t->table;
    // On add, id is an employee and rec stays -1, which "_Id<>?" never equals, so all of that
    // employee's records are checked. On modify, id is the record, and the employee comes from its
    // row (0 if none).
    int64_t emp = id, rec = modify ? id : -1;
    if (modify) {
        emp = db.scalarInt("SELECT EmpId FROM " + table + " WHERE " + p + "_Id=?", rec).value_or(0);
    } else if (!db.scalarInt("SELECT 1 FROM employees WHERE EmpId=?", emp)) {
        return {-2, "员工 " + std::to_string(id) + " 不存在"};
    }
    auto name = db.scalarText("SELECT EmpName FROM employees WHERE EmpId=?", emp).value_or(std::to_string(emp));
    // The name is looked up first so that the refusal can name the employee; the value falls back
    // to the id text.
    if (!departmentScope(c).reachesEmployee(db, emp)) return {-2, " " + name + " 不在您管理的部门"};
    // The same kind of absence twice over the same time would be counted twice.
    auto other = db.scalarInt("SELECT " + p + "_Id FROM " + table + " WHERE EmpId=? AND " + p + "_Id<>? AND " + p +
                                  "_Begin<? AND " + p + "_End>? LIMIT 1",
                              emp, rec, a.end, a.begin);
    // Two spans overlap when each begins before the other ends. Stored 09:00–12:00 against new
    // 11:00–14:00 matches, but 12:00–14:00 does not, because touching ends are allowed. Status -3
    // marks a conflict rather than bad input.
    if (other) return {-3, name + " 在此时间段已有" + t->title + " " + std::to_string(*other)};
    if (modify) {
        db.run("UPDATE " + table + " SET " + p + "_Type=?, " + p + "_Begin=?, " + p + "_End=?, " + p + "_Days=?, " + p +
                   "_Minutes=?, " + p + "_Remark=? WHERE " + p + "_Id=?",
               a.type, a.begin, a.end, a.days, a.minutes, a.remark, rec);
    } else {
        db.run("INSERT INTO " + table + "(EmpId, " + p + "_Type, " + p + "_Begin, " + p + "_End, " + p + "_Days, " + p +
                   "_Minutes, " + p + "_Remark) VALUES(?,?,?,?,?,?,?)",
               emp, a.type, a.begin, a.end, a.days, a.minutes, a.remark);
        // The new row's id keys its shift rows and becomes the returned status.
        rec = db.lastInsertId();
    }
    // Keyed by view type as well as record id, since all four tables write to absence_shifts and
    // their ids can coincide.
    saveShifts(db, t->type, rec, a);
    return {static_cast<int32_t>(rec), " " + name + " 保存成功"};
}

// "%04d-%02d-%02d %d:%d:00" as the form writes it.
std::string formText(const std::string& stored) {
    // Unparsable or empty stored text gives an empty field. Hours and minutes are unpadded, so
    // 9:05 is written as "9:5:00".
    auto t = parseDateTime(stored);
    if (!t) return {};
    char b[32];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d %d:%d:00", t->y, t->mo, t->d, t->h, t->mi);
    return b;
}

bool fetchAbsence(Ctx& c, int64_t id, std::string& block, std::string& error) {
    const AbsenceTable* t = tableOf(c.req.selector);
    const std::string p = t->prefix;
    auto st = c.db().prepare("SELECT " + p + "_Type, " + p + "_Days, " + p + "_Minutes, " + p + "_Begin, " + p + "_End, " +
                             p + "_Remark FROM " + t->table + " WHERE " + p + "_Id=?");
    st->args(id);
    auto emp = c.db().scalarInt("SELECT EmpId FROM " + std::string(t->table) + " WHERE " + p + "_Id=?", id);
    // A record outside the user's departments gets the same "does not exist" reply as a missing
    // row.
    if (!st->step() || !emp || !departmentScope(c).reachesEmployee(c.db(), *emp)) {
        error = "记录 " + std::to_string(id) + " 不存在";
        return false;
    }
    // Zero-initialised, so bytes past each written field stay zero in the block; a null type is
    // sent as 0.
    net::AbsenceRecord r{};
    r.type = st->isNull(0) ? 0 : st->i32(0);
    r.days = st->i32(1), r.minutes = st->i32(2);
    net::putField(r.begin, sizeof r.begin, formText(st->text(3)));
    net::putField(r.end, sizeof r.end, formText(st->text(4)));
    std::string remark = net::toGbk(st->isNull(5) ? std::string() : st->text(5));
    // The limit is measured after conversion, so it counts GBK bytes; the text is cut to one byte
    // less than the field.
    if (remark.size() >= sizeof r.remark) remark.resize(sizeof r.remark - 1); // older rows may be longer
    net::putField(r.remark, sizeof r.remark, remark);
    block.assign(reinterpret_cast<const char*>(&r), sizeof r);
    return true;
}

// The shift groups of the chosen employees (add) or of the records' employees (modify), each
// with the shift chosen for it: the one stored with the record, else the group's first.
void shiftGroups(Ctx& c) {
    const AbsenceTable* t = tableOf(c.req.selector);
    if (!t) {
        c.error("不支持的记录类型 " + std::to_string(c.req.selector));
        return;
    }
    auto& db = c.db();
    std::vector<int64_t> emps;
    int64_t rec = -1;
    const std::string p = t->prefix;
    // Status 3 means modify: items are record ids, the first valid one becomes rec for reading
    // stored shift choices, and each record's employee is collected. Otherwise items are employee
    // ids. Unparsable items are dropped.
    for (const auto& item : splitIds(c.text)) {
        auto id = parseId(item);
        if (!id) continue;
        if (c.req.status == 3) {
            if (rec < 0) rec = *id;
            if (auto e = db.scalarInt("SELECT EmpId FROM " + std::string(t->table) + " WHERE " + p + "_Id=?", *id))
                emps.push_back(*e);
        } else {
            emps.push_back(*id);
        }
    }
    const DepartmentScope scope = departmentScope(c);
    // Out-of-scope employees are dropped silently, before their groups are worked out.
    std::erase_if(emps, [&](int64_t e) { return !scope.reachesEmployee(db, e); });
    std::vector<int64_t> groups = scheduledGroups(db, emps);
    auto name = db.prepare("SELECT Bg_Name FROM shift_groups WHERE Bg_Id=?");
    auto chosen = db.prepare("SELECT s.Ban_Id, s.Ban_Name FROM absence_shifts a JOIN shifts s ON s.Ban_Id=a.ShiftId "
                             "WHERE a.ViewType=? AND a.RecId=? AND a.GroupId=?");
    auto first = db.prepare("SELECT s.Ban_Id, s.Ban_Name FROM shift_group_members m JOIN shifts s ON s.Ban_Id=m.Ban_Id "
                            "WHERE m.Bg_Id=? ORDER BY s.Ban_Id LIMIT 1");
    ChainWriter w(c);
    for (int64_t g : groups) {
        name->reset();
        name->args(g);
        // A group with no shift_groups row is left out.
        if (!name->step()) continue;
        std::string shiftName, shiftId;
        // On modify, the shift stored with rec for this group is used; on add, the group's
        // lowest-numbered shift. With no matching row, both texts stay empty.
        auto& pick = *(c.req.status == 3 ? chosen.get() : first.get());
        pick.reset();
        if (c.req.status == 3) pick.args(t->type, rec, g);
        else pick.args(g);
        if (pick.step()) shiftId = pick.text(0), shiftName = pick.text(1);
        // When add reports failure, the handler returns without finish.
        if (!w.add(static_cast<int32_t>(g), {name->text(0), shiftName, shiftId})) return;
    }
    w.finish();
}

// The shifts of one group: name of the group, shift, its first start, its last end, night.
void groupMembers(Ctx& c) {
    // The group id is taken from the request status. The first start is the segment with the
    // earliest Seg_Start, and the last end is the one with the latest, so a shift with no segments
    // yields nulls.
    auto st = c.db().prepare(
        "SELECT s.Ban_Id, g.Bg_Name, s.Ban_Name, "
        "(SELECT x.s_begin FROM shift_segments x WHERE x.Ban_Id=s.Ban_Id ORDER BY x.Seg_Start LIMIT 1), "
        "(SELECT x.x_end FROM shift_segments x WHERE x.Ban_Id=s.Ban_Id ORDER BY x.Seg_Start DESC LIMIT 1), "
        "CASE WHEN s.Ban_Night=1 THEN '是' ELSE '否' END "
        "FROM shift_group_members m JOIN shift_groups g ON g.Bg_Id=m.Bg_Id JOIN shifts s ON s.Ban_Id=m.Ban_Id "
        "WHERE m.Bg_Id=? ORDER BY s.Ban_Id");
    st->args(c.req.status);
    ChainWriter w(c);
    while (st->step()) {
        std::vector<std::string> row;
        // Columns 1 to 5 form the row, with nulls as empty text; column 0, the shift id, is the
        // row key.
        for (int i = 1; i <= 5; ++i) row.push_back(st->isNull(i) ? std::string() : st->text(i));
        if (!w.add(st->i32(0), row)) return;
    }
    w.finish();
}

void registerAbsences(Dispatch& d) {
    // Every table type shares saveAbsence and fetchAbsence, which pick their table from the
    // selector at call time.
    for (const auto& t : kTables) registerRecordForm(t.type, {saveAbsence, fetchAbsence});
    d.on(0x05, 0x0E, shiftGroups);
    d.on(0x05, 0x0F, groupMembers);
}

Registrar reg(registerAbsences);

} // namespace
} // namespace virud
