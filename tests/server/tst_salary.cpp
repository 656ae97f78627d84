// The monthly salary of a small company worked out by hand: which adjustment is in force, which
// welfare, piece-rate, attendance and dormitory rows belong to the month, the formulas in their
// order, one employee failing without stopping the others, and a second run replacing the first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "server/engine/dormfees.h"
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
    // The figure as a list with two places shows it.
    std::string text(int64_t emp, const char* column) {
        auto st = db->prepare(std::string("SELECT ") + column + " FROM salary_month WHERE EmpId=? AND Sam_Month='2026-03'");
        st->args(emp);
        if (!st->step()) return "none";
        return formula::Decimal::fromDouble(st->f64(0))->text(2);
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

// Reserved items reached no figure that is paid: base 5000 with item 1 = 800 and item 3 = 150
// gave a net pay of 5000.00. Each counts as pay, or as a deduction where it is marked so.
TEST_F(Salary, ReservedItemsCountInNetPayAsPayOrDeduction) {
    db->run("DELETE FROM calc_formulas");
    db->run("INSERT INTO salary_adjust(EmpId, Sba_Date, Sba_Base, Sba_R1, Sba_R3) VALUES(2, '2026-03-20', 5000, 800, 150)");
    engine::computeSalaries(*db, "2026-03", {2});
    EXPECT_DOUBLE_EQ(value(2, "Sam_R1"), 800);
    EXPECT_DOUBLE_EQ(value(2, "Sam_Gross"), 5950); // 5000 + 800 + 150
    EXPECT_DOUBLE_EQ(value(2, "Sam_Total"), 5950); // nothing taken off

    db->run("UPDATE salary_reserved SET Kind=1 WHERE ViewType=73 AND Item=3");
    engine::computeSalaries(*db, "2026-03", {2});
    EXPECT_DOUBLE_EQ(value(2, "Sam_Gross"), 5800); // 5000 + 800: a deduction is not paid
    EXPECT_DOUBLE_EQ(value(2, "Sam_Total"), 5650); // 5800 - 150

    // A formula that fills a reserved item changes what is paid.
    addFormula(1, "Sam_R2 = 200", 1);
    engine::computeSalaries(*db, "2026-03", {2});
    EXPECT_DOUBLE_EQ(value(2, "Sam_Gross"), 6000); // 5000 + 800 + 200
    EXPECT_DOUBLE_EQ(value(2, "Sam_Total"), 5850); // 6000 - 150

    // A formula may state gross pay itself; net pay is then taken from it.
    addFormula(2, "Sam_Gross = 7000", 1);
    engine::computeSalaries(*db, "2026-03", {2});
    EXPECT_DOUBLE_EQ(value(2, "Sam_Gross"), 7000);
    EXPECT_DOUBLE_EQ(value(2, "Sam_Total"), 6850); // 7000 - 150
}

// Months computed before gross pay was written get it from what they hold: net pay plus what
// was taken off it (the deductions and the reserved items marked as deductions).
TEST(SalaryGross, MonthsComputedBeforeGetTheirGrossPay) {
    testing_support::ScratchDb scratch{"gross_backfill"};
    ASSERT_TRUE(scratch.ok());
    auto db = scratch.open();
    std::vector<store::Migration> before, rest;
    for (const auto& m : store::migrations()) (m.number < 263 ? before : rest).push_back(m);
    store::migrate(*db, before);
    db->exec("UPDATE salary_reserved SET Kind=1 WHERE ViewType=73 AND Item IN (4, 10);"
             "INSERT INTO departments(Dep_Id, Dep_Name) VALUES(1, '生产部');"
             "INSERT INTO employees(EmpId, Jobnum, EmpName, Dep_Id) VALUES(1, 'A001', '张三', 1), (2, 'A002', '李四', 1);"
             "INSERT INTO salary_month(EmpId, Sam_Month, Sam_Base, Sam_Deduct, Sam_R1, Sam_R4, Sam_R10, Sam_Total) VALUES"
             "(1, '2026-01', 5000, 88.5, 500, 100, 13.05, 5298.45), (2, '2026-01', 3000, 0, 0, 0, 0, 3000)");
    store::migrate(*db, rest);
    auto gross = [&](int emp) {
        auto st = db->prepare("SELECT Sam_Gross FROM salary_month WHERE EmpId=?");
        st->args(emp);
        return st->step() ? formula::Decimal::fromDouble(st->f64(0))->text(2) : "none";
    };
    // 5000 + 500 (item 1, pay) = 5500.00 paid; net 5500 - 100 (item 4) - 13.05 (item 10) - 88.5 = 5298.45,
    // so 5298.45 + 88.5 + 100 + 13.05 = 5500.00 comes back. Item 1 is pay and is not added again.
    EXPECT_EQ(gross(1), "5500.00");
    EXPECT_EQ(gross(2), "3000.00");
}

// Figures are exact decimals rounded half away from zero at their column's places, once: what
// is stored is what the list shows, and the month's rows add up to the shown values.
TEST_F(Salary, MoneyIsExactAndRoundedOnceAtTheColumnsPlaces) {
    db->run("DELETE FROM calc_formulas");
    db->run("DELETE FROM salary_piece");
    // Piece-rate of 3 x 0.35 + 7 x 0.1: 1.05 + 0.70 = 1.75 (in binary 0.35 * 3 is 1.0499999..).
    db->run("INSERT INTO salary_piece(EmpId, Sap_Quantity, Sap_Price, Sap_Date) VALUES"
            "(2, 3, 0.35, '2026-03-21'), (2, 7, 0.1, '2026-03-22')");
    // 5000 * 0.000535 = 2.675 exactly: half away from zero gives 2.68 (binary gives 2.67).
    // 1000.01 / 3 = 333.336667 at six places, stored 333.34. -1.005 stored -1.01.
    addFormula(1, "Sam_Overtime = Sam_Base * 0.000535, Sam_R4 = 1000.01 / 3, Sam_R5 = -1.005", 1);
    // A later formula reads the stored (rounded) figure, not the unrounded one.
    addFormula(2, "Sam_R6 = Sam_R4 * 3", 1);
    engine::computeSalaries(*db, "2026-03", {1, 2});
    EXPECT_EQ(text(2, "Sam_Piece"), "1.75");
    EXPECT_EQ(text(2, "Sam_Overtime"), "2.68");
    EXPECT_EQ(text(2, "Sam_R4"), "333.34");
    EXPECT_EQ(text(2, "Sam_R5"), "-1.01");
    EXPECT_EQ(text(2, "Sam_R6"), "1000.02"); // 333.34 * 3
    // 5000 + 1.75 + 2.68 + 333.34 - 1.01 + 1000.02 = 6336.78
    EXPECT_EQ(text(2, "Sam_Total"), "6336.78");
    // Employee 1 (no piece-rate now): 4000 + 300 + 300 - 80.5 = 4519.5, overtime
    // 4000 * 0.000535 = 2.14, + 333.34 - 1.01 + 1000.02 = 5853.99
    EXPECT_EQ(text(1, "Sam_Total"), "5853.99");
    // The database's own sum of the month equals the sum of the shown figures to the cent.
    auto sum = db->prepare("SELECT SUM(Sam_Total) FROM salary_month WHERE Sam_Month='2026-03'");
    ASSERT_TRUE(sum->step());
    EXPECT_EQ(formula::Decimal::fromDouble(sum->f64(0))->text(2), "12190.77"); // 6336.78 + 5853.99
}

// A computation killed half-way left rows of the old run beside rows of the new one. The month
// is one transaction: a failure part-way leaves every row as the previous run left it.
TEST_F(Salary, AMonthIsComputedAllOrNothing) {
    db->run("DELETE FROM calc_formulas");
    engine::computeSalaries(*db, "2026-03", {1, 2});
    EXPECT_DOUBLE_EQ(value(1, "Sam_Welfare"), 300);
    db->run("INSERT INTO welfare(EmpId, Wel_Amount, Wel_Month, Wel_Type) VALUES(1, 100, '2026-03', '高温补贴')");
    // The database gives out while the second employee is written.
    if (scratch.postgres()) {
        db->exec("CREATE FUNCTION stop_two() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN IF NEW.EmpId = 2 THEN "
                 "RAISE EXCEPTION 'disk gone'; END IF; RETURN NEW; END $f$");
        db->exec("CREATE TRIGGER stop_two_in BEFORE INSERT ON salary_month FOR EACH ROW EXECUTE FUNCTION stop_two()");
        db->exec("CREATE TRIGGER stop_two_up BEFORE UPDATE ON salary_month FOR EACH ROW EXECUTE FUNCTION stop_two()");
    } else {
        db->exec("CREATE TRIGGER stop_two_in BEFORE INSERT ON salary_month WHEN NEW.EmpId = 2 "
                 "BEGIN SELECT RAISE(ABORT, 'disk gone'); END");
        db->exec("CREATE TRIGGER stop_two_up BEFORE UPDATE ON salary_month WHEN NEW.EmpId = 2 "
                 "BEGIN SELECT RAISE(ABORT, 'disk gone'); END");
    }
    EXPECT_ANY_THROW(engine::computeSalaries(*db, "2026-03", {1, 2}));
    EXPECT_DOUBLE_EQ(value(1, "Sam_Welfare"), 300); // not 400: the first employee's new row went too
}

// A 400-digit literal or an overflow gave an infinite net pay and "成功". A result beyond the
// range fails that employee with the formula's name; the others are computed.
TEST_F(Salary, AnOutOfRangeResultFailsThatEmployeeNamingTheFormula) {
    db->run("DELETE FROM calc_formulas");
    engine::computeSalaries(*db, "2026-03", {1, 2});
    ASSERT_DOUBLE_EQ(value(1, "Sam_Total"), 4000 + 300 + 65 + 300 - 80.5);
    addFormula(1, "Sam_R5 = case when Sam_Base > 4500 then Sam_Base * 999999999 else 0 end", 1);
    auto run = engine::computeSalaries(*db, "2026-03", {1, 2});
    EXPECT_EQ(run.computed, 1);
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_NE(run.errors[0].find("李四"), std::string::npos) << run.errors[0];
    EXPECT_NE(run.errors[0].find("公式1"), std::string::npos) << run.errors[0];
    EXPECT_NE(run.errors[0].find("超出范围"), std::string::npos) << run.errors[0];
    EXPECT_EQ(value(2, "Sam_Total"), -1); // the old row is gone: the month holds no earlier run
    EXPECT_DOUBLE_EQ(value(1, "Sam_Total"), 4000 + 300 + 65 + 300 - 80.5);
}

// Withholding under the cumulative method, worked from the annual bracket table
// (to 36000: 3%; to 144000: 10% less 2520; ...; above 960000: 45% less 181920).
TEST_F(Salary, IncomeTaxIsWithheldCumulativelyOverTheYear) {
    using formula::Decimal;
    struct Case {
        const char* what;
        engine::TaxYearSoFar before;
        int income, special;
        const char* expect;
    };
    const Case cases[] = {
        // 12000 - 5000 - 1000 = 6000; 6000 * 3% = 180
        {"January", {}, 12000, 1000, "180.00"},
        // two months of 13000 taxable before; 39000 * 10% - 2520 = 1380, less 26000 * 3% = 780
        {"crossing into 10%", {Decimal::whole(40000), Decimal::whole(4000), Decimal::whole(780), 2}, 20000, 2000, "600.00"},
        // 20000 - 2 * 5000 = 10000; 10000 * 3% = 300, less 450 withheld: nothing, not -150
        {"less than withheld", {Decimal::whole(20000), Decimal(), Decimal::whole(450), 1}, 0, 0, "0.00"},
        // 1000000 - 5000 = 995000; 995000 * 45% - 181920 = 265830
        {"top bracket", {}, 1000000, 0, "265830.00"},
        {"below the threshold", {}, 4000, 0, "0.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine::monthlyWithholding(c.before, Decimal::whole(c.income), Decimal::whole(c.special),
                                             Decimal::whole(5000))
                      .text(2),
                  c.expect)
            << c.what;

    // Through the computation: 20000 a month, 2000 social insurance (a deduction, and the
    // special deduction of the tax), the tax in item 10 as a deduction.
    db->run("DELETE FROM calc_formulas");
    db->run("INSERT INTO employees(EmpId, Jobnum, EmpName, Dep_Id, EntryDate) VALUES(5, 'A005', '钱七', 1, '2025-06-01')");
    db->run("INSERT INTO salary_adjust(EmpId, Sba_Date, Sba_Base, Sba_R9) VALUES(5, '2025-06-01', 20000, 2000)");
    db->run("UPDATE salary_reserved SET Kind=1 WHERE ViewType=73 AND Item IN (9, 10)");
    addFormula(1, "Sam_R10 = iit(Sam_Base, Sam_R9)", 1);
    auto tax = [&](const char* month) {
        engine::computeSalaries(*db, month, {5});
        auto st = db->prepare("SELECT Sam_R10, Sam_Total FROM salary_month WHERE EmpId=5 AND Sam_Month=?");
        st->args(month);
        if (!st->step()) return std::string("none");
        return formula::Decimal::fromDouble(st->f64(0))->text(1) + " " + formula::Decimal::fromDouble(st->f64(1))->text(1);
    };
    // December of the year before does not count towards January.
    EXPECT_EQ(tax("2025-12"), "390.0 17610.0");
    EXPECT_EQ(tax("2026-01"), "390.0 17610.0"); // 13000 * 3%; 20000 - 2000 - 390
    EXPECT_EQ(tax("2026-02"), "390.0 17610.0"); // 26000 * 3% = 780, less 390
    EXPECT_EQ(tax("2026-03"), "600.0 17400.0"); // 39000 * 10% - 2520 = 1380, less 780

    // The threshold is the extended parameter: 6000 makes January 12000 * 3% = 360.
    db->run("UPDATE ext_parameters SET Par_Value='6000' WHERE Par_Key='payroll.tax_threshold'");
    EXPECT_EQ(tax("2026-01"), "360.0 17640.0");
}

// Computing before the month's dormitory fees or attendance gave 0.00 silently.
TEST_F(Salary, MissingInputsOfTheMonthAreNamed) {
    EXPECT_TRUE(engine::missingSalaryInputs(*db, "2026-03").empty());
    db->run("INSERT INTO dorm_putin(EmpId, Roo_Id, Dpi_Date) VALUES(1, 1, '2026-03-01')");
    auto april = engine::missingSalaryInputs(*db, "2026-04");
    ASSERT_EQ(april.size(), 2u);
    EXPECT_NE(april[0].find("宿舍费用尚未计算"), std::string::npos);
    EXPECT_NE(april[1].find("尚无月考勤统计"), std::string::npos);
    // Nobody lived in a dormitory in January: only the attendance is missing.
    auto january = engine::missingSalaryInputs(*db, "2026-01");
    ASSERT_EQ(january.size(), 1u);
    EXPECT_NE(january[0].find("尚无月考勤统计"), std::string::npos);
}

} // namespace

