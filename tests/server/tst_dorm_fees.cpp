// The dormitory fee computation on a small fixture worked out by hand: one room of two prices,
// residents for parts of the month, an empty room, audited readings and audited fees.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <numeric>

#include "server/engine/dormfees.h"
#include "server/store/migrate.h"
#include "support/scratch_db.h"

namespace {

TEST(DormFees, SplitCentsChargesTheWholeAmountByDays) {
    struct Case {
        int64_t cents;
        std::vector<int> days;
        std::vector<int64_t> expect;
    };
    const Case cases[] = {
        {1000, {10, 20}, {333, 667}},      // 333.33 and 666.67
        {100, {1, 1, 1}, {34, 33, 33}},    // the odd cent goes to the first of equal remainders
        {999, {30}, {999}},                // one resident pays all
        {500, {0, 31}, {0, 500}},          // no days, no share
        {700, {}, {}},                     // nobody to charge
        {0, {5, 7}, {0, 0}},
    };
    for (const auto& c : cases) {
        auto got = engine::splitCents(c.cents, c.days);
        EXPECT_EQ(got, c.expect) << c.cents;
        if (!c.days.empty()) {
            EXPECT_EQ(std::accumulate(got.begin(), got.end(), int64_t{0}), c.cents);
        }
    }
}

struct Fixture : ::testing::Test {
    testing_support::ScratchDb scratch{"dormfees"};
    std::unique_ptr<store::Database> db;
    void SetUp() override {
        ASSERT_TRUE(scratch.ok());
        db = scratch.open();
        store::migrate(*db);
        db->exec("INSERT INTO departments(Dep_Id, Dep_Name) VALUES(1, '总部');"
                 "INSERT INTO employees(EmpId, Jobnum, EmpName, Dep_Id) VALUES(1, 'A1', '甲', 1), (2, 'A2', '乙', 1), "
                 "(3, 'A3', '丙', 1);"
                 "INSERT INTO dorm_buildings(Dob_Id, Dob_Name) VALUES(1, '一号楼');"
                 "INSERT INTO dorm_floors(Dof_Id, Dob_Id, Dof_No) VALUES(101, 1, 1);"
                 // Water 2/t, electricity 0.5/kWh, hot water 10/t, 5 a day per resident.
                 "INSERT INTO dorm_rooms(Roo_Id, Dob_Id, Roo_Floor, Roo_No, Roo_Capacity, Roo_WaterPrice, Roo_ElecPrice, "
                 "Roo_HotPrice, Roo_Fee) VALUES(101001, 1, 1, '101', 4, 2, 0.5, 10, 5), "
                 "(101002, 1, 1, '102', 4, 2, 0.5, 10, 5);"
                 // April: 30 days. Room 101: 10 t water, 100 kWh, 1 t hot water = 20 + 50 + 10 = 80.
                 "INSERT INTO dorm_meters(Wem_Id, Roo_Id, Wem_Month, Wem_WaterPrev, Wem_Water, Wem_ElecPrev, Wem_Elec, "
                 "Wem_HotPrev, Wem_Hot) VALUES(1, 101001, '2025-04', 100, 110, 1000, 1100, 5, 6), "
                 "(2, 101002, '2025-04', 0, 3, 0, 40, 0, 0);"
                 // 甲 lives there all month; 乙 moves in on the 21st (10 days); 丙 left in March.
                 "INSERT INTO dorm_putin(Dpi_Id, EmpId, Roo_Id, Dpi_Date) VALUES(1, 1, 101001, '2025-02-01'), "
                 "(2, 2, 101001, '2025-04-21'), (3, 3, 101001, '2025-01-01');"
                 "INSERT INTO dorm_putout(Dpt_DpiId, Dpt_Date) VALUES(3, '2025-03-31');");
    }
    void TearDown() override { db.reset(); }
    static std::pair<int64_t, int64_t> in101(int64_t emp) { return {emp, 101001}; }
    struct Fee {
        double water, elec, hot, room, total;
    };
    std::map<std::pair<int64_t, int64_t>, Fee> fees(const char* month) {
        std::map<std::pair<int64_t, int64_t>, Fee> out;
        auto st = db->prepare("SELECT EmpId, Roo_Id, Wec_Water, Wec_Elec, Wec_Hot, Wec_Room, Wec_Total FROM dorm_costs "
                              "WHERE Wec_Month=?");
        st->args(month);
        while (st->step())
            out[{st->i64(0), st->i64(1)}] = {st->f64(2), st->f64(3), st->f64(4), st->f64(5), st->f64(6)};
        return out;
    }
};

TEST_F(Fixture, TwoResidentsShareByDaysAndAnEmptyRoomChargesNobody) {
    auto s = engine::computeDormFees(*db, 2025, 4);
    EXPECT_EQ(s.rows, 2);
    EXPECT_EQ(s.rooms, 1);
    EXPECT_EQ(s.emptyWithReading, 1); // room 102 was read but nobody lived there
    auto f = fees("2025-04");
    ASSERT_EQ(f.size(), 2u);
    // 30 and 10 days of 40: three quarters and one quarter of each utility.
    const Fee a = f[in101(1)], b = f[in101(2)];
    EXPECT_DOUBLE_EQ(a.water, 15);
    EXPECT_DOUBLE_EQ(b.water, 5);
    EXPECT_DOUBLE_EQ(a.elec, 37.5);
    EXPECT_DOUBLE_EQ(b.elec, 12.5);
    EXPECT_DOUBLE_EQ(a.hot, 7.5);
    EXPECT_DOUBLE_EQ(b.hot, 2.5);
    EXPECT_DOUBLE_EQ(a.room, 150);
    EXPECT_DOUBLE_EQ(b.room, 50);
    EXPECT_DOUBLE_EQ(a.total, 210);
    EXPECT_DOUBLE_EQ(b.total, 70);
}

// A cost is the exact product of use and price, rounded half away from zero to the cent once:
// in binary 1.5 t x 0.35 is 0.52499.. and lost its cent.
TEST_F(Fixture, CostsAreExactProductsRoundedOnce) {
    db->exec("UPDATE dorm_rooms SET Roo_WaterPrice=0.35, Roo_ElecPrice=0.615, Roo_HotPrice=0, Roo_Fee=0.1 WHERE Roo_Id=101001;"
             "UPDATE dorm_meters SET Wem_WaterPrev=0, Wem_Water=1.5, Wem_ElecPrev=0, Wem_Elec=3, Wem_HotPrev=0, Wem_Hot=0 "
             "WHERE Wem_Id=1;"
             "DELETE FROM dorm_putout; DELETE FROM dorm_putin WHERE EmpId<>1");
    engine::computeDormFees(*db, 2025, 4);
    auto f = fees("2025-04");
    const Fee a = f[in101(1)];
    EXPECT_DOUBLE_EQ(a.water, 0.53); // 1.5 * 0.35 = 0.525 -> 0.53
    EXPECT_DOUBLE_EQ(a.elec, 1.85);  // 3 * 0.615 = 1.845 -> 1.85
    EXPECT_DOUBLE_EQ(a.room, 3);     // 30 days * 0.1
    EXPECT_DOUBLE_EQ(a.total, 5.38); // 0.53 + 1.85 + 3
}

TEST_F(Fixture, MoveOutDayCountsAndRecomputingReplacesTheMonth) {
    // 乙 leaves on the 25th: five days (21st to 25th) against 甲's thirty.
    db->run("INSERT INTO dorm_putout(Dpt_DpiId, Dpt_Date) VALUES(2, '2025-04-25')");
    engine::computeDormFees(*db, 2025, 4);
    engine::computeDormFees(*db, 2025, 4);
    auto f = fees("2025-04");
    ASSERT_EQ(f.size(), 2u);
    EXPECT_DOUBLE_EQ(f[in101(2)].room, 25);
    // 80 in 35ths: 乙's five days are 11.43 of it, 甲 pays the remaining 68.57.
    EXPECT_NEAR(f[in101(2)].water + f[in101(2)].elec + f[in101(2)].hot, 11.43, 0.011);
    EXPECT_NEAR(f[in101(1)].total + f[in101(2)].total, 80 + 150 + 25, 1e-9);
}

TEST_F(Fixture, AuditedReadingsCountAndAuditedFeesStay) {
    // Readings that are audited are the confirmed ones: they are what the fees use.
    db->run("INSERT INTO record_audits(ViewType, RecId, Step, UserId, UserName, AuditedAt) "
            "VALUES(80, 1, 1, 1, 'admin', '2025-05-01')");
    engine::computeDormFees(*db, 2025, 4);
    auto id = db->scalarInt("SELECT Wec_Id FROM dorm_costs WHERE EmpId=1");
    ASSERT_TRUE(id);
    // 甲's fee row is audited and hand-corrected; a later run leaves it and recomputes 乙 only.
    db->run("UPDATE dorm_costs SET Wec_Total=1 WHERE Wec_Id=?", *id);
    db->run("INSERT INTO record_audits(ViewType, RecId, Step, UserId, UserName, AuditedAt) "
            "VALUES(81, ?, 1, 1, 'admin', '2025-05-01')",
            *id);
    db->run("UPDATE dorm_meters SET Wem_Water=120 WHERE Wem_Id=1");
    auto s = engine::computeDormFees(*db, 2025, 4);
    EXPECT_EQ(s.keptAudited, 1);
    EXPECT_EQ(s.rows, 1);
    auto f = fees("2025-04");
    ASSERT_EQ(f.size(), 2u);
    EXPECT_DOUBLE_EQ(f[in101(1)].total, 1);
    EXPECT_DOUBLE_EQ(f[in101(2)].water, 10); // 20 t at 2 is 40, a quarter of it
}

TEST_F(Fixture, ResidentsWithoutReadingsPayTheRoomFeeOnly) {
    engine::computeDormFees(*db, 2025, 5); // May has no readings
    auto f = fees("2025-05");
    ASSERT_EQ(f.size(), 2u);
    EXPECT_DOUBLE_EQ(f[in101(1)].total, 31 * 5);
    EXPECT_DOUBLE_EQ(f[in101(1)].water, 0);
    // 丙 moved out on the last day of March: that day is paid too.
    engine::computeDormFees(*db, 2025, 3);
    EXPECT_DOUBLE_EQ(fees("2025-03")[in101(3)].room, 31 * 5);
}

} // namespace

