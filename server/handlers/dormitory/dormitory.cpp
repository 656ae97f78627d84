// Dormitories: buildings, floors and rooms (class 0x2B), move-in and move-out (class 0x2C and
// the move-in batch write), meter readings (class 0x2D), the residents of a room, the fee
// computation and an employee's current room (class 0x05).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "net/gbk.h"
#include "net/records/dormitory.h"
#include "net/records/fields.h"
#include "server/store/codes.h"
#include "server/engine/dormfees.h"
#include "server/store/history.h"
#include "server/handlers/dates.h"
#include "server/handlers/admin/department_scope.h"
#include "server/handlers/views/recordforms.h"
#include "server/handlers/views/viewdefs.h"
#include "server/session.h"

namespace virud {
namespace {

using namespace net::dorm;

// View type numbers used for rights checks, audit lookups and the record-form registration.
constexpr int kDorm = 76, kMoveIn = 77, kMoveOut = 78, kMeters = 80, kCosts = 81, kSalaryMonth = 72;

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Formats with two decimals: 3.456 becomes "3.46".
std::string number(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

// Lists of buildings, floors and rooms feed the dormitory page, the move-in form and the meter
// readings form, so any of their rights opens them.
bool mayReadDormitories(Ctx& c) {
    // Holding any one of these rights passes without a reply. Only when none is held does
    // needRight run the kDorm read check, and its result decides.
    const std::pair<int, int> rights[] = {{kDorm, 4},    {kMoveIn, 1},  {kMoveIn, 3}, {kMoveOut, 1},
                                          {kMoveOut, 3}, {kMeters, 1},  {kMeters, 3}, {kMeters, 4}};
    for (auto [g, f] : rights)
        if (c.hasRight(g, f)) return true;
    return needRight(c, kDorm, 4);
}

// Trims the text, then accepts plain digits only, at most nine so that stoi cannot overflow: " 42
// " gives 42, while "-3", "4a" and "" give nothing.
std::optional<int> textNumber(const std::string& s) {
    std::string t = trim(s);
    if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stoi(t);
}

bool buildingExists(store::Database& db, int64_t id) {
    return db.scalarInt("SELECT 1 FROM dorm_buildings WHERE Dob_Id=?", id).has_value();
}

// Rooms whose history would go with them: move-ins, readings and fees point at a room.
bool roomHasRecords(store::Database& db, int64_t roomId) {
    // LIMIT 1 over the UNION ALL answers as soon as any of the three tables has a row for the
    // room.
    return db.scalarInt("SELECT 1 FROM dorm_putin WHERE Roo_Id=? UNION ALL SELECT 1 FROM dorm_meters WHERE Roo_Id=? "
                        "UNION ALL SELECT 1 FROM dorm_costs WHERE Roo_Id=? LIMIT 1",
                        roomId, roomId, roomId)
        .has_value();
}

// Room names read as floor and number ("315"); numbers of three digits keep a dash so that
// floor 31 room 15 and floor 3 room 115 stay apart.
std::string roomName(int floorNo, int roomNo) {
    char b[24];
    // Floor 3 room 15 gives "315", floor 31 room 15 gives "3115", and floor 3 room 115 gives
    // "3-115".
    std::snprintf(b, sizeof b, roomNo < 100 ? "%d%02d" : "%d-%03d", floorNo, roomNo);
    return b;
}

// Counts move-ins of the room that have no move-out row; a missing count gives 0.
int currentResidents(store::Database& db, int64_t roomId) {
    return static_cast<int>(db.scalarInt("SELECT COUNT(*) FROM dorm_putin p WHERE p.Roo_Id=? AND NOT EXISTS "
                                         "(SELECT 1 FROM dorm_putout x WHERE x.Dpt_DpiId=p.Dpi_Id)",
                                         roomId)
                                .value_or(0));
}

// ---- buildings --------------------------------------------------------------------------

struct Building {
    std::string name, description, address;
};

// The record's texts, or the reason they cannot be taken.
std::optional<Building> readBuilding(Ctx& c, std::string& why) {
    net::BuildingRecord r;
    // The building record travels in the packet's payload, not as trailing raw bytes.
    std::memcpy(&r, c.req.payload, sizeof r);
    Building b;
    if (net::readField(r.name, b.name) != net::FieldError::none ||
        net::readField(r.description, b.description) != net::FieldError::none ||
        net::readField(r.address, b.address) != net::FieldError::none) {
        why = "宿舍楼信息有误";
        return std::nullopt;
    }
    // Trimming happens before the empty check, so a name made only of spaces is refused.
    b.name = trim(b.name), b.description = trim(b.description), b.address = trim(b.address);
    if (b.name.empty()) {
        why = "名称不能为空";
        return std::nullopt;
    }
    return b;
}

void saveBuilding(Ctx& c, bool modify) {
    if (!needRight(c, kDorm, modify ? 3 : 1)) return;
    std::string why;
    auto b = readBuilding(c, why);
    if (!b) return void(c.error(why));
    auto& db = c.db();
    const int64_t id = c.req.status;
    if (modify && !buildingExists(db, id)) return void(c.error("宿舍楼不存在"));
    // On add the comparison uses -1, so any building with the same name conflicts; on modify the
    // building's own row is skipped. A conflict is refused with -2.
    if (db.scalarInt("SELECT 1 FROM dorm_buildings WHERE Dob_Name=? AND Dob_Id<>?", b->name, modify ? id : -1))
        return void(c.refuse("名字重复", -2));
    if (modify) {
        db.run("UPDATE dorm_buildings SET Dob_Name=?, Dob_Remark=?, Dob_Address=? WHERE Dob_Id=?", b->name,
               b->description, b->address, id);
        return void(c.replyStatus(static_cast<int32_t>(id)));
    }
    // A new id comes from store::nextCode in the range 1 to kMaxBuilding; when none is free the
    // add fails.
    const auto next = store::nextCode(db, "dorm_buildings", "Dob_Id", 1, kMaxBuilding);
    if (!next) return void(c.error("宿舍楼数量已达上限"));
    db.run("INSERT INTO dorm_buildings(Dob_Id, Dob_Name, Dob_Remark, Dob_Address) VALUES(?,?,?,?)", *next, b->name,
           b->description, b->address);
    c.replyStatus(static_cast<int32_t>(*next));
}

void addBuilding(Ctx& c) { saveBuilding(c, false); }
void modifyBuilding(Ctx& c) { saveBuilding(c, true); }

// Empty rooms go with their floor or building; a room with records keeps the whole from going.
// Returns the rooms that block, 0 when everything was deleted.
int deleteRoomsWhere(store::Database& db, const std::string& where, int64_t arg) {
    // where is SQL text with one placeholder, bound to arg in both the select and the delete. The
    // ids are collected and the statement is reset before roomHasRecords runs its own queries. If
    // any room has records, nothing is deleted and the count of such rooms is returned.
    std::vector<int64_t> rooms;
    auto st = db.prepare("SELECT Roo_Id FROM dorm_rooms WHERE " + where);
    st->args(arg);
    while (st->step()) rooms.push_back(st->i64(0));
    st.reset();
    int blocking = 0;
    for (int64_t r : rooms) blocking += roomHasRecords(db, r);
    if (blocking) return blocking;
    db.run("DELETE FROM dorm_rooms WHERE " + where, arg);
    return 0;
}

// Replies -2 for a missing building and -3 when rooms have records; on success the status is the
// building id.
void deleteBuilding(Ctx& c) {
    if (!needRight(c, kDorm, 2)) return;
    auto& db = c.db();
    const int64_t id = c.req.status;
    if (!buildingExists(db, id)) return void(c.refuse("宿舍楼不存在", -2));
    // Rooms, floors and the building are deleted in one transaction; the -3 refusal returns before
    // commit.
    store::Transaction t(db);
    if (int n = deleteRoomsWhere(db, "Dob_Id=?", id))
        return void(c.refuse("该宿舍楼有 " + std::to_string(n) + " 间房有入住或水电记录,不能删除", -3));
    db.run("DELETE FROM dorm_floors WHERE Dob_Id=?", id);
    db.run("DELETE FROM dorm_buildings WHERE Dob_Id=?", id);
    t.commit();
    c.replyStatus(static_cast<int32_t>(id), "删除宿舍楼");
}

void listBuildings(Ctx& c) {
    if (!mayReadDormitories(c)) return;
    auto st = c.db().prepare("SELECT Dob_Id, Dob_Name, Dob_Address, Dob_Remark FROM dorm_buildings ORDER BY Dob_Id");
    ChainWriter w(c);
    while (st->step())
        if (!w.add(st->i32(0), {st->text(1), st->text(2), st->text(3)})) return;
    w.finish();
}

// ---- floors -----------------------------------------------------------------------------

bool inFloorRange(const Range& r) { return r.start >= 1 && r.end <= kMaxFloor; }

void addFloors(Ctx& c) {
    if (!needRight(c, kDorm, 1)) return;
    auto& db = c.db();
    const int64_t building = c.req.status;
    // The range's start travels in `length`, its end in `selector`.
    const Range r = orderedRange(static_cast<int>(std::min<uint32_t>(c.req.length, 100000)), c.req.selector);
    if (!buildingExists(db, building)) return void(c.error("宿舍楼不存在"));
    if (!inFloorRange(r)) return void(c.error("楼层须在1到" + std::to_string(kMaxFloor) + "之间"));
    store::Transaction t(db);
    int added = 0;
    // Floors that already exist are skipped; the reply status counts only the floors added, 0 when
    // all were present.
    for (int f = r.start; f <= r.end; ++f)
        if (!db.scalarInt("SELECT 1 FROM dorm_floors WHERE Dof_Id=?", floorId(building, f))) {
            db.run("INSERT INTO dorm_floors(Dof_Id, Dob_Id, Dof_No) VALUES(?,?,?)", floorId(building, f), building, f);
            ++added;
        }
    t.commit();
    c.replyStatus(added);
}

// text1 and text2 must both be plain numbers, and the resulting range must lie within 1..maxValue.
std::optional<Range> textRange(Ctx& c, int maxValue) {
    auto a = textNumber(c.req.text1Str()), b = textNumber(c.req.text2Str());
    if (!a || !b) return std::nullopt;
    Range r = orderedRange(*a, *b);
    if (r.start < 1 || r.end > maxValue) return std::nullopt;
    return r;
}

void deleteFloors(Ctx& c) {
    if (!needRight(c, kDorm, 2)) return;
    auto& db = c.db();
    const int64_t building = c.req.status;
    auto r = textRange(c, kMaxFloor);
    if (!r) return void(c.error("楼层须在1到" + std::to_string(kMaxFloor) + "之间"));
    // Each floor has its own transaction and its own reply: the floor id on success, -2 when
    // missing, -3 when rooms have records. A failed send stops the loop, and floors already
    // deleted stay deleted.
    for (int f = r->start; f <= r->end; ++f) {
        const int64_t id = floorId(building, f);
        int32_t status;
        std::string text;
        {
            store::Transaction t(db);
            if (!db.scalarInt("SELECT 1 FROM dorm_floors WHERE Dof_Id=?", id)) {
                status = -2, text = std::to_string(f) + "楼不存在";
            } else if (int n = deleteRoomsWhere(db, "Roo_Id / 1000 = ?", id)) {
                status = -3, text = std::to_string(f) + "楼有 " + std::to_string(n) + " 间房有入住或水电记录,不能删除";
            } else {
                db.run("DELETE FROM dorm_floors WHERE Dof_Id=?", id);
                t.commit();
                status = static_cast<int32_t>(id), text = std::to_string(f) + "楼";
            }
        }
        if (!c.replyStatus(status, text)) return;
    }
}

void listFloors(Ctx& c) {
    if (!mayReadDormitories(c)) return;
    auto st = c.db().prepare("SELECT f.Dof_Id, b.Dob_Name, f.Dof_No FROM dorm_floors f JOIN dorm_buildings b ON "
                             "b.Dob_Id=f.Dob_Id WHERE f.Dob_Id=? ORDER BY f.Dof_No");
    st->args(static_cast<int64_t>(c.req.status));
    ChainWriter w(c);
    while (st->step())
        if (!w.add(st->i32(0), {st->text(1), st->text(2)})) return;
    w.finish();
}

// ---- rooms ------------------------------------------------------------------------------

struct RoomValues {
    int64_t floor = 0;
    int capacity = 0, area = 0, aircon = 0, fans = 0, heaters = 0;
    double elec = 0, water = 0, hot = 0, fee = 0;
    std::string type, description;
};

std::optional<RoomValues> readRoom(Ctx& c, std::string& why) {
    net::RoomRecord r;
    std::memcpy(&r, c.req.payload, sizeof r);
    RoomValues v;
    // The floor comes from the record, not from the packet status, unlike the delete and list
    // handlers.
    v.floor = r.floorId, v.capacity = r.capacity, v.area = r.area, v.aircon = r.airConditioners, v.fans = r.fans,
    v.heaters = r.waterHeaters;
    v.elec = r.electricityPrice, v.water = r.waterPrice, v.hot = r.hotWaterPrice, v.fee = r.feePerDay;
    if (net::readField(r.type, v.type) != net::FieldError::none ||
        net::readField(r.description, v.description) != net::FieldError::none) {
        why = "房间信息有误";
        return std::nullopt;
    }
    v.type = trim(v.type), v.description = trim(v.description);
    // Checks run in order and a later failure overwrites why: capacity 0 together with a price of
    // -1 reports the price message. Any failure leaves why non-empty.
    if (v.capacity < 1 || v.capacity > 100) why = "最大容纳须在1到100之间";
    else if (v.area < 0 || v.aircon < 0 || v.fans < 0 || v.heaters < 0) why = "面积和设备数量不能为负数";
    for (double p : {v.elec, v.water, v.hot, v.fee})
        if (!std::isfinite(p) || p < 0 || p > 1e6) why = "单价和房费须为不小于0的数";
    if (!why.empty()) return std::nullopt;
    return v;
}

// One result code per room of the range: 0 done, -2 the room exists (add) or not (modify),
// -3 fewer places than residents.
void saveRooms(Ctx& c, bool modify) {
    // The record and the range are checked before the transaction opens. Per-room results are
    // collected in codes and sent only after commit, one code per room in range order.
    if (!needRight(c, kDorm, modify ? 3 : 1)) return;
    std::string why;
    auto v = readRoom(c, why);
    if (!v) return void(c.error(why));
    auto r = textRange(c, kMaxRoom);
    if (!r) return void(c.error("房间号须在1到" + std::to_string(kMaxRoom) + "之间"));
    auto& db = c.db();
    if (!db.scalarInt("SELECT 1 FROM dorm_floors WHERE Dof_Id=?", v->floor)) return void(c.error("楼层不存在"));
    const int64_t building = buildingOfFloor(v->floor);
    const int floorNo = floorNumber(v->floor);
    std::vector<std::string> codes;
    store::Transaction t(db);
    // Both statements are prepared once and reset for each room.
    auto ins = db.prepare("INSERT INTO dorm_rooms(Roo_Id, Dob_Id, Roo_Floor, Roo_No, Roo_Type, Roo_Capacity, Roo_Area, "
                          "Roo_Aircon, Roo_Fans, Roo_Heaters, Roo_ElecPrice, Roo_WaterPrice, Roo_HotPrice, Roo_Fee, "
                          "Roo_Remark) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    auto upd = db.prepare("UPDATE dorm_rooms SET Roo_Type=?, Roo_Capacity=?, Roo_Area=?, Roo_Aircon=?, Roo_Fans=?, "
                          "Roo_Heaters=?, Roo_ElecPrice=?, Roo_WaterPrice=?, Roo_HotPrice=?, Roo_Fee=?, Roo_Remark=? "
                          "WHERE Roo_Id=?");
    for (int n = r->start; n <= r->end; ++n) {
        const int64_t id = roomId(v->floor, n);
        const bool exists = db.scalarInt("SELECT 1 FROM dorm_rooms WHERE Roo_Id=?", id).has_value();
        // Adding an existing room or modifying a missing one both give -2.
        if (exists != modify) {
            codes.push_back("-2");
        } else if (modify && currentResidents(db, id) > v->capacity) {
            codes.push_back("-3");
        } else if (modify) {
            upd->reset();
            upd->args(v->type, v->capacity, v->area, v->aircon, v->fans, v->heaters, v->elec, v->water, v->hot, v->fee,
                      v->description, id);
            upd->step();
            codes.push_back("0");
        } else {
            const std::string name = roomName(floorNo, n);
            // A room name already used anywhere in the building, even under another id, also gives
            // -2.
            if (db.scalarInt("SELECT 1 FROM dorm_rooms WHERE Dob_Id=? AND Roo_No=?", building, name)) {
                codes.push_back("-2");
                continue;
            }
            ins->reset();
            ins->args(id, building, floorNo, name, v->type, v->capacity, v->area, v->aircon, v->fans, v->heaters,
                      v->elec, v->water, v->hot, v->fee, v->description);
            ins->step();
            codes.push_back("0");
        }
    }
    // The prepared statements are released before the transaction commits.
    ins.reset();
    upd.reset();
    t.commit();
    ChainWriter w(c);
    for (const auto& code : codes)
        if (!w.add({code})) return;
    w.finish();
}

void addRooms(Ctx& c) { saveRooms(c, false); }
void modifyRooms(Ctx& c) { saveRooms(c, true); }

// There is no transaction here: each room is deleted on its own and answered with one packet,
// carrying the room id on success, -2 when missing and -3 when it has records.
void deleteRooms(Ctx& c) {
    if (!needRight(c, kDorm, 2)) return;
    auto r = textRange(c, kMaxRoom);
    if (!r) return void(c.error("房间号须在1到" + std::to_string(kMaxRoom) + "之间"));
    auto& db = c.db();
    const int64_t floor = c.req.status;
    for (int n = r->start; n <= r->end; ++n) {
        const int64_t id = roomId(floor, n);
        int32_t status;
        std::string text;
        auto name = db.scalarText("SELECT Roo_No FROM dorm_rooms WHERE Roo_Id=?", id);
        if (!name) {
            status = -2, text = "房间 " + std::to_string(n) + " 不存在";
        } else if (roomHasRecords(db, id)) {
            status = -3, text = "房间 " + *name + " 有入住或水电记录,不能删除";
        } else {
            db.run("DELETE FROM dorm_rooms WHERE Roo_Id=?", id);
            status = static_cast<int32_t>(id), text = "房间 " + *name;
        }
        if (!c.replyStatus(status, text)) return;
    }
}

void listRooms(Ctx& c) {
    if (!mayReadDormitories(c)) return;
    // Lists the rooms whose ids lie between floor*1000+1 and floor*1000+999. COALESCE turns
    // missing area and prices into 0 and missing texts into empty strings, and money values go out
    // with two decimals.
    auto st = c.db().prepare("SELECT Roo_Id, Roo_No, Roo_Capacity, COALESCE(Roo_Area, 0), Roo_Aircon, Roo_Fans, "
                             "Roo_Heaters, COALESCE(Roo_Fee, 0), COALESCE(Roo_ElecPrice, 0), COALESCE(Roo_WaterPrice, 0), "
                             "COALESCE(Roo_HotPrice, 0), COALESCE(Roo_Type, ''), COALESCE(Roo_Remark, '') "
                             "FROM dorm_rooms WHERE Roo_Id BETWEEN ? * 1000 + 1 AND ? * 1000 + 999 ORDER BY Roo_Id");
    const int64_t floor = c.req.status;
    st->args(floor, floor);
    ChainWriter w(c);
    while (st->step())
        if (!w.add(st->i32(0), {st->text(1), st->text(2), st->text(3), st->text(4), st->text(5), st->text(6),
                                number(st->f64(7)), number(st->f64(8)), number(st->f64(9)), number(st->f64(10)),
                                st->text(11), st->text(12)}))
            return;
    w.finish();
}

// ---- move-in ----------------------------------------------------------------------------

// The drop-downs of the move-in form: buildings, then the floors of one, then its rooms with
// how many live there against how many may.
void pickBuildings(Ctx& c) {
    if (!mayReadDormitories(c)) return;
    auto st = c.db().prepare("SELECT Dob_Id, Dob_Name FROM dorm_buildings ORDER BY Dob_Id");
    ChainWriter w(c);
    while (st->step())
        if (!w.add(st->i32(0), {st->text(1)})) return;
    w.finish();
}

void pickFloors(Ctx& c) {
    if (!mayReadDormitories(c)) return;
    auto st = c.db().prepare("SELECT Dof_Id, Dof_No FROM dorm_floors WHERE Dob_Id=? ORDER BY Dof_No");
    st->args(static_cast<int64_t>(c.req.status));
    ChainWriter w(c);
    while (st->step())
        if (!w.add(st->i32(0), {st->text(1) + "楼"})) return;
    w.finish();
}

void pickRooms(Ctx& c) {
    if (!mayReadDormitories(c)) return;
    const int64_t floor = c.req.status;
    auto st = c.db().prepare("SELECT r.Roo_Id, r.Roo_No, r.Roo_Capacity, (SELECT COUNT(*) FROM dorm_putin p WHERE "
                             "p.Roo_Id=r.Roo_Id AND NOT EXISTS (SELECT 1 FROM dorm_putout x WHERE x.Dpt_DpiId=p.Dpi_Id)) "
                             "FROM dorm_rooms r WHERE r.Roo_Id BETWEEN ? * 1000 + 1 AND ? * 1000 + 999 ORDER BY r.Roo_Id");
    st->args(floor, floor);
    ChainWriter w(c);
    while (st->step())
        if (!w.add(st->i32(0), {st->text(1) + " (" + st->text(3) + "/" + st->text(2) + ")"})) return;
    w.finish();
}

// One employee (add) or one move-in record (modify) of the batch write; the date and the room
// travel in text1 and text2 of the packet.
SaveOutcome saveMoveIn(Ctx& c, int64_t id, bool modify, std::string_view) {
    // On add, id is the employee; on modify, it is the move-in record. Every failure returns -2
    // with a reason. The checks run in this order: date, room, employee, then either the
    // employee's current stay (add) or this record's move-out (modify), then earlier move-outs,
    // then capacity.
    auto& db = c.db();
    const std::string date = trim(c.req.text1Str());
    if (!isCalendarDate(date)) return {-2, "入住日期 \"" + date + "\" 无效"};
    auto room = textNumber(c.req.text2Str());
    if (!room || !db.scalarInt("SELECT 1 FROM dorm_rooms WHERE Roo_Id=?", *room)) return {-2, "入住房间不存在"};
    int64_t emp = id, record = 0;
    if (modify) {
        record = id;
        // A missing record leaves emp at 0, which is then reported as a missing employee.
        emp = db.scalarInt("SELECT EmpId FROM dorm_putin WHERE Dpi_Id=?", id).value_or(0);
    }
    auto name = db.scalarText("SELECT EmpName FROM employees WHERE EmpId=?", emp);
    if (!name) return {-2, "员工 " + std::to_string(emp) + " 不存在"};
    if (modify) {
        // Both dates are YYYY-MM-DD, so text comparison follows calendar order; a move-in on the
        // move-out day itself passes.
        if (auto out = db.scalarText("SELECT Dpt_Date FROM dorm_putout WHERE Dpt_DpiId=?", record); out && date > *out)
            return {-2, *name + " 入住日期不能晚于搬离日期 " + *out};
    } else {
        auto housed = db.scalarText("SELECT b.Dob_Name || '-' || r.Roo_No FROM dorm_putin p JOIN dorm_rooms r ON "
                                    "r.Roo_Id=p.Roo_Id JOIN dorm_buildings b ON b.Dob_Id=r.Dob_Id WHERE p.EmpId=? AND "
                                    "NOT EXISTS (SELECT 1 FROM dorm_putout x WHERE x.Dpt_DpiId=p.Dpi_Id)",
                                    emp);
        if (housed) return {-2, *name + " 已入住 " + *housed + ",请先搬离"};
    }
    // Stays of one employee follow each other: a move-in starts after every earlier move-out.
    if (auto lastOut = db.scalarText("SELECT MAX(x.Dpt_Date) FROM dorm_putout x JOIN dorm_putin p ON "
                                     "p.Dpi_Id=x.Dpt_DpiId WHERE p.EmpId=? AND p.Dpi_Id<>?",
                                     emp, record);
        lastOut && date < *lastOut)
        return {-2, *name + " 入住日期不能早于上次搬离日期 " + *lastOut};
    // Staying in the same room on modify skips the capacity check, because this resident is
    // already counted. Otherwise the room needs a free place: 4 residents with capacity 4 is
    // refused, and a room without a capacity reads as 0, so it is always full.
    const bool sameRoom = modify && db.scalarInt("SELECT Roo_Id FROM dorm_putin WHERE Dpi_Id=?", record) == *room;
    if (!sameRoom) {
        const int64_t capacity = db.scalarInt("SELECT Roo_Capacity FROM dorm_rooms WHERE Roo_Id=?", *room).value_or(0);
        if (currentResidents(db, *room) >= capacity)
            return {-2, *name + " 入住失败,房间已住满(" + std::to_string(capacity) + "人)"};
    }
    if (modify) {
        db.run("UPDATE dorm_putin SET Roo_Id=?, Dpi_Date=? WHERE Dpi_Id=?", *room, date, record);
        return {static_cast<int32_t>(record), *name};
    }
    db.run("INSERT INTO dorm_putin(EmpId, Roo_Id, Dpi_Date, Dpi_Remark) VALUES(?,?,?,'')", emp, *room, date);
    return {static_cast<int32_t>(db.lastInsertId()), *name};
}

// A move-in for the form's modify: employee id, name, move-in date and room id.
void fetchMoveIn(Ctx& c) {
    // The reply payload holds four GBK texts, each ended by a NUL: employee id, name, move-in date
    // and room id. Scope is checked through recordInScope on the move-in view.
    if (!needRight(c, kMoveIn, 4)) return;
    auto v = requireView(c, kMoveIn);
    if (!v) return;
    if (!recordInScope(c, *v, c.req.status)) return void(c.error("入住记录不存在"));
    auto st = c.db().prepare("SELECT p.EmpId, e.EmpName, p.Dpi_Date, p.Roo_Id FROM dorm_putin p JOIN employees e ON "
                             "e.EmpId=p.EmpId WHERE p.Dpi_Id=?");
    st->args(static_cast<int64_t>(c.req.status));
    if (!st->step()) return void(c.error("入住记录不存在"));
    std::string wire;
    for (int i = 0; i < 4; ++i) wire += net::toGbk(st->text(i)) + '\0';
    st.reset();
    net::NetPacket p;
    p.status = c.req.status;
    sendPayload(c, p, wire);
}

// ---- move-out ---------------------------------------------------------------------------

// The residents of a room: their move-in ids, names and move-in dates.
void residents(Ctx& c) {
    if (!mayReadDormitories(c)) return;
    // params starts with the room id for the first placeholder; employeeCondition may append its
    // own values, which are bound after it in order. An empty fence lists every current resident.
    std::vector<store::Value> params{static_cast<int64_t>(c.req.status)};
    const std::string fence = departmentScope(c).employeeCondition("p.EmpId", params);
    auto st = c.db().prepare("SELECT p.Dpi_Id, e.EmpName, p.Dpi_Date FROM dorm_putin p JOIN employees e ON "
                             "e.EmpId=p.EmpId WHERE p.Roo_Id=? AND NOT EXISTS (SELECT 1 FROM dorm_putout x WHERE "
                             "x.Dpt_DpiId=p.Dpi_Id)" +
                             (fence.empty() ? "" : " AND " + fence) + " ORDER BY p.Dpi_Date, p.Dpi_Id");
    for (size_t i = 0; i < params.size(); ++i) st->bind(static_cast<int>(i + 1), params[i]);
    ChainWriter w(c);
    while (st->step())
        if (!w.add(st->i32(0), {st->text(1), st->text(2)})) return;
    w.finish();
}

// A move-out for the form's modify: the leaving-list row (name, move-in and move-out date) and
// the room, by the move-in id the move-out view keys on.
void fetchMoveOut(Ctx& c) {
    // Looks up by the move-in id that the move-out row points to, and answers through ChainWriter
    // like the lists.
    if (!needRight(c, kMoveOut, 4)) return;
    auto v = requireView(c, kMoveOut);
    if (!v) return;
    if (!recordInScope(c, *v, c.req.status)) return void(c.error("搬离记录不存在"));
    auto st = c.db().prepare("SELECT p.Dpi_Id, e.EmpName, p.Dpi_Date, x.Dpt_Date, p.Roo_Id FROM dorm_putout x JOIN "
                             "dorm_putin p ON p.Dpi_Id=x.Dpt_DpiId JOIN employees e ON e.EmpId=p.EmpId WHERE x.Dpt_DpiId=?");
    st->args(static_cast<int64_t>(c.req.status));
    ChainWriter w(c);
    while (st->step())
        if (!w.add(st->i32(0), {st->text(1), st->text(2), st->text(3), st->text(4)})) return;
    w.finish();
}

// One leaving-list row: status = the move-in id, text1 = the move-out date; selector 1 adds
// the move-out, 3 changes its date.
void saveMoveOut(Ctx& c) {
    // Selector 1 adds and 3 modifies; any other selector is refused before the right is checked.
    const bool modify = c.req.selector == 3;
    if (c.req.selector != 1 && !modify) return void(c.error("未知的操作"));
    if (!needRight(c, kMoveOut, modify ? 3 : 1)) return;
    auto& db = c.db();
    const int64_t record = c.req.status;
    const std::string date = trim(c.req.text1Str());
    auto st = db.prepare("SELECT p.EmpId, e.EmpName, p.Dpi_Date, x.Dpt_Date FROM dorm_putin p JOIN employees e ON "
                         "e.EmpId=p.EmpId LEFT JOIN dorm_putout x ON x.Dpt_DpiId=p.Dpi_Id WHERE p.Dpi_Id=?");
    st->args(record);
    if (!st->step()) return void(c.refuse("入住记录 " + std::to_string(record) + " 不存在"));
    const int64_t emp = st->i64(0);
    const std::string name = st->text(1), in = st->text(2);
    // The LEFT JOIN keeps the row when no move-out exists; a NULL move-out date tells the add and
    // modify cases apart.
    const bool out = !st->isNull(3);
    st.reset();
    if (!requireEmployeeInScope(c, emp, -2)) return;
    if (!isCalendarDate(date)) return void(c.refuse(name + " 搬离日期 \"" + date + "\" 无效"));
    // Text comparison of YYYY-MM-DD dates, so moving out on the move-in day is allowed.
    if (date < in) return void(c.refuse(name + " 搬离时间不能小于入住时间"));
    if (!modify && out) return void(c.refuse(name + " 已经搬离"));
    if (modify && !out) return void(c.refuse(name + " 还没有搬离记录"));
    if (modify && db.scalarInt("SELECT 1 FROM record_audits WHERE ViewType=? AND RecId=?", kMoveOut, record))
        return void(c.refuse(name + " 的搬离记录已审核,不能修改", -3));
    // The employee's next stay bounds the move-out. With a move-in on 2024-01-01 and a next
    // move-in on 2024-03-01, a move-out on 2024-03-02 is refused and one on 2024-03-01 passes.
    if (auto next = db.scalarText("SELECT MIN(Dpi_Date) FROM dorm_putin WHERE EmpId=? AND Dpi_Id<>? AND Dpi_Date>=?",
                                  emp, record, in);
        next && date > *next)
        return void(c.refuse(name + " 搬离日期不能晚于之后的入住日期 " + *next));
    if (modify)
        db.run("UPDATE dorm_putout SET Dpt_Date=? WHERE Dpt_DpiId=?", date, record);
    else
        db.run("INSERT INTO dorm_putout(Dpt_DpiId, Dpt_Date, Dpt_Remark) VALUES(?,?,'')", record, date);
    c.replyStatus(static_cast<int32_t>(record), name);
}

// ---- meter readings ---------------------------------------------------------------------

// "YYYY-MM" from the forms' year and month texts ("2026-3" or "2026-03").
std::optional<std::string> monthOf(const std::string& text, int& y, int& m) {
    // The month part may have at most two digits and the year must lie in 1900..2200: "2026-3"
    // gives "2026-03", while "2026-003" and "2026-" are refused.
    std::string t = trim(text);
    size_t dash = t.find('-');
    if (dash == std::string::npos) return std::nullopt;
    auto ys = textNumber(t.substr(0, dash)), ms = textNumber(t.substr(dash + 1));
    if (!ys || !ms || *ys < 1900 || *ys > 2200 || *ms < 1 || *ms > 12 || t.size() - dash - 1 > 2) return std::nullopt;
    y = *ys, m = *ms;
    char b[16];
    std::snprintf(b, sizeof b, "%04d-%02d", y, m);
    return std::string(b);
}

void monthReadings(Ctx& c) {
    if (!mayReadDormitories(c)) return;
    int y, m;
    auto month = monthOf(c.req.text1Str(), y, m);
    if (!month) return void(c.error("年月有误"));
    const int64_t floor = c.req.status;
    // The LEFT JOIN keeps rooms that have no reading for the month. Each row is: name, month,
    // three readings, three costs, total, three prices.
    auto st = c.db().prepare(
        "SELECT r.Roo_Id, r.Roo_No, w.Wem_Water, w.Wem_Elec, w.Wem_Hot, w.Wem_Water - w.Wem_WaterPrev, "
        "w.Wem_Elec - w.Wem_ElecPrev, w.Wem_Hot - w.Wem_HotPrev, COALESCE(r.Roo_WaterPrice, 0), "
        "COALESCE(r.Roo_ElecPrice, 0), COALESCE(r.Roo_HotPrice, 0) FROM dorm_rooms r LEFT JOIN dorm_meters w ON "
        "w.Roo_Id=r.Roo_Id AND w.Wem_Month=? WHERE r.Roo_Id BETWEEN ? * 1000 + 1 AND ? * 1000 + 999 ORDER BY r.Roo_Id");
    st->args(*month, floor, floor);
    ChainWriter w(c);
    while (st->step()) {
        std::vector<std::string> row{st->text(1), *month};
        const double pw = st->f64(8), pe = st->f64(9), ph = st->f64(10);
        // A room without a reading gets seven empty texts, so every row keeps the same column
        // count.
        if (st->isNull(2)) {
            row.insert(row.end(), {"", "", "", "", "", "", ""});
        } else {
            // Consumption is the current reading minus the previous one, floored at 0, times the
            // room's unit price: water 120 against 100 at 3.5 gives 70.00.
            const double cw = std::max(0.0, st->f64(5)) * pw, ce = std::max(0.0, st->f64(6)) * pe,
                         ch = std::max(0.0, st->f64(7)) * ph;
            row.insert(row.end(), {number(st->f64(2)), number(st->f64(3)), number(st->f64(4)), number(cw), number(ce),
                                   number(ch), number(cw + ce + ch)});
        }
        row.insert(row.end(), {number(pw), number(pe), number(ph)});
        if (!w.add(st->i32(0), row)) return;
    }
    w.finish();
}

// The room and month of one reading (status = its id), so that changing it opens that room
// and month: status = the room id, text1 = "YYYY-MM".
void meterReading(Ctx& c) {
    if (!mayReadDormitories(c)) return;
    auto st = c.db().prepare("SELECT Roo_Id, Wem_Month FROM dorm_meters WHERE Wem_Id=?");
    st->args(c.req.status);
    if (!st->step()) return void(c.refuse("水电表读数记录 " + std::to_string(c.req.status) + " 不存在"));
    net::NetPacket p;
    // The reply reuses the status for the room id and text1 for the month, so the form can open
    // that reading again.
    p.status = st->i32(0);
    p.setText1(st->text(1));
    c.reply(p);
}

// The three readings follow each other in the payload, each a NUL-terminated "%f" text.
std::optional<std::array<double, 3>> readingsOf(const net::NetPacket& p) {
    // Each of the three texts must end in a NUL inside the payload, as in "12.5\0" "30\0" "0\0".
    // Empty text, trailing characters, NaN, infinity, negative values and values above 1e9 are all
    // rejected.
    std::array<double, 3> v{};
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        const void* nul = std::memchr(p.payload + at, 0, sizeof p.payload - at);
        if (!nul) return std::nullopt;
        std::string s = trim(std::string(p.payload + at, static_cast<const char*>(nul)));
        char* end = nullptr;
        v[i] = std::strtod(s.c_str(), &end);
        if (s.empty() || *end || !std::isfinite(v[i]) || v[i] < 0 || v[i] > 1e9) return std::nullopt;
        at = static_cast<const char*>(nul) - p.payload + 1;
    }
    return v;
}

// The room arrives in text1, the month in text2 and the readings in the payload. The right is
// chosen only after looking up whether the month already has a reading (1 to add, 3 to modify),
// and an audited reading is refused with -2.
void saveReadings(Ctx& c) {
    auto& db = c.db();
    auto room = textNumber(c.req.text1Str());
    int y, m;
    auto month = monthOf(c.req.text2Str(), y, m);
    if (!room || !db.scalarInt("SELECT 1 FROM dorm_rooms WHERE Roo_Id=?", *room)) return void(c.error("宿舍不存在"));
    if (!month) return void(c.error("年月有误"));
    auto v = readingsOf(c.req);
    if (!v) return void(c.error("读数须为不小于0的数"));
    auto existing = db.scalarInt("SELECT Wem_Id FROM dorm_meters WHERE Roo_Id=? AND Wem_Month=?", *room, *month);
    if (!needRight(c, kMeters, existing ? 3 : 1)) return;
    if (existing && db.scalarInt("SELECT 1 FROM record_audits WHERE ViewType=? AND RecId=?", kMeters, *existing))
        return void(c.refuse("记录已审核不允许修改", -2));
    store::Transaction t(db);
    // Consumption runs from the room's latest earlier reading; a room's first reading starts
    // its meters, so nobody pays for what the meter showed before.
    std::array<double, 3> prev = *v;
    {
        auto st = db.prepare("SELECT Wem_Water, Wem_Elec, Wem_Hot FROM dorm_meters WHERE Roo_Id=? AND Wem_Month<? "
                             "ORDER BY Wem_Month DESC LIMIT 1");
        st->args(*room, *month);
        if (st->step()) prev = {st->f64(0), st->f64(1), st->f64(2)};
        else if (existing) {
            auto own = db.prepare("SELECT Wem_WaterPrev, Wem_ElecPrev, Wem_HotPrev FROM dorm_meters WHERE Wem_Id=?");
            own->args(*existing);
            if (own->step()) prev = {own->f64(0), own->f64(1), own->f64(2)};
        }
    }
    const char* names[] = {"水", "电", "热水"};
    // A previous electricity reading of 500 with a new one of 480 is an error naming the meter.
    for (int i = 0; i < 3; ++i)
        if ((*v)[i] < prev[i]) {
            return void(c.error(std::string(names[i]) + "表读数 " + number((*v)[i]) + " 小于上次读数 " + number(prev[i])));
        }
    // A month filled in late must not run past the readings that follow it.
    {
        // Only the nearest later month is compared; each new reading must not exceed that month's
        // reading.
        auto st = db.prepare("SELECT Wem_Month, Wem_Water, Wem_Elec, Wem_Hot FROM dorm_meters WHERE Roo_Id=? AND "
                             "Wem_Month>? ORDER BY Wem_Month LIMIT 1");
        st->args(*room, *month);
        if (st->step())
            for (int i = 0; i < 3; ++i)
                if ((*v)[i] > st->f64(i + 1))
                    return void(c.error(std::string(names[i]) + "表读数 " + number((*v)[i]) + " 大于 " + st->text(0) +
                                        " 的读数 " + number(st->f64(i + 1))));
    }
    int64_t id;
    if (existing) {
        db.run("UPDATE dorm_meters SET Wem_WaterPrev=?, Wem_Water=?, Wem_ElecPrev=?, Wem_Elec=?, Wem_HotPrev=?, "
               "Wem_Hot=? WHERE Wem_Id=?",
               prev[0], (*v)[0], prev[1], (*v)[1], prev[2], (*v)[2], *existing);
        id = *existing;
    } else {
        db.run("INSERT INTO dorm_meters(Roo_Id, Wem_Month, Wem_WaterPrev, Wem_Water, Wem_ElecPrev, Wem_Elec, Wem_HotPrev, "
               "Wem_Hot) VALUES(?,?,?,?,?,?,?,?)",
               *room, *month, prev[0], (*v)[0], prev[1], (*v)[1], prev[2], (*v)[2]);
        id = db.lastInsertId();
    }
    // The next month's consumption starts from these readings, unless it is audited already.
    db.run("UPDATE dorm_meters SET Wem_WaterPrev=?, Wem_ElecPrev=?, Wem_HotPrev=? WHERE Wem_Id = (SELECT n.Wem_Id FROM "
           "dorm_meters n WHERE n.Roo_Id=? AND n.Wem_Month>? AND NOT EXISTS (SELECT 1 FROM record_audits a WHERE "
           "a.ViewType=? AND a.RecId=n.Wem_Id) AND n.Wem_Month = (SELECT MIN(Wem_Month) FROM dorm_meters WHERE "
           "Roo_Id=? AND Wem_Month>?))",
           (*v)[0], (*v)[1], (*v)[2], *room, *month, kMeters, *room, *month);
    // The reading and the adjustment to the next month commit together; the reply status is the
    // reading id.
    t.commit();
    c.replyStatus(static_cast<int32_t>(id), "保存宿舍月水、电、热水记录");
}

// ---- fees -------------------------------------------------------------------------------

void computeFees(Ctx& c) {
    // The meter-readings form computes with its own right, the payroll page with the salary one.
    if (!c.hasRight(kMeters, 5) && !c.hasRight(kCosts, 5) && !needRight(c, kSalaryMonth, 5)) return;
    int y, m;
    auto month = monthOf(c.req.text1Str(), y, m);
    if (!month) return void(c.error("请选择年份和月份"));
    engine::DormFeeSummary s;
    {
        // One history entry for the run, not one per fee row.
        store::QuietHistory quiet(c.db());
        s = engine::computeDormFees(c.db(), y, m);
    }
    store::recordHistory(c.db(), "dorm_costs", *month, "computed",
                         {{"记录数", std::to_string(s.rows)}, {"房间数", std::to_string(s.rooms)},
                          {"保留已审核", std::to_string(s.keptAudited)}});
    // The reply status is the row count. The text adds only the notes whose counts are non-zero:
    // rooms without a reading charged only the room fee, empty rooms whose utilities no one
    // shares, and audited rows left as they were.
    std::string text = *month + " 宿舍费用: " + std::to_string(s.rows) + " 人次, " + std::to_string(s.rooms) + " 间房";
    if (s.withoutReading) text += ", " + std::to_string(s.withoutReading) + " 间房未抄表只计房费";
    if (s.emptyWithReading) text += ", " + std::to_string(s.emptyWithReading) + " 间空房的水电无人分摊";
    if (s.keptAudited) text += ", " + std::to_string(s.keptAudited) + " 条已审核记录未重算";
    c.replyStatus(s.rows, text);
}

// ---- an employee's room -----------------------------------------------------------------

void employeeRoom(Ctx& c) {
    // The status is always 1. The payload is "building-room" for the employee's current stay, or
    // "null" when there is none or the employee is outside the caller's scope.
    net::NetPacket p;
    p.status = 1;
    auto& db = c.db();
    std::optional<std::string> room;
    if (departmentScope(c).reachesEmployee(db, c.req.status))
        room = db.scalarText("SELECT b.Dob_Name || '-' || r.Roo_No FROM dorm_putin p JOIN dorm_rooms r ON "
                             "r.Roo_Id=p.Roo_Id JOIN dorm_buildings b ON b.Dob_Id=r.Dob_Id WHERE p.EmpId=? AND NOT "
                             "EXISTS (SELECT 1 FROM dorm_putout x WHERE x.Dpt_DpiId=p.Dpi_Id)",
                             static_cast<int64_t>(c.req.status));
    // The form shows the server's mark for "no value" as an empty box.
    p.setPayloadText(room.value_or("null"));
    c.reply(p);
}

// Every route here requires login and uses raw framing. Move-out writes use their own route
// (0x2C/0x0C), while move-in writes go through the record form registered below.
void registerDormitory(Dispatch& d) {
    d.on(0x2B, 0x05, addBuilding, Needs::login, Framing::raw);
    d.on(0x2B, 0x06, addFloors, Needs::login, Framing::raw);
    d.on(0x2B, 0x07, addRooms, Needs::login, Framing::raw);
    d.on(0x2B, 0x08, modifyBuilding, Needs::login, Framing::raw);
    d.on(0x2B, 0x09, modifyRooms, Needs::login, Framing::raw);
    d.on(0x2B, 0x0A, deleteBuilding, Needs::login, Framing::raw);
    d.on(0x2B, 0x0B, deleteFloors, Needs::login, Framing::raw);
    d.on(0x2B, 0x0C, deleteRooms, Needs::login, Framing::raw);
    d.on(0x2B, 0x0D, listBuildings, Needs::login, Framing::raw);
    d.on(0x2B, 0x0E, listFloors, Needs::login, Framing::raw);
    d.on(0x2B, 0x0F, listRooms, Needs::login, Framing::raw);

    d.on(0x2C, 0x05, pickBuildings, Needs::login, Framing::raw);
    d.on(0x2C, 0x06, pickFloors, Needs::login, Framing::raw);
    d.on(0x2C, 0x07, pickRooms, Needs::login, Framing::raw);
    d.on(0x2C, 0x0B, fetchMoveOut, Needs::login, Framing::raw);
    d.on(0x2C, 0x0C, saveMoveOut, Needs::login, Framing::raw);
    d.on(0x2C, 0x0D, fetchMoveIn, Needs::login, Framing::raw);

    d.on(0x2D, 0x05, monthReadings, Needs::login, Framing::raw);
    d.on(0x2D, 0x06, saveReadings, Needs::login, Framing::raw);
    d.on(0x2D, 0x07, meterReading, Needs::login, Framing::raw);

    d.on(0x05, 0x12, residents, Needs::login, Framing::raw);
    d.on(0x05, 0x13, computeFees, Needs::login, Framing::raw);
    d.on(0x05, 0x18, employeeRoom, Needs::login, Framing::raw);

    // Move-in adds and modifies reach saveMoveIn through the record-form table under view type 77;
    // the second slot is left empty.
    registerRecordForm(kMoveIn, {saveMoveIn, nullptr});
}

Registrar reg(registerDormitory);

} // namespace
} // namespace virud