namespace {

// A company of six for May 2026, worked out by hand: two joiners (18th and 11th), one leaver
// (20th), reserved items of both kinds, welfare, piece-rate, dormitory fees computed from
// meter readings, overtime from attendance, a proration formula and the income tax.
struct SixPeople : ::testing::Test {
    testing_support::ScratchDb scratch{"sixpeople"};
    std::unique_ptr<store::Database> db;

    void SetUp() override {
        ASSERT_TRUE(scratch.ok());
        db = scratch.open();
        store::migrate(*db);
        db->exec(
            "INSERT INTO departments(Dep_Id, Dep_Name) VALUES(1, '装配车间');"
            "INSERT INTO employees(EmpId, Jobnum, EmpName, Dep_Id, EntryDate, LeaveDate) VALUES"
            "(1, 'S1', '周一', 1, '2020-01-01', NULL), (2, 'S2', '吴二', 1, '2026-05-18', NULL),"
            "(3, 'S3', '郑三', 1, '2026-05-11', NULL), (4, 'S4', '王四', 1, '2019-03-01', '2026-05-20'),"
            "(5, 'S5', '冯五', 1, '2018-01-01', NULL), (6, 'S6', '陈六', 1, '2021-01-01', NULL),"
            "(7, 'S7', '褚七', 1, '2019-01-01', '2026-04-30'), (8, 'S8', '卫八', 1, '2026-06-01', NULL);"
            // Reserved items: 1 bonus (pay), 4 fine, 9 social insurance, 10 income tax (deductions).
            "UPDATE salary_reserved SET Kind=1 WHERE ViewType=73 AND Item IN (4, 9, 10);"
            "INSERT INTO salary_adjust(EmpId, Sba_Date, Sba_Base, Sba_Meal, Sba_House, Sba_R1, Sba_R4, Sba_R9) VALUES"
            "(1, '2025-01-01', 8000, 300, 0, 500, 0, 800), (2, '2026-05-18', 6000, 0, 0, 0, 0, 600),"
            "(3, '2026-05-11', 4350, 200, 0, 0, 0, 0), (4, '2025-06-01', 5000, 0, 0, 0, 100, 0),"
            "(5, '2025-01-01', 12000, 0, 1000, 2000, 0, 1500), (7, '2025-01-01', 9999, 0, 0, 0, 0, 0);"
            "INSERT INTO salary_base(EmpId, Sab_Base) VALUES(6, 3000), (8, 7777);"
            "INSERT INTO welfare(EmpId, Wel_Amount, Wel_Month, Wel_Type) VALUES(1, 200, '2026-05', '节日福利'),"
            "(6, 100, '2026-05', '体检'), (6, 500, '2026-04', '体检');"
            "INSERT INTO salary_piece(EmpId, Sap_Quantity, Sap_Price, Sap_Date) VALUES(2, 100, 0.35, '2026-05-20'),"
            "(3, 40, 1.25, '2026-05-12'), (3, 12, 2.5, '2026-05-31'), (3, 99, 9, '2026-06-01');"
            // Attendance of the month; 陈六 has none (so the proration leaves the base).
            "INSERT INTO attendance_month(EmpId, Atm_Month, Atm_DaysDue, Atm_DaysWorked, Atm_Overtime) VALUES"
            "(1, '2026-05', 21, 21, 10), (2, '2026-05', 10, 10, 0), (3, '2026-05', 15, 14, 0),"
            "(4, '2026-05', 14, 14, 0), (5, '2026-05', 21, 21, 0);"
            // 冯五's January to April: 15000 a month, 1500 special deductions, 255 withheld each.
            "INSERT INTO salary_month(EmpId, Sam_Month, Sam_TaxIncome, Sam_TaxSpecial, Sam_TaxWithheld) VALUES"
            "(5, '2026-01', 15000, 1500, 255), (5, '2026-02', 15000, 1500, 255), (5, '2026-03', 15000, 1500, 255),"
            "(5, '2026-04', 15000, 1500, 255), (5, '2025-12', 99999, 0, 0);"
            // One room: water 2.5/t, electricity 0.6/kWh, 3 a day. May: 10 t and 150 kWh.
            "INSERT INTO dorm_buildings(Dob_Id, Dob_Name) VALUES(1, '一号宿舍楼');"
            "INSERT INTO dorm_floors(Dof_Id, Dob_Id, Dof_No) VALUES(101, 1, 1);"
            "INSERT INTO dorm_rooms(Roo_Id, Dob_Id, Roo_Floor, Roo_No, Roo_Capacity, Roo_WaterPrice, Roo_ElecPrice, "
            "Roo_HotPrice, Roo_Fee) VALUES(101001, 1, 1, '101', 4, 2.5, 0.6, 0, 3);"
            "INSERT INTO dorm_meters(Roo_Id, Wem_Month, Wem_WaterPrev, Wem_Water, Wem_ElecPrev, Wem_Elec, Wem_HotPrev, "
            "Wem_Hot) VALUES(101001, '2026-05', 20, 30, 1000, 1150, 0, 0);"
            "INSERT INTO dorm_putin(EmpId, Roo_Id, Dpi_Date) VALUES(2, 101001, '2026-05-18'), (3, 101001, '2026-05-11');");
        auto formula = [&](int order, const char* desc, const char* text) {
            db->run("INSERT INTO calc_formulas(ViewType, Fm_Order, Fm_Desc, Fm_Text, Fm_State) VALUES(72, ?, ?, ?, 1)",
                    order, desc, text);
        };
        formula(5, "按出勤折算", "Sam_Base = case when Sam_DaysDue > 0 then round(Sam_Base * Sam_DaysWorked / Sam_DaysDue, 2) "
                               "else Sam_Base end");
        formula(10, "加班费", "Sam_Overtime = round(Sam_Base / 21.75 / 8 * 1.5 * Sam_OvertimeHours, 2)");
        formula(20, "个税", "Sam_R10 = iit(Sam_Base + Sam_Allowance + Sam_Overtime + Sam_Piece + Sam_Welfare + Sam_R1, Sam_R9)");
    }
    void TearDown() override { db.reset(); }
};

TEST_F(SixPeople, EveryFigureOfTheMonthAsWorkedByHand) {
    engine::computeDormFees(*db, 2026, 5);
    // Room 101 in May: water 10 t * 2.5 = 25.00, electricity 150 * 0.6 = 90.00, 115.00 shared by
    // days, 吴二 14 (18th-31st) and 郑三 21 (11th-31st) of 35: 46.00 and 69.00; room fee 14 * 3 =
    // 42.00 and 21 * 3 = 63.00. Dormitory: 吴二 88.00, 郑三 132.00.
    const auto ids = engine::payrollEmployees(*db, "2026-05");
    ASSERT_EQ(ids, (std::vector<int64_t>{1, 2, 3, 4, 5, 6})); // 褚七 left in April, 卫八 starts in June
    const auto run = engine::computeSalaries(*db, "2026-05", ids);
    ASSERT_TRUE(run.failure.empty()) << run.failure;
    ASSERT_TRUE(run.errors.empty()) << run.errors[0];
    EXPECT_EQ(run.computed, 6);

    const char* const columns[] = {"Sam_Base", "Sam_Allowance", "Sam_Overtime", "Sam_Piece", "Sam_Welfare", "Sam_Dorm",
                                   "Sam_Deduct", "Sam_R1", "Sam_R4", "Sam_R9", "Sam_R10", "Sam_Gross", "Sam_Total"};
    struct Row {
        int64_t emp;
        const char* figures[13];
    };
    const Row expect[] = {
        // 周一: base 8000 * 21 / 21; meal 300; overtime 8000 / 21.75 = 367.816092, / 8 = 45.977012,
        // * 1.5 = 68.965518, * 10 h = 689.65518 -> 689.66. Tax on 8000 + 300 + 689.66 + 200 + 500
        // = 9689.66 less 5000 less 800 = 3889.66, at 3% = 116.6898 -> 116.69.
        // Gross 8000 + 300 + 689.66 + 200 + 500 = 9689.66; net 9689.66 - 800 - 116.69 = 8772.97.
        {1, {"8000.00", "300.00", "689.66", "0.00", "200.00", "0.00", "0.00", "500.00", "0.00", "800.00", "116.69",
             "9689.66", "8772.97"}},
        // 吴二 (joined the 18th): base 6000 * 10 / 10; piece 100 * 0.35 = 35.00; dormitory 88.00.
        // Tax on 6035 - 5000 - 600 = 435 at 3% = 13.05. Gross 6000 + 35 = 6035.00;
        // net 6035 - 600 - 13.05 - 88 = 5333.95.
        {2, {"6000.00", "0.00", "0.00", "35.00", "0.00", "88.00", "88.00", "0.00", "0.00", "600.00", "13.05", "6035.00",
             "5333.95"}},
        // 郑三 (joined the 11th): base 4350 * 14 / 15 = 4060.00; meal 200; piece 40 * 1.25 + 12 * 2.5
        // = 80.00 (June's not); dormitory 132.00. Taxable 4340 - 5000 < 0: no tax.
        // Gross 4060 + 200 + 80 = 4340.00; net 4340 - 132 = 4208.00.
        {3, {"4060.00", "200.00", "0.00", "80.00", "0.00", "132.00", "132.00", "0.00", "0.00", "0.00", "0.00", "4340.00",
             "4208.00"}},
        // 王四 (left the 20th): base 5000 * 14 / 14; fine 100 (a deduction, so not in gross 5000.00).
        // Net 5000 - 100 = 4900.00.
        {4, {"5000.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "100.00", "0.00", "0.00", "5000.00",
             "4900.00"}},
        // 冯五: income 12000 + 1000 + 2000 = 15000. Five months: 75000 - 5 * 5000 - 5 * 1500 = 42500,
        // at 10% less 2520 = 1730, less 4 * 255 = 1020 withheld: 710.00 (December does not count).
        // Gross 12000 + 1000 + 2000 = 15000.00; net 15000 - 1500 - 710 = 12790.00.
        {5, {"12000.00", "1000.00", "0.00", "0.00", "0.00", "0.00", "0.00", "2000.00", "0.00", "1500.00", "710.00",
             "15000.00", "12790.00"}},
        // 陈六: no attendance, base record 3000 kept; welfare 100 (April's not). Gross and net 3100.00.
        {6, {"3000.00", "0.00", "0.00", "0.00", "100.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "3100.00",
             "3100.00"}},
    };
    for (const auto& r : expect)
        for (size_t c = 0; c < std::size(columns); ++c) {
            auto st = db->prepare(std::string("SELECT ") + columns[c] + " FROM salary_month WHERE EmpId=? AND Sam_Month='2026-05'");
            st->args(r.emp);
            ASSERT_TRUE(st->step()) << r.emp;
            EXPECT_EQ(formula::Decimal::fromDouble(st->f64(0))->text(2), r.figures[c]) << "employee " << r.emp << " "
                                                                                          << columns[c];
        }
    // The month's total is the sum of the shown net pay:
    // 8772.97 + 5333.95 + 4208 + 4900 + 12790 + 3100 = 39104.92.
    auto sum = db->prepare("SELECT SUM(Sam_Total) FROM salary_month WHERE Sam_Month='2026-05'");
    ASSERT_TRUE(sum->step());
    EXPECT_EQ(formula::Decimal::fromDouble(sum->f64(0))->text(2), "39104.92");
}

} // namespace
