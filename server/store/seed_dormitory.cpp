// Demo dormitories: two buildings of five floors with eight rooms each, residents from the
// staff (some moved out again), two months of meter readings and the fees computed from them.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "net/records/dormitory.h"
#include "server/engine/datetime.h"
#include "server/engine/dormfees.h"
#include "server/store/seed.h"

namespace store {
namespace {

using namespace net::dorm;

// Runs in an order the data needs: rooms before residents, meter readings before the fee
// computation, and the cost audits only after both months' fees exist, since that audit selects
// from dorm_costs. The fixed seed makes every run draw the same dates and readings.
void seedDormitories(Database& db, const SeedOptions&) {
    DemoRandom rnd(20250501);
    const char* buildings[][3] = {{"一号宿舍楼", "生活区1号", "男生宿舍"}, {"二号宿舍楼", "生活区2号", "女生宿舍"}};
    struct Type {
        const char* name;
        int capacity;
        double fee;
    };
    const Type types[] = {{"四人间", 4, 8.0}, {"六人间", 6, 6.0}, {"双人间", 2, 15.0}};
    // Collects each room's id and capacity; both the residency loop and the meter loop below walk
    // it in insertion order.
    std::vector<std::pair<int64_t, int>> rooms; // id, capacity
    auto room = db.prepare("INSERT INTO dorm_rooms(Roo_Id, Dob_Id, Roo_Floor, Roo_No, Roo_Type, Roo_Capacity, Roo_Area, "
                           "Roo_Aircon, Roo_Fans, Roo_Heaters, Roo_ElecPrice, Roo_WaterPrice, Roo_HotPrice, Roo_Fee, "
                           "Roo_Remark) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    for (int b = 1; b <= 2; ++b) {
        db.run("INSERT INTO dorm_buildings(Dob_Id, Dob_Name, Dob_Address, Dob_Remark) VALUES(?,?,?,?)", b,
               buildings[b - 1][0], buildings[b - 1][1], buildings[b - 1][2]);
        for (int f = 1; f <= 5; ++f) {
            db.run("INSERT INTO dorm_floors(Dof_Id, Dob_Id, Dof_No) VALUES(?,?,?)", floorId(b, f), b, f);
            for (int n = 1; n <= 8; ++n) {
                // The type rotates with floor and room number, for example floor 1 room 1 gives
                // index 2, a two-bed room, and floor 1 room 2 gives index 0, a four-bed room.
                const Type& t = types[(f + n) % 3];
                char name[16];
                // Room names join the floor and a two-digit room number, so floor 3 room 5 becomes
                // "305".
                std::snprintf(name, sizeof name, "%d%02d", f, n);
                const int64_t id = roomId(floorId(b, f), n);
                room->reset();
                // Area and fan count follow capacity: a four-bed room gets 15 + 12 = 27 and 2
                // fans.
                room->args(id, b, f, name, t.name, t.capacity, 15 + t.capacity * 3, 1, t.capacity / 2, 1, 0.68, 3.5,
                           12.0, t.fee, n == 1 ? "近楼梯" : "朝南");
                room->step();
                rooms.emplace_back(id, t.capacity);
            }
        }
    }
    room.reset();

    std::vector<int64_t> emps;
    // At most 240 staff become residents; with 2 × 5 × 8 = 80 rooms each leaving one bed free, the
    // beds can run out before the staff do.
    auto st = db.prepare("SELECT EmpId FROM employees ORDER BY EmpId LIMIT 240");
    while (st->step()) emps.push_back(st->i64(0));
    st.reset();
    // Rooms fill in order, each leaving a bed free; every sixth resident has moved out again.
    auto in = db.prepare("INSERT INTO dorm_putin(EmpId, Roo_Id, Dpi_Date, Dpi_Remark) VALUES(?,?,?,?)");
    auto out = db.prepare("INSERT INTO dorm_putout(Dpt_DpiId, Dpt_Date, Dpt_Remark) VALUES(?,?,?)");
    const int base = engine::dayNumber(2025, 1, 1);
    size_t e = 0;
    // The resident index e runs on across rooms, so a four-bed room takes the next 3 employees and
    // filling stops once the list is used up.
    for (auto [id, capacity] : rooms)
        for (int k = 0; k < capacity - 1 && e < emps.size(); ++k, ++e) {
            // Move-in days fall within 150 days after 1 January 2025.
            const int day = base + rnd.range(0, 150);
            in->reset();
            in->args(emps[e], id, engine::dateText(day), "入职分配");
            in->step();
            // The 6th, 12th, … resident moves out; lastInsertId still names the move-in just
            // written, so this must follow that insert directly.
            if (e % 6 == 5) {
                out->reset();
                // The move-out comes 20 to 60 days after moving in, but never later than 180 days
                // after the base date.
                out->args(db.lastInsertId(), engine::dateText(std::min(day + rnd.range(20, 60), base + 180)), "搬出");
                out->step();
            }
        }
    in.reset();
    out.reset();

    auto meter = db.prepare("INSERT INTO dorm_meters(Roo_Id, Wem_Month, Wem_WaterPrev, Wem_Water, Wem_ElecPrev, Wem_Elec, "
                            "Wem_HotPrev, Wem_Hot) VALUES(?,?,?,?,?,?,?,?)");
    for (auto [id, capacity] : rooms) {
        // Starting readings come from the room id so rooms differ; each month then starts from the
        // previous month's closing reading.
        double w = 100 + (id % 1000) * 3, el = 1000 + (id % 100000) / 50.0, h = 50 + (id % 1000);
        for (const char* month : {"2025-05", "2025-06"}) {
            // Consumption grows with capacity: a six-bed room draws 60 to 300 units of electricity
            // a month.
            const double w2 = w + rnd.range(3, 4 + capacity * 2), e2 = el + rnd.range(60, 60 + capacity * 40),
                         h2 = h + rnd.range(1, 2 + capacity);
            meter->reset();
            meter->args(id, month, w, w2, el, e2, h, h2);
            meter->step();
            w = w2, el = e2, h = h2;
        }
    }
    meter.reset();
    // May is checked and paid already: its readings and fees are audited.
    db.run("INSERT INTO record_audits(ViewType, RecId, Step, UserId, UserName, AuditedAt) SELECT 80, Wem_Id, 1, 1, "
           "'admin', '2025-06-05 10:00' FROM dorm_meters WHERE Wem_Month='2025-05'");
    // Fees are computed from the readings just written.
    engine::computeDormFees(db, 2025, 5, false);
    engine::computeDormFees(db, 2025, 6, false);
    db.run("INSERT INTO record_audits(ViewType, RecId, Step, UserId, UserName, AuditedAt) SELECT 81, Wec_Id, 1, 1, "
           "'admin', '2025-06-05 10:00' FROM dorm_costs WHERE Wec_Month='2025-05'");
}

SeedRegistrar reg(35, "dormitories", seedDormitories);

} // namespace
} // namespace store
