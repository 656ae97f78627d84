// Business trips and their reports. A trip is one record for all its travellers; each of
// them is covered by it in the attendance computation.
#include <cstring>

#include "net/records/absence.h"
#include "net/records/fields.h"
#include "server/engine/datetime.h"
#include "server/handlers/admin/department_scope.h"
#include "server/handlers/idlist.h"
#include "server/handlers/views/viewdefs.h"
#include "server/session.h"

namespace virud {
namespace {

using engine::formatDateTime;
using engine::parseDateTime;

// Wraps one text answer in a single packet whose status carries the caller's value, such as the
// saved trip id, and returns whether the send went out.
bool reply(Ctx& c, int32_t status, const std::string& text) {
    net::NetPacket p;
    p.status = status;
    p.setPayloadText(text);
    return c.reply(p);
}

// Copies one fixed-size record field into out and reports success only for FieldError::none;
// callers treat every other result as text that is too long or invalid.
template <size_t N> bool field(const char (&f)[N], std::string& out) {
    return net::readField(f, out) == net::FieldError::none;
}


// Serves both add (add=true) and change; on change c.req.status is the trip id. The whole
// TripRecord is read before the right is checked (34/1 to add, 34/3 to change), so the request's
// bytes are taken even when it is then refused. Ids, texts, required fields, times, duration, then
// each traveller's existence and department scope are all checked before anything is written.
void saveTrip(Ctx& c, bool add) {
    net::TripRecord r;
    if (!c.readRaw(&r, sizeof r)) return;
    if (!needRight(c, 34, add ? 1 : 3)) return;
    // The traveller ids travel in the payload field; its length says 3 more than the text.
    std::string ids = net::fieldText(c.req.payload, sizeof c.req.payload);
    // Each comma item must parse as an id; the first bad item refuses the whole save, with that
    // item quoted in the message.
    std::vector<int64_t> travellers;
    for (const auto& item : splitIds(ids)) {
        auto id = parseId(item);
        if (!id) {
            c.refuse("出差人员编号无效 \"" + item + "\"");
            return;
        }
        travellers.push_back(*id);
    }
    std::string contact, phone, begin, end, from, to, task, purpose, remark, names;
    if (!field(r.contact, contact) || !field(r.phone, phone) || !field(r.begin, begin) || !field(r.end, end) ||
        !field(r.from, from) || !field(r.to, to) || !field(r.task, task) || !field(r.purpose, purpose) ||
        !field(r.remark, remark) || !field(r.names, names)) {
        c.refuse("出差记录含有过长或无效的文字");
        return;
    }
    auto b = parseDateTime(begin), e = parseDateTime(end);
    // A change without ids keeps the trip's travellers.
    if (travellers.empty() && add) return void(c.refuse("出差人员:必填项"));
    if (from.empty() || to.empty() || contact.empty() || phone.empty() || task.empty())
        return void(c.refuse("出发地、目的地、联系人、联系人电话、出差任务为必填项"));
    // Both times must parse and the end must be strictly later than the begin, so equal times are
    // refused.
    if (!b || !e || *e <= *b) return void(c.refuse("结束时间必须晚于开始时间"));
    // Days and minutes must each be non-negative and must not both be zero: 0 days with 30 minutes
    // passes, 0 and 0 is refused.
    if (r.days < 0 || r.minutes < 0 || r.days + r.minutes == 0) return void(c.refuse("时长不能为0"));
    auto& db = c.db();
    // Reached only on a change that sent no ids. The trip's stored members are reused in EmpId
    // order, so the lowest id becomes the record's EmpId. A trip with no stored members is refused
    // as missing travellers.
    if (travellers.empty()) {
        auto st = db.prepare("SELECT EmpId FROM evection_members WHERE Eve_Id=? ORDER BY EmpId");
        st->args(static_cast<int64_t>(c.req.status));
        while (st->step()) travellers.push_back(st->i64(0));
        if (travellers.empty()) return void(c.refuse("出差人员:必填项"));
    }
    // Every traveller must exist and lie within the caller's department scope; the first one that
    // fails refuses the whole save before the transaction opens.
    const DepartmentScope scope = departmentScope(c);
    for (int64_t t : travellers)
        if (!db.scalarInt("SELECT 1 FROM employees WHERE EmpId=?", t) || !scope.reachesEmployee(db, t))
            return void(c.refuse("员工 " + std::to_string(t) + " 不存在或不在您管理的部门"));
    int64_t id = c.req.status;
    // The trip row and its member rows are written inside one transaction, which is committed only
    // after all member inserts.
    store::Transaction tx(db);
    if (add) {
        // EmpId holds the first traveller and Eve_Count the number of ids as sent, so the count
        // includes repeated ids.
        db.run("INSERT INTO evection(EmpId, Eve_Count, Eve_Names, Eve_Days, Eve_Minutes, Eve_Advance, Eve_Contact, "
               "Eve_Phone, Eve_Begin, Eve_End, Eve_From, Eve_To, Eve_Task, Eve_Purpose, Eve_Remark) "
               "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
               travellers.front(), static_cast<int64_t>(travellers.size()), names, r.days, r.minutes, r.advance,
               contact, phone, formatDateTime(*b), formatDateTime(*e), from, to, task, purpose, remark);
        id = db.lastInsertId();
    } else {
        // Only a change reaches this branch. A missing trip is an error; a trip with a
        // record_audits row for view type 34 is refused until the audit is withdrawn.
        if (!db.scalarInt("SELECT 1 FROM evection WHERE Eve_Id=?", id)) return void(c.error("出差记录不存在"));
        if (db.scalarInt("SELECT 1 FROM record_audits WHERE ViewType=34 AND RecId=?", id))
            return void(c.refuse("出差记录已审核,请先撤消审核再修改"));
        db.run("UPDATE evection SET EmpId=?, Eve_Count=?, Eve_Names=?, Eve_Days=?, Eve_Minutes=?, Eve_Advance=?, "
               "Eve_Contact=?, Eve_Phone=?, Eve_Begin=?, Eve_End=?, Eve_From=?, Eve_To=?, Eve_Task=?, Eve_Purpose=?, "
               "Eve_Remark=? WHERE Eve_Id=?",
               travellers.front(), static_cast<int64_t>(travellers.size()), names, r.days, r.minutes, r.advance,
               contact, phone, formatDateTime(*b), formatDateTime(*e), from, to, task, purpose, remark, id);
        // The member list is replaced wholesale: the old rows are deleted here and the loop below
        // inserts the current travellers.
        db.run("DELETE FROM evection_members WHERE Eve_Id=?", id);
    }
    // ON CONFLICT DO NOTHING drops a repeated id, so the ids "5,5" leave one member row.
    for (int64_t t : travellers)
        db.run("INSERT INTO evection_members(Eve_Id, EmpId) VALUES(?,?) ON CONFLICT DO NOTHING", id, t);
    tx.commit();
    // The status is the trip id: a new one from lastInsertId on add, or the request's id on
    // change.
    reply(c, static_cast<int32_t>(id), add ? "成功" : "修改成功");
}

// Writes the report fields onto the trip's own evection row. It needs right 34/3 because it
// modifies an existing trip, and it is refused for a trip that is missing or already audited.
void saveReport(Ctx& c) {
    net::TripReportRecord r;
    if (!c.readRaw(&r, sizeof r)) return;
    if (!needRight(c, 34, 3)) return;
    std::string completion, route, leader, other;
    if (!field(r.completion, completion) || !field(r.route, route) || !field(r.leaderEval, leader) ||
        !field(r.otherEval, other))
        return void(c.refuse("出差报告含有过长或无效的文字"));
    if (completion.empty() || route.empty()) return void(c.refuse("总路线、任务完成情况为必填项"));
    auto& db = c.db();
    int64_t id = c.req.status;
    // appraise must be the id of an item in the dictionary keyed Eve_AppraiseA; zero or an unknown
    // value is refused.
    if (!db.scalarInt("SELECT 1 FROM dict_items i JOIN dict_index x ON x.Dic_Id=i.Dic_Id WHERE "
                      "x.Dic_Key='Eve_AppraiseA' AND i.Dit_Id=?",
                      r.appraise))
        return void(c.refuse("对方公司评价无效"));
    if (!db.scalarInt("SELECT 1 FROM evection WHERE Eve_Id=?", id)) return void(c.refuse("出差记录不存在"));
    if (db.scalarInt("SELECT 1 FROM record_audits WHERE ViewType=34 AND RecId=?", id))
        return void(c.refuse("出差记录已审核,请先撤消审核再修改"));
    db.run("UPDATE evection SET Eve_Cost=?, Eve_Appraise=?, Eve_Completion=?, Eve_Route=?, Eve_LeaderEval=?, "
           "Eve_OtherEval=? WHERE Eve_Id=?",
           r.totalCost, r.appraise, completion, route, leader, other, id);
    reply(c, static_cast<int32_t>(id), "保存成功");
}

void addTrip(Ctx& c) { saveTrip(c, true); }

// On op 0x03, selector 1 carries a TripReportRecord and any other selector a TripRecord. This
// split must match the trailer lambda in registerTrips, or the wrong number of bytes is read.
void changeTripOrReport(Ctx& c) {
    if (c.req.selector == 1) saveReport(c);
    else saveTrip(c, false);
}

// Converts column col to GBK and writes it into the fixed field f. NULL becomes empty text, and
// longer text is cut to N-1 bytes so the terminator fits: with N=8, ten bytes keep the first
// seven.
template <size_t N> void put(char (&f)[N], store::Statement& st, int col) {
    std::string g = net::toGbk(st.isNull(col) ? std::string() : st.text(col));
    if (g.size() >= N) g.resize(N - 1);
    net::putField(f, N, g);
}

// Sends a header packet whose length is the record size, then the raw record only if the header
// went out. Selector 1 returns the report fields, any other selector the trip. The trip's EmpId
// decides scope, and a trip outside the caller's scope gets the same not-found error as a missing
// one.
void fetchTrip(Ctx& c) {
    c.setBlockReply();
    if (!needRight(c, 34, 4)) return;
    int64_t id = c.req.status;
    auto emp = c.db().scalarInt("SELECT EmpId FROM evection WHERE Eve_Id=?", id);
    if (!emp || !departmentScope(c).reachesEmployee(c.db(), *emp)) return void(c.error("出差记录不存在"));
    if (c.req.selector == 1) {
        auto st = c.db().prepare("SELECT Eve_Cost, Eve_Appraise, Eve_Completion, Eve_Route, Eve_LeaderEval, "
                                 "Eve_OtherEval FROM evection WHERE Eve_Id=?");
        st->args(id);
        if (!st->step()) return void(c.error("出差记录不存在"));
        net::TripReportRecord r{};
        // A report that has not been saved yet leaves cost and appraisal NULL; these go out as 0.
        r.totalCost = st->isNull(0) ? 0 : st->i32(0);
        r.appraise = st->isNull(1) ? 0 : st->i32(1);
        put(r.completion, *st, 2);
        put(r.route, *st, 3);
        put(r.leaderEval, *st, 4);
        put(r.otherEval, *st, 5);
        net::NetPacket p;
        p.status = static_cast<int32_t>(id);
        p.length = sizeof r;
        if (c.reply(p)) c.sendRaw(&r, sizeof r);
        return;
    }
    auto st = c.db().prepare("SELECT Eve_Count, Eve_Days, Eve_Minutes, Eve_Advance, Eve_Contact, Eve_Phone, Eve_Begin, "
                             "Eve_End, Eve_From, Eve_To, Eve_Task, Eve_Purpose, Eve_Remark, Eve_Names FROM evection "
                             "WHERE Eve_Id=?");
    st->args(id);
    if (!st->step()) return void(c.error("出差记录不存在"));
    net::TripRecord r{};
    r.travellers = st->i32(0), r.days = st->i32(1), r.minutes = st->i32(2), r.advance = st->i32(3);
    put(r.contact, *st, 4);
    put(r.phone, *st, 5);
    // Columns 6 and 7 are begin and end. Each is rewritten as "YYYY-MM-DD HH:MM:00" with the
    // seconds zeroed; a value that does not parse leaves the field all zero bytes.
    for (int i : {6, 7}) {
        auto t = parseDateTime(st->text(i));
        char b[24] = {};
        if (t) std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:00", t->y, t->mo, t->d, t->h, t->mi);
        std::memcpy(i == 6 ? r.begin : r.end, b, sizeof b);
    }
    put(r.from, *st, 8);
    put(r.to, *st, 9);
    put(r.task, *st, 10);
    put(r.purpose, *st, 11);
    put(r.remark, *st, 12);
    put(r.names, *st, 13);
    net::NetPacket p;
    p.status = static_cast<int32_t>(id);
    p.length = sizeof r;
    if (c.reply(p)) c.sendRaw(&r, sizeof r);
}

// Add and change use raw framing with a fixed record after the packet. trailer tells the session
// how many bytes follow: always a TripRecord for op 0x01, chosen by selector for op 0x03. Fetch
// (op 0x04) carries no trailer.
void registerTrips(Dispatch& d) {
    d.on(0x14, 0x01, addTrip, Needs::login, Framing::raw);
    d.trailer(0x14, 0x01, sizeof(net::TripRecord));
    d.on(0x14, 0x03, changeTripOrReport, Needs::login, Framing::raw);
    d.trailer(0x14, 0x03, [](const net::NetPacket& p) {
        return p.selector == 1 ? sizeof(net::TripReportRecord) : sizeof(net::TripRecord);
    });
    d.on(0x14, 0x04, fetchTrip);
}

Registrar reg(registerTrips);

} // namespace
} // namespace virud
