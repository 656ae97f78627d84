// The monthly salary of a small company worked out by hand: which adjustment is in force, which
// welfare, piece-rate, attendance and dormitory rows belong to the month, the formulas in their
// order, one employee failing without stopping the others, and a second run replacing the first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "server/engine/salary.h"
#include "server/store/migrate.h"
#include "support/scratch_db.h"

namespace {

struct Salary : ::testing::Test {
    testing_support::ScratchDb scratch{"salary"};
    std::unique_ptr<store::Database> db;

    void SetUp() override {
        ASSERT_TRUE(scratch.ok());
        db = scratch.open();
        store::migrate(*db);
        auto& d = *db;
        d.run("INSERT INTO departments(Dep_Id, Dep_Name) VALUES(1, '生产部')");
        d.run("INSERT INTO employees(EmpId, Jobnum, EmpName, Dep_Id, EntryDate, LeaveDate) VALUES"
              "(1, 'A001', '张三', 1, '2020-01-01', NULL), (2, 'A002', '李四', 1, '2026-03-20', NULL), "
              "(3, 'A003', '王五', 1, '2020-01-01', '2026-02-10'), (4, 'A004', '赵六', 1, '2026-04-01', NULL)");
        d.run("INSERT INTO salary_base(EmpId, Sab_Base, Sab_Meal) VALUES(1, 3000, 300), (2, 5000, 0)");
        // In force for March: the one of February 15th; April's is not yet.
        d.run("INSERT INTO salary_adjust(EmpId, Sba_Date, Sba_Base, Sba_Meal, Sba_Phone) VALUES"
              "(1, '2026-01-01', 3500, 300, 0), (1, '2026-02-15', 4000, 200, 100), (1, '2026-04-01', 9999, 0, 0)");
        d.run("INSERT INTO welfare(EmpId, Wel_Amount, Wel_Month, Wel_Type) VALUES"
              "(1, 200, '2026-03', '节日福利'), (1, 100, '2026-03', '体检'), (1, 999, '2026-02', '节日福利')");
        d.run("INSERT INTO salary_piece(EmpId, Sap_Quantity, Sap_Price, Sap_Date) VALUES"
              "(1, 10, 2.5, '2026-03-01'), (1, 4, 10, '2026-03-31'), (1, 100, 1, '2026-04-01'), (1, 100, 1, '2026-02-28')");
        d.run("INSERT INTO attendance_month(EmpId, Atm_Month, Atm_DaysDue, Atm_DaysWorked, Atm_Late, Atm_Overtime) VALUES"
              "(1, '2026-03', 22, 20, 30, 8), (1, '2026-02', 20, 20, 0, 99)");
        d.run("INSERT INTO dorm_buildings(Dob_Id, Dob_Name) VALUES(1, '一号楼')");
        d.run("INSERT INTO dorm_rooms(Roo_Id, Dob_Id, Roo_Floor, Roo_No) VALUES(1, 1, 1, '101'), (2, 1, 1, '102')");
        d.run("INSERT INTO dorm_costs(EmpId, Roo_Id, Wec_Month, Wec_Total) VALUES"
              "(1, 1, '2026-03', 50.5), (1, 2, '2026-03', 30), (1, 1, '2026-02', 70)");
        addFormula(1, "Sam_Overtime = round(Sam_Base / 21.75 / 8 * 1.5 * Sam_OvertimeHours, 2)", 1);
        // Prorated by attendance; an employee without attendance figures cannot be.
        addFormula(2, "Sam_Base = round(Sam_Base * Sam_DaysWorked / Sam_DaysDue, 2)", 1);
        addFormula(3, "Sam_Deduct = 1000000", 2); // switched off
        addFormula(4, "Sam_Total = 0", 0);        // never enabled
    }
    void TearDown() override { db.reset(); }
    void addFormula(int order, const char* text, int state) {
        db->run("INSERT INTO calc_formulas(ViewType, Fm_Order, Fm_Desc, Fm_Text, Fm_State) VALUES(72, ?, ?, ?, ?)", order,
                "公式" + std::to_string(order), text, state);
    }
    double value(int64_t emp, const char* column) {
        auto st = db->prepare(std::string("SELECT ") + column + " FROM salary_month WHERE EmpId=? AND Sam_Month='2026-03'");
        st->args(emp);
        return st->step() ? st->f64(0) : -1;
    }
};

TEST_F(Salary, MonthWorkedOutByHand) {
    auto ids = engine::payrollEmployees(*db, "2026-03");
    EXPECT_EQ(ids, (std::vector<int64_t>{1, 2})); // 3 left in February, 4 starts in April

    auto run = engine::computeSalaries(*db, "2026-03", ids);
    EXPECT_TRUE(run.failure.empty()) << run.failure;
    EXPECT_EQ(run.computed, 1);
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_NE(run.errors[0].find("李四"), std::string::npos) << run.errors[0];
    EXPECT_NE(run.errors[0].find("除数为零"), std::string::npos) << run.errors[0];
    EXPECT_EQ(value(2, "Sam_Total"), -1); // not written

    // 4000 prorated 20/22; meal 200 + phone 100; overtime 4000/21.75/8*1.5*8 on the base before
    // proration (formula 1 runs first); piece 10*2.5 + 4*10; welfare 200 + 100; dormitory 50.5 + 30.
    EXPECT_DOUBLE_EQ(value(1, "Sam_Base"), 3636.36);
    EXPECT_DOUBLE_EQ(value(1, "Sam_Allowance"), 300);
    EXPECT_DOUBLE_EQ(value(1, "Sam_Overtime"), 275.86);
    EXPECT_DOUBLE_EQ(value(1, "Sam_Piece"), 65);
    EXPECT_DOUBLE_EQ(value(1, "Sam_Welfare"), 300);
    EXPECT_DOUBLE_EQ(value(1, "Sam_Dorm"), 80.5);
    EXPECT_DOUBLE_EQ(value(1, "Sam_Deduct"), 80.5);
    EXPECT_DOUBLE_EQ(value(1, "Sam_Late"), 30);
    EXPECT_NEAR(value(1, "Sam_Total"), 3636.36 + 300 + 275.86 + 65 + 300 - 80.5, 1e-9);
}

TEST_F(Salary, SecondRunReplacesTheMonthButKeepsAuditedRows) {
    engine::computeSalaries(*db, "2026-03", {1});
    auto id = db->scalarInt("SELECT Sam_Id FROM salary_month WHERE EmpId=1 AND Sam_Month='2026-03'");
    ASSERT_TRUE(id);

    db->run("INSERT INTO welfare(EmpId, Wel_Amount, Wel_Month, Wel_Type) VALUES(1, 100, '2026-03', '高温补贴')");
    auto again = engine::computeSalaries(*db, "2026-03", {1});
    EXPECT_EQ(again.computed, 1);
    EXPECT_EQ(db->scalarInt("SELECT COUNT(*) FROM salary_month WHERE EmpId=1"), 1);
    EXPECT_EQ(db->scalarInt("SELECT Sam_Id FROM salary_month WHERE EmpId=1"), id);
    EXPECT_DOUBLE_EQ(value(1, "Sam_Welfare"), 400);

    db->run("INSERT INTO record_audits(ViewType, RecId, Step, UserId, UserName, AuditedAt) VALUES(72, ?, 1, 1, 'a', 'now')", *id);
    db->run("INSERT INTO welfare(EmpId, Wel_Amount, Wel_Month, Wel_Type) VALUES(1, 500, '2026-03', '体检')");
    auto audited = engine::computeSalaries(*db, "2026-03", {1});
    EXPECT_EQ(audited.computed, 0);
    ASSERT_EQ(audited.errors.size(), 1u);
    EXPECT_NE(audited.errors[0].find("已审核"), std::string::npos);
    EXPECT_DOUBLE_EQ(value(1, "Sam_Welfare"), 400);
}

TEST_F(Salary, NoFormulasMeansTheSumOfThePartsAndAFormulaMaySetTheTotal) {
    db->run("DELETE FROM calc_formulas");
    engine::computeSalaries(*db, "2026-03", {1, 2});
    EXPECT_DOUBLE_EQ(value(1, "Sam_Total"), 4000 + 300 + 65 + 300 - 80.5);
    EXPECT_DOUBLE_EQ(value(2, "Sam_Total"), 5000); // base salary record, nothing else that month

    addFormula(1, "Sam_R1 = 10, Sam_Total = Sam_Base - Sam_R1", 1);
    engine::computeSalaries(*db, "2026-03", {2});
    EXPECT_DOUBLE_EQ(value(2, "Sam_Total"), 4990);

    // A formula that no longer checks stops the run before anything changes.
    db->run("UPDATE calc_formulas SET Fm_Text='Sam_Total = Gone' WHERE Fm_Order=1");
    auto broken = engine::computeSalaries(*db, "2026-03", {2});
    EXPECT_NE(broken.failure.find("未知字段"), std::string::npos) << broken.failure;
    EXPECT_DOUBLE_EQ(value(2, "Sam_Total"), 4990);
}

} // namespace
