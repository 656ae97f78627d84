// Dormitories through the real server: the id and range rules of buildings, floors and rooms,
// move-in within capacity and once per employee, move-out after move-in, meter readings and the
// fee computation the payroll reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "client_session.h"
#include "net/gbk.h"
#include "net/records/dormitory.h"
#include "net/rowstream.h"
#include "server/store/database.h"

using testing_support::ClientSession;

namespace {

// Status and text of one reply. -100 with "lost" marks a round trip that failed before any reply
// arrived, so it cannot be confused with the -1 and -2 the tests expect from the server.
struct Reply {
    int32_t status;
    std::string text;
};

// The suite shares one server. `db` is a direct handle on that server's SQLite file, used to pick
// fixtures and to check what requests wrote. `admin` is the logged-in session most helpers send
// through.
struct Dormitory : testing_support::SharedServer<Dormitory> {
    static inline std::unique_ptr<store::Database> db;
    static inline std::unique_ptr<ClientSession> admin;
    // The base set-up must run first, because `server.dbPath` and `login` are only usable once the
    // shared server is up. Teardown releases the session and the handle before the base tears the
    // server down.
    static void SetUpTestSuite() {
        SharedServer::SetUpTestSuite();
        db = store::openSqlite(server.dbPath);
        admin = login("admin");
    }
    static void TearDownTestSuite() {
        admin.reset();
        db.reset();
        SharedServer::TearDownTestSuite();
    }

    // `p` is taken by value because `RoundTrip` overwrites it with the reply, which is then read
    // back from the same packet.
    static Reply single(ClientSession& s, net::NetPacket p) {
        if (!net::RoundTrip(s.conn, p)) return {-100, "lost"};
        return {p.status, p.payloadStr()};
    }
    // n single replies, up to the first -1 (as the client reads them).
    static std::vector<Reply> replies(ClientSession& s, const net::NetPacket& p, int n) {
        std::vector<Reply> out;
        if (!net::SendPacket(s.conn, p)) return out;
        for (int i = 0; i < n; ++i) {
            net::NetPacket q;
            if (!net::RecvPacket(s.conn, q)) break;
            out.push_back({q.status, q.payloadStr()});
            // Reading stops at the first -1, so a failing batch yields a shorter list. It never
            // reads more than `n` packets, so the test does not block waiting for replies that
            // will not come.
            if (q.status == -1) break;
        }
        return out;
    }
    // Each streamed chunk is appended into a `RowVector` of `cols` columns. The exchange's return
    // code goes to `result` when asked for, e.g. -1 when the clerk is refused.
    static net::RowVector rows(ClientSession& s, net::NetPacket p, int cols, int* result = nullptr) {
        net::RowVector v(cols);
        int r = net::ExchangeRequest("", s.conn, p, [&](auto b) { net::AppendRows(b, v, true); });
        if (result) *result = r;
        return v;
    }
    // The result codes of a room add or change, one per room of the range.
    static std::vector<std::string> roomCodes(ClientSession& s, const net::NetPacket& p, int* result = nullptr) {
        std::vector<std::string> codes;
        net::NetPacket q = p;
        // Every chunk is split into strings, one code per room in range order. In these tests "0"
        // means written and "-2" means the room already exists or is missing.
        int r = net::ExchangeRequest("", s.conn, q, [&](auto b) {
            for (auto& t : net::SplitStrings(b)) codes.push_back(t);
        });
        if (result) *result = r;
        return codes;
    }

