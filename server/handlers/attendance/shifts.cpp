// Shifts with their segments, shift groups and their member shifts.
#include "net/gbk.h"
#include "server/store/codes.h"
#include "server/handlers/attendance/segments.h"
#include "server/handlers/attendance/setup_common.h"
#include "server/session.h"

namespace virud {
namespace {

using namespace setup;

// Right numbers for requireRight; this file passes level 1 for adds, 2 for deleting shifts or
// groups and 3 for changes.
constexpr int kShiftRights = 24, kGroupRights = 25;
constexpr int kMaxSegments = 4;
// Shift ids are drawn from 1..1000 and group ids from 1001 up, so a palette id alone tells a shift
// from a group.
constexpr int kMaxShiftId = 1000; // ids above belong to groups
// Values of the request's selector that tell addObject, renameObject and deleteObject which object
// to act on.
enum Kind { kShift = 1, kGroup = 2, kMember = 3, kSegment = 4 };

const char* yesNo(int64_t v) { return v ? "是" : "否"; }

// gbkLength counts bytes in GBK, so 30 bytes hold about 15 Chinese characters or 30 ASCII letters;
// refusals carry -1.
bool checkName(Ctx& c, const std::string& name) {
    if (name.empty()) return c.refuse("名称不能为空", -1), false;
    if (net::gbkLength(name) > 30) return c.refuse("名称不能超过30个字节", -1), false;
    return true;
}

// Rows are keyed by Ban_Id, with the name and the night flag as 是/否.
void listShifts(Ctx& c) {
    auto st = c.db().prepare("SELECT Ban_Id, Ban_Name, Ban_Night FROM shifts ORDER BY Ban_Id");
    ChainWriter w(c);
    while (st->step())
        if (!w.add(st->i32(0), {st->text(1), yesNo(st->i64(2))})) return;
    w.finish();
}

void listGroups(Ctx& c) {
    // The third text is the group's member count.
    auto st = c.db().prepare("SELECT g.Bg_Id, g.Bg_Name, (SELECT COUNT(*) FROM shift_group_members m WHERE m.Bg_Id=g.Bg_Id) "
                             "FROM shift_groups g ORDER BY g.Bg_Id");
    ChainWriter w(c);
    while (st->step())
        if (!w.add(st->i32(0), {st->text(1), st->text(2)})) return;
    w.finish();
}

void listMembers(Ctx& c) {
    auto st = c.db().prepare("SELECT s.Ban_Id, g.Bg_Name, s.Ban_Name FROM shift_group_members m "
                             "JOIN shift_groups g ON g.Bg_Id=m.Bg_Id JOIN shifts s ON s.Ban_Id=m.Ban_Id "
                             "WHERE m.Bg_Id=? ORDER BY s.Ban_Id");
    // status carries the group id.
    st->args(c.req.status);
    ChainWriter w(c);
    while (st->step())
        if (!w.add(st->i32(0), {st->text(1), st->text(2)})) return;
    w.finish();
}

// Index 0 is Seg_Id, 1..18 the segment fields in the order listSegments shows, 19 and 20 Seg_Start
// and Seg_End; loadSegment reads by these indices.
const char* kSegmentColumns =
    "Seg_Id, Isot, s_IsTomorrow, Times, s_begin, s_Isfree, s_float, s_pValid, s_nValid, s_Early, s_Later, "
    "x_IsTomorrow, x_end, x_Isfree, x_float, x_pValid, x_nValid, x_Early, x_Later, Seg_Start, Seg_End";

void listSegments(Ctx& c) {
    auto name = c.db().scalarText("SELECT Ban_Name FROM shifts WHERE Ban_Id=?", c.req.status);
    if (!name) return void(c.error("班次不存在"));
    auto st = c.db().prepare(std::string("SELECT ") + kSegmentColumns +
                             " FROM shift_segments WHERE Ban_Id=? ORDER BY Seg_Start");
    st->args(c.req.status);
    ChainWriter w(c);
    int no = 0;
    while (st->step()) {
        // Columns after the label, in the list's order; flags as the list shows them.
        std::vector<std::string> row{*name, "第" + std::to_string(++no) + "段"};
        // One entry per column 1..18 of kSegmentColumns: true marks Isot, s_IsTomorrow, s_Isfree,
        // s_float, x_IsTomorrow, x_Isfree and x_float, which are sent as 是/否. Seg_Start and
        // Seg_End are not sent.
        const bool flag[] = {true, true, false, false, true, true, false, false, false, false,
                             true, false, true, true, false, false, false, false};
        for (int i = 0; i < 18; ++i) row.push_back(flag[i] ? yesNo(st->i64(1 + i)) : st->text(1 + i));
        if (!w.add(st->i32(0), row)) return;
    }
    w.finish();
}

// Adds a shift or a group; the reply status is the new id, -2 for a name in use.
void addObject(Ctx& c) {
    // selector chooses shift or group; the name comes from the payload, trimmed.
    const std::string name = payloadText(c);
    const int kind = c.req.selector;
    if (kind != kShift && kind != kGroup) return void(c.error("不支持的对象类型"));
    if (!c.requireRight(kind == kShift ? kShiftRights : kGroupRights, 1) || !checkName(c, name)) return;
    auto& db = c.db();
    // The name check and nextCode run in the same transaction as the insert, and every early
    // return skips the commit.
    store::Transaction t(db);
    if (kind == kShift) {
        if (db.scalarInt("SELECT 1 FROM shifts WHERE Ban_Name=?", name)) return void(c.refuse("班次名不能重复"));
        // nextCode picks an id within 1..kMaxShiftId; nullopt means none is left.
        const auto id = store::nextCode(db, "shifts", "Ban_Id", 1, kMaxShiftId);
        if (!id) return void(c.error("班次数量已达上限"));
        db.run("INSERT INTO shifts(Ban_Id, Ban_Name, Ban_Night) VALUES(?, ?, 0)", *id, name);
        t.commit();
        c.replyStatus(static_cast<int32_t>(*id));
    } else {
        if (db.scalarInt("SELECT 1 FROM shift_groups WHERE Bg_Name=?", name)) return void(c.refuse("班组名不能重复"));
        const auto id = store::nextCode(db, "shift_groups", "Bg_Id", kMaxShiftId + 1, INT32_MAX);
        if (!id) return void(c.error("班组数量已达上限"));
        db.run("INSERT INTO shift_groups(Bg_Id, Bg_Name) VALUES(?, ?)", *id, name);
        t.commit();
        c.replyStatus(static_cast<int32_t>(*id));
    }
}

void renameObject(Ctx& c) {
    const std::string name = payloadText(c);
    const int kind = c.req.selector;
    if (kind != kShift && kind != kGroup) return void(c.error("不支持的对象类型"));
    if (!c.requireRight(kind == kShift ? kShiftRights : kGroupRights, 3) || !checkName(c, name)) return;
    // Table and column names are chosen from constants by kind; the name and id are bound as
    // parameters.
    const std::string table = kind == kShift ? "shifts" : "shift_groups";
    const std::string idCol = kind == kShift ? "Ban_Id" : "Bg_Id", nameCol = kind == kShift ? "Ban_Name" : "Bg_Name";
    auto& db = c.db();
    store::Transaction t(db);
    if (!db.scalarInt("SELECT 1 FROM " + table + " WHERE " + idCol + "=?", c.req.status))
        return void(c.error(kind == kShift ? "班次不存在" : "班组不存在"));
    // A row may keep its own name; only another row holding it is refused.
    if (db.scalarInt("SELECT 1 FROM " + table + " WHERE " + nameCol + "=? AND " + idCol + "<>?", name, c.req.status))
        return void(c.refuse("名称已经存在"));
    db.run("UPDATE " + table + " SET " + nameCol + "=? WHERE " + idCol + "=?", name, c.req.status);
    t.commit();
    c.ok();
}

void setNight(Ctx& c) {
    if (!c.requireRight(kShiftRights, 3)) return;
    const std::string v = c.req.text1Str();
    if (v != "0" && v != "1") return void(c.error("夜班标记应为0或1"));
    // run returns the count of changed rows, 0 when no shift has that id.
    if (c.db().run("UPDATE shifts SET Ban_Night=? WHERE Ban_Id=?", v == "1" ? 1 : 0, c.req.status) == 0)
        return void(c.error("班次不存在"));
    c.ok();
}

// A segment may not touch or overlap another one of its shift, so punches between two
// segments always belong to exactly one of them.
bool fitsShift(Ctx& c, int64_t shift, const SegmentFields& f, int64_t exceptSegment) {
    // addSegment passes 0; changeSegment passes the segment's own id so it is not compared with
    // its stored self.
    auto st = c.db().prepare("SELECT Seg_Start, Seg_End FROM shift_segments WHERE Ban_Id=? AND Seg_Id<>? ORDER BY Seg_Start");
    st->args(shift, exceptSegment);
    while (st->step()) {
        const int a = st->i32(0), b = st->i32(1);
        // The intervals are closed, so touching counts as overlap: with an existing 480–720, a new
        // segment starting at 720 fails and one starting at 721 fits.
        if (f.start() <= b && a <= f.end()) {
            c.error("班段时间与同一班次的其它班段重叠(上班时间须晚于前一段的下班时间)");
            return false;
        }
    }
    return true;
}

void storeSegment(store::Statement& st, const SegmentFields& f) {
    // Binds 20 values in the order of kSegmentAssignments and the INSERT column list, start and
    // end computed from the times; the caller binds position 21, Ban_Id or Seg_Id.
    st.args(f.start(), f.end(), f.Isot, f.Times, f.s_IsTomorrow, f.s_begin, f.s_Isfree, f.s_float, f.s_pValid,
            f.s_nValid, f.s_Early, f.s_Later, f.x_IsTomorrow, f.x_end, f.x_Isfree, f.x_float, f.x_pValid, f.x_nValid,
            f.x_Early, f.x_Later);
}

const char* kSegmentAssignments =
    "Seg_Start=?, Seg_End=?, Isot=?, Times=?, s_IsTomorrow=?, s_begin=?, s_Isfree=?, s_float=?, s_pValid=?, "
    "s_nValid=?, s_Early=?, s_Later=?, x_IsTomorrow=?, x_end=?, x_Isfree=?, x_float=?, x_pValid=?, x_nValid=?, "
    "x_Early=?, x_Later=?";

void addSegment(Ctx& c) {
    // The payload is read before the rights check, so it is consumed even on refusal; status
    // carries the shift id.
    const std::string text = payloadText(c);
    if (!c.requireRight(kShiftRights, 3)) return;
    const int64_t shift = c.req.status;
    std::string why;
    auto f = parseSegmentValues(text, why);
    if (!f || !checkSegment(*f, why)) return void(c.error(why));
    auto& db = c.db();
    store::Transaction t(db);
    if (!db.scalarInt("SELECT 1 FROM shifts WHERE Ban_Id=?", shift)) return void(c.error("班次不存在"));
    // The count is taken inside the transaction with the insert, and a fifth segment is refused.
    if (db.scalarInt("SELECT COUNT(*) FROM shift_segments WHERE Ban_Id=?", shift).value_or(0) >= kMaxSegments)
        return void(c.error("一个班次最多4段"));
    if (!fitsShift(c, shift, *f, 0)) return;
    auto st = db.prepare("INSERT INTO shift_segments(Seg_Start, Seg_End, Isot, Times, s_IsTomorrow, s_begin, s_Isfree, "
                         "s_float, s_pValid, s_nValid, s_Early, s_Later, x_IsTomorrow, x_end, x_Isfree, x_float, "
                         "x_pValid, x_nValid, x_Early, x_Later, Ban_Id) "
                         "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    storeSegment(*st, *f);
    st->bind(21, shift);
    st->step();
    // The reply status is the new Seg_Id, taken before commit.
    const int64_t id = db.lastInsertId();
    t.commit();
    c.replyStatus(static_cast<int32_t>(id));
}

// shift receives Ban_Id from column 21; Seg_Start and Seg_End are not loaded, because start and
// end are recomputed from the times.
std::optional<SegmentFields> loadSegment(store::Database& db, int64_t id, int64_t& shift) {
    auto st = db.prepare(std::string("SELECT ") + kSegmentColumns + ", Ban_Id FROM shift_segments WHERE Seg_Id=?");
    st->args(id);
    if (!st->step()) return std::nullopt;
    SegmentFields f;
    f.Isot = st->i32(1), f.s_IsTomorrow = st->i32(2), f.Times = st->i32(3), f.s_begin = st->text(4);
    f.s_Isfree = st->i32(5), f.s_float = st->i32(6), f.s_pValid = st->i32(7), f.s_nValid = st->i32(8);
    f.s_Early = st->i32(9), f.s_Later = st->i32(10), f.x_IsTomorrow = st->i32(11), f.x_end = st->text(12);
    f.x_Isfree = st->i32(13), f.x_float = st->i32(14), f.x_pValid = st->i32(15), f.x_nValid = st->i32(16);
    f.x_Early = st->i32(17), f.x_Later = st->i32(18);
    shift = st->i64(21);
    return f;
}

// The assignment list always follows the packet as a block of `length` bytes.
void changeSegment(Ctx& c) {
    // length must lie in 1..kMaxBlock; the block is read before the rights check, so it is
    // consumed even when the request is refused.
    const uint32_t n = c.req.length;
    if (n == 0 || n > net::kMaxBlock) return void(c.error("班段数据长度有误"));
    std::string block(n, '\0');
    if (!c.readRaw(block.data(), n)) return;
    if (!c.requireRight(kShiftRights, 3)) return;
    const std::string text = net::fromGbkLossy(std::string_view(block.c_str()));
    auto& db = c.db();
    store::Transaction t(db);
    int64_t shift = 0;
    auto old = loadSegment(db, c.req.status, shift);
    if (!old) return void(c.error("班段不存在"));
    // The client sends the shift id cut to 16 bits; it only has to agree with the segment's.
    if ((shift & 0xFFFF) != c.req.selector) return void(c.error("班段不属于所选班次"));
    std::string why;
    // Fields missing from the list keep their stored values, and the merged segment is checked as
    // a whole.
    auto f = parseSegmentAssignments(text, *old, why);
    if (!f || !checkSegment(*f, why)) return void(c.error(why));
    if (!fitsShift(c, shift, *f, c.req.status)) return;
    auto st = db.prepare(std::string("UPDATE shift_segments SET ") + kSegmentAssignments + " WHERE Seg_Id=?");
    storeSegment(*st, *f);
    st->bind(21, static_cast<int64_t>(c.req.status));
    st->step();
    t.commit();
    c.ok();
}

// Shifts and groups that schedules still name cannot go: the days would lose their shift.
std::optional<std::string> paletteUse(store::Database& db, int64_t id) {
    // Builds "Pai_D1=? OR Pai_D2=? ... OR Pai_D31=?" and binds the same id to all 31, so any day
    // naming the id counts.
    std::string days = "Pai_D1=?";
    for (int d = 2; d <= 31; ++d) days += " OR Pai_D" + std::to_string(d) + "=?";
    auto st = db.prepare("SELECT COUNT(*) FROM schedules WHERE " + days);
    for (int i = 1; i <= 31; ++i) st->bind(i, id);
    if (st->step() && st->i64(0) > 0) return "排班记录仍在使用,不能删除";
    if (db.scalarInt("SELECT 1 FROM employees WHERE DefaultScheduleId=?", id)) return "员工默认排班仍在使用,不能删除";
    return std::nullopt;
}

void deleteObject(Ctx& c) {
    const int kind = c.req.selector;
    const int64_t id = c.req.status;
    auto& db = c.db();
    if (kind == kShift) {
        if (!c.requireRight(kShiftRights, 2)) return;
        store::Transaction t(db);
        if (!db.scalarInt("SELECT 1 FROM shifts WHERE Ban_Id=?", id)) return void(c.error("班次不存在"));
        if (auto why = paletteUse(db, id)) return void(c.error(*why));
        // Memberships and segments go first, then the shift itself, all in one transaction.
        db.run("DELETE FROM shift_group_members WHERE Ban_Id=?", id);
        db.run("DELETE FROM shift_segments WHERE Ban_Id=?", id);
        db.run("DELETE FROM shifts WHERE Ban_Id=?", id);
        t.commit();
    } else if (kind == kSegment) {
        if (!c.requireRight(kShiftRights, 3)) return;
        // For segments and members, length carries the owning shift or group id and status the
        // segment or shift id; 0 deleted rows means the pair does not exist.
        if (db.run("DELETE FROM shift_segments WHERE Seg_Id=? AND Ban_Id=?", id, static_cast<int64_t>(c.req.length)) == 0)
            return void(c.error("班段不存在"));
    } else if (kind == kGroup) {
        if (!c.requireRight(kGroupRights, 2)) return;
        store::Transaction t(db);
        if (!db.scalarInt("SELECT 1 FROM shift_groups WHERE Bg_Id=?", id)) return void(c.error("班组不存在"));
        if (auto why = paletteUse(db, id)) return void(c.error(*why));
        db.run("DELETE FROM shift_group_members WHERE Bg_Id=?", id);
        db.run("DELETE FROM shift_groups WHERE Bg_Id=?", id);
        t.commit();
    } else if (kind == kMember) {
        if (!c.requireRight(kGroupRights, 3)) return;
        if (db.run("DELETE FROM shift_group_members WHERE Bg_Id=? AND Ban_Id=?", static_cast<int64_t>(c.req.length), id) == 0)
            return void(c.error("班组中没有这个班次"));
    } else {
        return void(c.error("不支持的对象类型"));
    }
    c.ok();
}

void addMember(Ctx& c) {
    if (!c.requireRight(kGroupRights, 3)) return;
    // text1 holds the group id and text2 the shift id, each 1 to 10 digits.
    const std::string g = c.req.text1Str(), s = c.req.text2Str();
    auto number = [](const std::string& t) -> std::optional<int64_t> {
        if (t.empty() || t.size() > 10 || t.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
        return std::stoll(t);
    };
    auto group = number(g), shift = number(s);
    if (!group || !shift) return void(c.error("班组或班次编号有误"));
    auto& db = c.db();
    store::Transaction t(db);
    if (!db.scalarInt("SELECT 1 FROM shift_groups WHERE Bg_Id=?", *group)) return void(c.error("班组不存在"));
    if (!db.scalarInt("SELECT 1 FROM shifts WHERE Ban_Id=?", *shift)) return void(c.error("班次不存在"));
    // A pair that is already present is refused rather than added twice.
    if (db.scalarInt("SELECT 1 FROM shift_group_members WHERE Bg_Id=? AND Ban_Id=?", *group, *shift))
        return void(c.refuse("班次已经存在,不用重复添加"));
    db.run("INSERT INTO shift_group_members(Bg_Id, Ban_Id) VALUES(?, ?)", *group, *shift);
    t.commit();
    c.ok();
}

void registerShifts(Dispatch& d) {
    d.on(0x0C, 0x05, addObject, Needs::login, Framing::raw);
    d.on(0x0C, 0x06, renameObject, Needs::login, Framing::raw);
    d.on(0x0C, 0x07, addMember);
    d.on(0x0C, 0x08, listShifts);
    d.on(0x0C, 0x09, listGroups);
    d.on(0x0C, 0x0A, listMembers);
    d.on(0x0C, 0x0B, listSegments);
    d.on(0x0C, 0x0C, addSegment, Needs::login, Framing::raw);
    d.on(0x0C, 0x0D, changeSegment, Needs::login, Framing::raw);
    // `length` carries the owning shift or group id here, not a payload size.
    d.on(0x0C, 0x0E, deleteObject, Needs::login, Framing::raw);
    d.on(0x0C, 0x0F, setNight);
}

Registrar reg(registerShifts);

} // namespace
} // namespace virud