namespace {

// Rooms written before the id rule are renumbered by it, and what points at them follows.
TEST(DormIds, OldRoomsTakeIdsByTheRuleAndKeepTheirRecords) {
    testing_support::ScratchDb scratch("dormids");
    ASSERT_TRUE(scratch.ok());
    {
        auto db = scratch.open();
        std::vector<store::Migration> before;
        for (const auto& m : store::migrations())
            if (m.number < 110) before.push_back(m);
        store::migrate(*db, before);
        db->exec("INSERT INTO departments(Dep_Id, Dep_Name) VALUES(1, '总部');"
                 "INSERT INTO employees(EmpId, Jobnum, EmpName, Dep_Id) VALUES(1, 'A1', '甲', 1);"
                 "INSERT INTO dorm_buildings(Dob_Id, Dob_Name) VALUES(2, '二号楼');"
                 "INSERT INTO dorm_rooms(Roo_Id, Dob_Id, Roo_Floor, Roo_No) VALUES(7, 2, 3, '305'), (5, 2, 3, '301'), "
                 "(9, 2, 1, '101');"
                 "INSERT INTO dorm_putin(Dpi_Id, EmpId, Roo_Id, Dpi_Date) VALUES(1, 1, 7, '2025-01-01');"
                 "INSERT INTO dorm_meters(Roo_Id, Wem_Month) VALUES(7, '2025-01');"
                 "INSERT INTO dorm_costs(EmpId, Roo_Id, Wec_Month) VALUES(1, 7, '2025-01');");
        store::migrate(*db);
        auto st = db->prepare("SELECT Roo_Id, Roo_No FROM dorm_rooms ORDER BY Roo_Id");
        std::vector<std::pair<int64_t, std::string>> rooms;
        while (st->step()) rooms.emplace_back(st->i64(0), st->text(1));
        st.reset();
        const std::vector<std::pair<int64_t, std::string>> expect = {
            {201001, "101"}, {203001, "301"}, {203002, "305"}};
        EXPECT_EQ(rooms, expect);
        EXPECT_EQ(db->scalarInt("SELECT COUNT(*) FROM dorm_floors"), 2);
        for (const char* sql : {"SELECT Roo_Id FROM dorm_putin", "SELECT Roo_Id FROM dorm_meters",
                                "SELECT Roo_Id FROM dorm_costs"})
            EXPECT_EQ(db->scalarInt(sql), 203002) << sql;
    }
}

} // namespace