    // Op 0x05 adds a building and 0x08 changes the one whose id is in `status`. The address is
    // fixed, so only the name varies between calls.
    static net::NetPacket building(uint16_t op, const std::string& name, int32_t id = 0) {
        net::BuildingRecord r{};
        net::putField(r.name, sizeof r.name, net::toGbk(name));
        net::putField(r.address, sizeof r.address, net::toGbk("生活区"));
        net::NetPacket p(0x2B, op);
        p.status = id;
        p.setPayloadBytes(&r, sizeof r);
        p.length = sizeof r;
        return p;
    }
    // The room range travels as text in the two text fields; the record carries the fixed prices,
    // including 8 per day, which the list later shows as "8.00".
    static net::NetPacket rooms(uint16_t op, int64_t floor, int from, int to, int capacity) {
        net::RoomRecord r{};
        r.floorId = static_cast<int32_t>(floor);
        r.capacity = capacity;
        r.area = 20;
        r.waterPrice = 3.5f, r.electricityPrice = 0.5f, r.hotWaterPrice = 10, r.feePerDay = 8;
        net::putField(r.type, sizeof r.type, net::toGbk("四人间"));
        net::putField(r.description, sizeof r.description, net::toGbk("朝南"));
        net::NetPacket p(0x2B, op);
        p.setText1(std::to_string(from));
        p.setText2(std::to_string(to));
        p.setPayloadBytes(&r, sizeof r);
        p.length = sizeof r;
        return p;
    }
    // A positive status is the new building's id. A name already in use gives -2, which would fail
    // `newRoom`'s check.
    static int32_t newBuilding(const std::string& name) { return single(*admin, building(0x05, name)).status; }
    // The range is not a payload: the start rides in `length` and the end in `selector`. The reply
    // status is the number of floors added, or -1.
    static int addFloors(int32_t building, uint32_t start, uint16_t end) {
        net::NetPacket p(0x2B, 0x06);
        p.status = building;
        p.length = start;
        p.selector = end;
        return single(*admin, p).status;
    }
    // A fresh room of the given capacity on a floor of its own building.
    static int64_t newRoom(const std::string& buildingName, int capacity) {
        // Callers must pass a building name not yet used; otherwise `b` is -2 and everything after
        // it fails.
        int32_t b = newBuilding(buildingName);
        EXPECT_GT(b, 0);
        EXPECT_EQ(addFloors(b, 1, 1), 1);
        EXPECT_EQ(roomCodes(*admin, rooms(0x07, net::dorm::floorId(b, 1), 1, 1, capacity)),
                  std::vector<std::string>{"0"});
        return net::dorm::roomId(net::dorm::floorId(b, 1), 1);
    }
    // Employees nobody has housed yet.
    static std::vector<int64_t> unhoused(int n) {
        std::vector<int64_t> out;
        // Anyone with any move-in row is excluded, including those who have moved out. The highest
        // ids come first, and fewer than `n` may come back.
        auto st = db->prepare("SELECT EmpId FROM employees e WHERE NOT EXISTS (SELECT 1 FROM dorm_putin p WHERE "
                              "p.EmpId=e.EmpId) ORDER BY EmpId DESC LIMIT ?");
        st->args(n);
        while (st->step()) out.push_back(st->i64(0));
        return out;
    }
    // The move-in batch write as the dormitory page sends it.
    static std::vector<Reply> moveIn(uint16_t op, const std::string& ids, const std::string& date, int64_t room,
                                     uint16_t selector = 0xFFFF) {
        net::NetPacket p(0x30, op);
        p.selector = selector;
        p.setText1(date);
        p.setText2(std::to_string(room));
        std::vector<Reply> out;
        if (!net::SendWithText(p, admin->conn, ids)) return out;
        // One reply is read per id, counted as commas plus one: "3,5,9" gives three reads. Op 0x01
        // houses employees; op 0x03 changes a move-in whose id is sent instead, as at the change
        // below.
        const int n = 1 + static_cast<int>(std::count(ids.begin(), ids.end(), ','));
        for (int i = 0; i < n; ++i) {
            net::NetPacket q;
            if (!net::RecvPacket(admin->conn, q)) break;
            out.push_back({q.status, q.payloadStr()});
        }
        return out;
    }
    // Selector 1 records a move-out and 3 changes an existing one; `status` carries the move-in id
    // the residents list returned.
    static Reply moveOut(uint16_t selector, int32_t moveInId, const std::string& date) {
        net::NetPacket p(0x2C, 0x0C);
        p.selector = selector;
        p.status = moveInId;
        p.setText1(date);
        return single(*admin, p);
    }
    // Converting first makes `str(w) + '\0'` append a NUL character to a std::string, rather than
    // doing pointer arithmetic on a `const char*`.
    static std::string str(std::string_view s) { return std::string(s); }
};

TEST_F(Dormitory, BuildingsFloorsAndRoomsFollowTheIdAndRangeRules) {
    const int32_t b = newBuilding("测试楼甲");
    ASSERT_GT(b, 0);
    // Adding a second building with the same name gives -2. Renaming one building onto another's
    // name gives -2 as well. A blank name gives -1, and a valid rename returns the id.
    EXPECT_EQ(single(*admin, building(0x05, "测试楼甲")).status, -2) << "name used";
    EXPECT_EQ(single(*admin, building(0x08, "一号宿舍楼", b)).status, -2) << "renamed onto another";
    EXPECT_EQ(single(*admin, building(0x05, "  ")).status, -1) << "no name";
    EXPECT_EQ(single(*admin, building(0x08, "测试楼乙", b)).status, b);

    // Start 5 in `length`, end 2 in `selector`: floors 2 to 5; a second range adds only floor 1.
    EXPECT_EQ(addFloors(b, 5, 2), 4);
    // Floors 2 and 3 already exist, so only floor 1 is new and the count is 1.
    EXPECT_EQ(addFloors(b, 1, 3), 1);
    // Floor 0 and the range 99 to 100 are refused as a whole with -1.
    EXPECT_EQ(addFloors(b, 0, 3), -1);
    EXPECT_EQ(addFloors(b, 99, 100), -1);
    net::NetPacket lf(0x2B, 0x0E);
    lf.status = b;
    // Each row is keyed by floor id; its two columns are the building's current name and the floor
    // number.
    auto floors = rows(*admin, lf, 2);
    ASSERT_EQ(floors.rows.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(net::dorm::floorNumber(floors.rows[i].first), i + 1);
        EXPECT_EQ(net::dorm::buildingOfFloor(floors.rows[i].first), b);
        EXPECT_EQ(floors.rows[i].second, (std::vector<std::string>{"测试楼乙", std::to_string(i + 1)}));
    }

    const int64_t floor3 = net::dorm::floorId(b, 3);
    EXPECT_EQ(roomCodes(*admin, rooms(0x07, floor3, 1, 3, 4)), (std::vector<std::string>{"0", "0", "0"}));
    // Typed the other way round, the range is still 2 to 4: two exist, one is new.
    EXPECT_EQ(roomCodes(*admin, rooms(0x07, floor3, 4, 2, 4)), (std::vector<std::string>{"-2", "-2", "0"}));
    // Op 0x09 changes rooms 4 and 5 to capacity 6. Room 4 exists and gets "0"; room 5 was never
    // made and gets "-2".
    EXPECT_EQ(roomCodes(*admin, rooms(0x09, floor3, 4, 5, 6)), (std::vector<std::string>{"0", "-2"}));
    int result = 0;
    // These requests fail as a whole, so only the exchange result is checked, not the per-room
    // codes.
    roomCodes(*admin, rooms(0x07, floor3, 0, 2, 4), &result);
    EXPECT_EQ(result, -1) << "room 0";
    roomCodes(*admin, rooms(0x07, floor3, 1, 2, 0), &result);
    EXPECT_EQ(result, -1) << "no places";
    roomCodes(*admin, rooms(0x07, net::dorm::floorId(b, 9), 1, 1, 4), &result);
    EXPECT_EQ(result, -1) << "no such floor";

    net::NetPacket lr(0x2B, 0x0F);
    lr.status = static_cast<int32_t>(floor3);
    // Column 0 is the room number shown as floor then room, e.g. "301" for room 1 on floor 3.
    // Column 1 is capacity, 6 is the fee per day and 10 the type.
    auto list = rows(*admin, lr, 12);
    ASSERT_EQ(list.rows.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(net::dorm::roomNumber(list.rows[i].first), i + 1);
        EXPECT_EQ(net::dorm::floorOfRoom(list.rows[i].first), floor3);
        EXPECT_EQ(list.rows[i].second[0], "30" + std::to_string(i + 1));
    }
    EXPECT_EQ(list.rows[3].second[1], "6") << "room 4 was changed";
    EXPECT_EQ(list.rows[0].second[1], "4");
    EXPECT_EQ(list.rows[0].second[6], "8.00");
    EXPECT_EQ(list.rows[0].second[10], "四人间");

    // Rooms 4 and 5: one deleted, one never there.
    net::NetPacket dr(0x2B, 0x0C);
    dr.status = static_cast<int32_t>(floor3);
    dr.setText1("5");
    dr.setText2("4");
    // The reversed range is answered in ascending order: room 4's id because it was deleted, then
    // -2 for room 5.
    auto del = replies(*admin, dr, 2);
    ASSERT_EQ(del.size(), 2u);
    EXPECT_EQ(del[0].status, net::dorm::roomId(floor3, 4));
    EXPECT_EQ(del[1].status, -2);

    // Floors go with their empty rooms.
    net::NetPacket df(0x2B, 0x0B);
    df.status = b;
    df.setText1("3");
    df.setText2("3");
    auto gone = replies(*admin, df, 1);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].status, floor3);
    // The check relies on a room id being its floor id times 1000 plus the room number, as
    // `roomId` builds it.
    EXPECT_FALSE(db->scalarInt("SELECT 1 FROM dorm_rooms WHERE Roo_Id / 1000 = ?", floor3));

    net::NetPacket db_(0x2B, 0x0A);
    db_.status = b;
    auto bgone = replies(*admin, db_, 1);
    ASSERT_EQ(bgone.size(), 1u);
    EXPECT_EQ(bgone[0].status, b);
    // Deleting the building answers with its id, and no floor of it is left in the database.
    EXPECT_FALSE(db->scalarInt("SELECT 1 FROM dorm_floors WHERE Dob_Id=?", b));
}

