// Demo payroll set-up: adjustments that give plausible pay, named reserved items, computed
// columns on the salary views and the formulas a payroll officer would start with.
#include "server/store/seed.h"

#include "server/engine/salary.h"

namespace store {
namespace {

void addComputed(Database& db, int type, const char* name, const char* caption, const char* formula, int order) {
    db.run("INSERT INTO calc_fields(ViewType, Cf_Name, Cf_Caption, Cf_Formula) VALUES(?,?,?,?)", type, name, caption, formula);
    const int64_t id = db.lastInsertId();
    db.run("INSERT INTO view_fields(ViewType, Field, Alias, Caption, Expr, DataType, Show, Align, Ord, Width, Decimals, "
           "Rounding, CalcId) VALUES(?, ?, '', ?, 'NULL', 'real', 1, 2, ?, 80, 2, 0, ?)",
           type, name, caption, order, id);
}

void seedPayroll(Database& db, const SeedOptions&) {
    // The demo adjustments hold raises; an adjustment states the pay in force from its date on.
    db.exec("UPDATE salary_adjust SET Sba_Base = Sba_Base + COALESCE((SELECT b.Sab_Base FROM salary_base b "
            "WHERE b.EmpId=salary_adjust.EmpId), 3000), Sba_Meal = COALESCE((SELECT b.Sab_Meal FROM salary_base b "
            "WHERE b.EmpId=salary_adjust.EmpId), 300)");

    // Bonuses and seniority pay on the adjustments, so the reserved items carry money.
    db.exec("UPDATE salary_adjust SET Sba_R1 = 100 * (Sba_Id % 6), Sba_R3 = 50 * (EmpId % 5)");

    // Items 1-3 are paid; the income tax withheld is item 10, a deduction.
    const struct {
        int item;
        const char* name;
        int kind;
    } reserved[] = {{1, "绩效奖金", 0}, {2, "全勤奖", 0}, {3, "工龄工资", 0}, {10, "个人所得税", 1}};
    for (const auto& r : reserved) {
        db.run("UPDATE salary_reserved SET Descr=?, Kind=? WHERE ViewType=73 AND Item=?", r.name, r.kind, r.item);
        for (const char* f : {"Sba_R", "Sab_R", "Sam_R"})
            // Wide enough for the name in the header: "个人所得税" does not fit the 60 pixels of an unnamed item.
            db.run("UPDATE view_fields SET Caption=?, Width=CASE WHEN Width < 80 THEN 80 ELSE Width END WHERE Field=?",
                   r.name, std::string(f) + std::to_string(r.item));
    }
    // The monthly salary shows what net pay is made of, the tax included.
    db.exec("UPDATE view_fields SET Show=1 WHERE ViewType=72 AND Field IN ('Sam_R1', 'Sam_R2', 'Sam_R3', 'Sam_R10')");

    addComputed(db, 73, "Ex_Fixed", "固定月薪", "Sba_Base + Sba_Meal + Sba_Fuel + Sba_Phone + Sba_House", 115);

    struct Formula {
        int order;
        const char* desc;
        const char* text;
        int state;
    };
    const Formula formulas[] = {
        {10, "加班费", "Sam_Overtime = round(Sam_Base / 21.75 / 8 * (1.5 * Sam_OvertimeHours + 2 * Sam_RestOvertime + "
                       "3 * Sam_HolidayOvertime), 2)", 1},
        {20, "按出勤折算底薪", "Sam_Base = case when Sam_DaysDue > 0 then round(Sam_Base * min(Sam_DaysWorked, Sam_DaysDue) "
                              "/ Sam_DaysDue, 2) else Sam_Base end", 1},
        {30, "迟到扣款", "Sam_Deduct = Sam_Deduct + case when Sam_Late > 30 then round((Sam_Late - 30) * 0.5, 2) else 0 end", 1},
        {40, "全勤奖", "Sam_R2 = case when Sam_DaysDue > 0 and Sam_AbsentDays = 0 and Sam_Late = 0 then 200 else 0 end", 1},
        {50, "个人所得税", "Sam_R10 = iit(Sam_Base + Sam_Allowance + Sam_Overtime + Sam_Piece + Sam_Welfare + Sam_R1 + Sam_R2 + "
                          "Sam_R3)", 1},
    };
    for (const auto& f : formulas)
        db.run("INSERT INTO calc_formulas(ViewType, Fm_Order, Fm_Mode, Fm_Desc, Fm_Text, Fm_State) VALUES(72, ?, 0, ?, ?, ?)",
               f.order, f.desc, f.text, f.state);
}

// The demo's salary months are computed by the rules, once everything they read is in place.
void seedSalaries(Database& db, const SeedOptions& opt) {
    if (opt.large) return; // the benchmarks compute their own
    std::vector<std::string> months;
    {
        auto st = db.prepare("SELECT DISTINCT Sam_Month FROM salary_month ORDER BY Sam_Month");
        while (st->step()) months.push_back(st->text(0));
    }
    for (const auto& m : months) engine::computeSalaries(db, m, engine::payrollEmployees(db, m), false);
}

SeedRegistrar reg(35, "payroll", seedPayroll);
SeedRegistrar regSalaries(95, "salaries", seedSalaries);

} // namespace
} // namespace store