TEST_F(Dormitory, WritesNeedTheirRights) {
    auto clerk = login("clerk");
    ASSERT_TRUE(clerk);
    // The clerk is refused both the write and even the building list, and the database confirms
    // nothing was written.
    EXPECT_EQ(single(*clerk, building(0x05, "无权楼")).status, -1);
    net::NetPacket lb(0x2B, 0x0D);
    int result = 0;
    rows(*clerk, lb, 3, &result);
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(db->scalarInt("SELECT 1 FROM dorm_buildings WHERE Dob_Name='无权楼'"));
}

TEST_F(Dormitory, MoveInKeepsCapacityAndOneRoomPerEmployee) {
    const int64_t room = newRoom("测试楼丙", 2), other = newRoom("测试楼丁", 4);
    auto e = unhoused(3);
    ASSERT_EQ(e.size(), 3u);
    const std::string ids = std::to_string(e[0]) + "," + std::to_string(e[1]) + "," + std::to_string(e[2]);
    auto in = moveIn(0x01, ids, "2025-07-01", room);
    ASSERT_EQ(in.size(), 3u);
    EXPECT_GE(in[0].status, 0);
    EXPECT_GE(in[1].status, 0);
    // A room of capacity 2 takes the first two ids; the third is refused within the same batch
    // with a "full" message.
    EXPECT_EQ(in[2].status, -2) << "the room holds two";
    EXPECT_NE(in[2].text.find("已住满"), std::string::npos) << in[2].text;
    auto again = moveIn(0x01, std::to_string(e[0]), "2025-07-02", other);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].status, -2) << "already housed";
    EXPECT_NE(again[0].text.find("已入住"), std::string::npos) << again[0].text;
    // An impossible date and an empty one are both refused per employee with -2, not for the whole
    // request.
    for (const char* bad : {"2025-02-30", ""}) {
        auto r = moveIn(0x01, std::to_string(e[2]), bad, other);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].status, -2) << bad;
    }

    // The residents list carries the move-in ids the move-out sends back.
    net::NetPacket res(0x05, 0x12);
    res.status = static_cast<int32_t>(room);
    auto list = rows(*admin, res, 2);
    ASSERT_EQ(list.rows.size(), 2u);
    // The residents list keys each row by move-in id, which is the status the move-in reply
    // returned.
    EXPECT_EQ(list.rows[0].first, in[0].status);
    EXPECT_EQ(list.rows[0].second[1], "2025-07-01");

    const int32_t first = in[0].status;
    // A move-out before the move-in date is refused. Changing a move-out that does not exist is
    // refused. After a move-out is recorded, a second one is refused, while selector 3 may move
    // its date.
    Reply early = moveOut(1, first, "2025-06-30");
    EXPECT_EQ(early.status, -2);
    EXPECT_NE(early.text.find("搬离时间不能小于入住时间"), std::string::npos) << early.text;
    EXPECT_EQ(moveOut(3, first, "2025-07-20").status, -2) << "changing a move-out that is not there";
    EXPECT_EQ(moveOut(1, first, "2025-07-15").status, first);
    EXPECT_EQ(moveOut(1, first, "2025-07-16").status, -2) << "moved out twice";
    EXPECT_EQ(moveOut(3, first, "2025-07-10").status, first);
    // An unknown move-in id is refused with -2.
    EXPECT_EQ(moveOut(1, 999999, "2025-07-10").status, -2);

    // A bed is free again; the one who left may come back, but not before leaving.
    auto third = moveIn(0x01, std::to_string(e[2]), "2025-07-12", room);
    ASSERT_EQ(third.size(), 1u);
    EXPECT_GE(third[0].status, 0);
    // The employee who left on the 10th cannot move in on the 5th, but can on the 11th.
    auto back = moveIn(0x01, std::to_string(e[0]), "2025-07-05", other);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].status, -2) << back[0].text;
    back = moveIn(0x01, std::to_string(e[0]), "2025-07-11", other);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_GE(back[0].status, 0) << back[0].text;
    // Now the earlier move-out cannot run past the new move-in.
    EXPECT_EQ(moveOut(3, first, "2025-07-12").status, -2);

    // The form reads a move-in back as employee, name, date and room; a change moves it.
    net::NetPacket f(0x2C, 0x0D);
    f.status = in[1].status;
    std::vector<std::string> fields;
    ASSERT_TRUE(net::RoundTrip(admin->conn, f));
    // The payload is read only up to `length`, capped at the buffer size, then split into
    // NUL-separated fields; field 1, the name, is not checked.
    std::string wire(f.payload, std::min<size_t>(f.length, sizeof f.payload));
    fields = net::SplitStrings(wire);
    ASSERT_GE(fields.size(), 4u);
    EXPECT_EQ(fields[0], std::to_string(e[1]));
    EXPECT_EQ(fields[2], "2025-07-01");
    EXPECT_EQ(fields[3], std::to_string(room));
    // For a change, the id list holds the move-in id and the room goes in text 2; the reply echoes
    // that id.
    auto moved = moveIn(0x03, std::to_string(in[1].status), "2025-07-03", other, 77);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].status, in[1].status);
    EXPECT_EQ(db->scalarInt("SELECT Roo_Id FROM dorm_putin WHERE Dpi_Id=?", in[1].status), other);

    // The employee form shows where someone lives.
    net::NetPacket where(0x05, 0x18);
    where.status = static_cast<int32_t>(e[1]);
    // The location comes back as "building-room number", and "null" for someone never housed.
    EXPECT_EQ(single(*admin, where).text, "测试楼丁-101");
    where.status = static_cast<int32_t>(unhoused(1)[0]);
    EXPECT_EQ(single(*admin, where).text, "null");
}

TEST_F(Dormitory, ReadingsRefuseAuditedMonthsAndFeesFeedPayroll) {
    const int64_t room = 101001; // building 1, floor 1, room 1 of the demo
    // The three readings are sent as NUL-terminated text, water, electricity and hot water in that
    // order.
    auto save = [&](const char* month, const char* w, const char* e, const char* h) {
        net::NetPacket p(0x2D, 0x06);
        p.setText1(std::to_string(room));
        p.setText2(month);
        std::string values = str(w) + '\0' + e + '\0' + h + '\0';
        p.setPayloadBytes(values.data(), values.size());
        p.length = static_cast<uint32_t>(values.size());
        return single(*admin, p);
    };
    // May's readings are audited in the demo.
    const char* may = "SELECT Wem_Water FROM dorm_meters WHERE Roo_Id=? AND Wem_Month='2025-05'";
    const auto before = db->scalarText(may, room);
    ASSERT_TRUE(before);
    // Saving over an audited month is refused with -2, and the stored reading stays unchanged.
    EXPECT_EQ(save("2025-05", "999.000000", "9999.000000", "999.000000").status, -2);
    EXPECT_EQ(db->scalarText(may, room), before);

    // July follows June's readings; a meter that runs backwards is refused.
    auto june = db->prepare("SELECT Wem_Water, Wem_Elec, Wem_Hot FROM dorm_meters WHERE Roo_Id=? AND Wem_Month='2025-06'");
    june->args(room);
    ASSERT_TRUE(june->step());
    const double w = june->f64(0), e = june->f64(1), h = june->f64(2);
    june.reset();
    auto num = [](double v) { return std::to_string(v); };
    // "2025-7" without a leading zero is accepted. A water reading below June's is refused with
    // -1, and so is a June reading raised above July's.
    EXPECT_EQ(save("2025-7", num(w - 1).c_str(), num(e).c_str(), num(h).c_str()).status, -1);
    Reply ok = save("2025-7", num(w + 10).c_str(), num(e + 100).c_str(), num(h + 2).c_str());
    EXPECT_GE(ok.status, 0) << ok.text;
    // June, read again, cannot pass July.
    EXPECT_EQ(save("2025-06", num(w + 11).c_str(), num(e).c_str(), num(h).c_str()).status, -1);

    net::NetPacket lr(0x2D, 0x05);
    lr.status = static_cast<int32_t>(net::dorm::floorOfRoom(room));
    lr.setText1("2025-07");
    auto list = rows(*admin, lr, 12);
    ASSERT_FALSE(list.rows.empty());
    EXPECT_EQ(list.rows[0].first, room);
    EXPECT_EQ(list.rows[0].second[1], "2025-07");
    // Ten tonnes at the room's 3.50 a tonne.
    EXPECT_EQ(list.rows[0].second[5], "35.00");

    net::NetPacket fee(0x05, 0x13);
    fee.setText1("2025-07");
    // Op 0x05/0x13 computes the month's fees; a status of 1 or more means it ran.
    Reply r = single(*admin, fee);
    EXPECT_GE(r.status, 1) << r.text;
    // What the salary computation reads: the month's total per employee, the room's water
    // shared among its residents.
    auto water = db->scalarText("SELECT SUM(Wec_Water) FROM dorm_costs WHERE Roo_Id=? AND Wec_Month='2025-07'", room);
    ASSERT_TRUE(water);
    // The residents' water shares add up to the room's whole cost of 35.
    EXPECT_NEAR(std::stod(*water), 35.0, 1e-6);
    const int64_t rowsBefore = *db->scalarInt("SELECT COUNT(*) FROM dorm_costs WHERE Wec_Month='2025-07'");
    EXPECT_GE(single(*admin, fee).status, 1);
    // Running the computation again replaces the month's rows rather than adding to them, so the
    // count stays the same.
    EXPECT_EQ(*db->scalarInt("SELECT COUNT(*) FROM dorm_costs WHERE Wec_Month='2025-07'"), rowsBefore) << "replaced";
    fee.setText1("2025-13");
    // Month 13 is refused with -1.
    EXPECT_EQ(single(*admin, fee).status, -1);
}

} // namespace
