// The monthly salary of ten thousand employees with twenty formulas, through the engine on a real
// SQLite file: pay items, welfare, piece-rate, attendance and dormitory rows read, the formulas
// run in order in exact decimals, the month written in one transaction. The baseline is what a
// person would write by hand: one INSERT ... SELECT of the inputs and one UPDATE per formula,
// in binary floating point, in one transaction. The last line is the headline figure.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "server/engine/salary.h"
#include "server/store/migrate.h"
#include "server/store/seed.h"

namespace {

// The number of employees seeded by build, and the count the engine must compute for the run to
// exit 0.
constexpr int kEmployees = 10000;
// Sizes the formula array. Both the stored formulas and the set-based UPDATEs walk all kFormulas
// entries, so it must equal the number of texts.
constexpr int kFormulas = 20;

// Twenty formulas of the kinds payroll officers write, over twenty different columns.
const char* const kFormulaTexts[kFormulas] = {
    "Sam_Overtime = round(Sam_Base / 21.75 / 8 * (1.5 * Sam_OvertimeHours + 2 * Sam_RestOvertime), 2)",
    "Sam_Base = case when Sam_DaysDue > 0 then round(Sam_Base * min(Sam_DaysWorked, Sam_DaysDue) / Sam_DaysDue, 2) else Sam_Base end",
    "Sam_R1 = case when Sam_AbsentDays = 0 and Sam_Late = 0 then 200 else 0 end",
    "Sam_R2 = round(Sam_Piece * 0.05, 2)",
    "Sam_R3 = case when Sam_Late > 30 then round((Sam_Late - 30) * 0.5, 2) else 0 end",
    "Sam_R4 = round(Sam_AbsentDays * Sam_Base / 21.75, 2)",
    "Sam_R5 = Sam_Meal + Sam_Phone",
    "Sam_R6 = case when Sam_House > 0 then Sam_House else 100 end",
    "Sam_R7 = round((Sam_Base + Sam_Overtime) * 0.08, 2)",
    "Sam_R8 = round((Sam_Base + Sam_Overtime) * 0.02, 2)",
    "Sam_R9 = round((Sam_Base + Sam_Overtime) * 0.005, 2)",
    "Sam_R10 = round((Sam_Base + Sam_Overtime) * 0.07, 2)",
    "Sam_Allowance = Sam_Meal + Sam_Fuel + Sam_Phone + Sam_House + Sam_Travel + Sam_R1",
    "Sam_Deduct = Sam_Dorm + Sam_R3 + Sam_R4 + Sam_R7 + Sam_R8 + Sam_R9 + Sam_R10",
    "Sam_Piece = Sam_Piece + Sam_R2",
    "Sam_Welfare = isnull(Sam_Welfare, 0)",
    "Sam_Travel = case when Sam_DaysWorked >= 20 then 50 else 0 end",
    "Sam_Fuel = 0",
    "Sam_WorkHours = Sam_DaysWorked * 8",
    "Sam_Total = max(0, Sam_Base + Sam_Allowance + Sam_Overtime + Sam_Piece + Sam_Welfare - Sam_Deduct)",
};

// Writes every input row in a single transaction, drawing the random figures from a fixed seed of
// 11.
void build(store::Database& db) {
    store::DemoRandom rnd(11);
    store::Transaction tx(db);
    db.run("INSERT INTO departments(Dep_Id, Dep_Name) VALUES(1, '生产部')");
    auto emp = db.prepare("INSERT INTO employees(EmpId, Jobnum, EmpName, Dep_Id, EntryDate) VALUES(?,?,?,1,'2020-01-01')");
    auto base = db.prepare("INSERT INTO salary_base(EmpId, Sab_Base, Sab_Meal, Sab_Phone) VALUES(?,?,300,100)");
    // The month digit comes from range(1, 9), so the date runs from "2025-01-01" to "2025-09-01".
    // Every such date lies before 2026-04-01, so the set-based query always finds an adjustment,
    // and it overrides the base figures.
    auto adj = db.prepare("INSERT INTO salary_adjust(EmpId, Sba_Date, Sba_Base, Sba_Meal, Sba_House) VALUES(?,?,?,300,?)");
    auto wel = db.prepare("INSERT INTO welfare(EmpId, Wel_Amount, Wel_Month, Wel_Type) VALUES(?,?,'2026-03','节日福利')");
    auto piece = db.prepare("INSERT INTO salary_piece(EmpId, Sap_Quantity, Sap_Price, Sap_Date) VALUES(?,?,?,?)");
    // Days worked step down from the 22 due in halves. Overtime is in half hours, and absent days
    // are 0 or 1.
    auto att = db.prepare("INSERT INTO attendance_month(EmpId, Atm_Month, Atm_DaysDue, Atm_DaysWorked, Atm_Late, "
                          "Atm_Overtime, Atm_RestOvertime, Atm_AbsentDays) VALUES(?,'2026-03',22,?,?,?,?,?)");
    db.run("INSERT INTO dorm_buildings(Dob_Id, Dob_Name) VALUES(1, '一号楼')");
    db.run("INSERT INTO dorm_rooms(Roo_Id, Dob_Id, Roo_Floor, Roo_No) VALUES(1, 1, 1, '101')");
    auto dorm = db.prepare("INSERT INTO dorm_costs(EmpId, Roo_Id, Wec_Month, Wec_Total) VALUES(?,1,'2026-03',?)");
    // Resets before binding so that one prepared statement can be reused for each row.
    auto run = [](auto& st, auto... a) {
        st->reset();
        st->args(a...);
        st->step();
    };
    for (int e = 1; e <= kEmployees; ++e) {
        run(emp, e, "P" + std::to_string(e), "员工" + std::to_string(e));
        run(base, e, 3000.0 + rnd.range(0, 50) * 100);
        run(adj, e, "2025-0" + std::to_string(rnd.range(1, 9)) + "-01", 4000.0 + rnd.range(0, 50) * 100,
            rnd.range(0, 1) * 500.0);
        // Only every third employee gets welfare, and only every fourth a dormitory cost. The rest
        // have no such rows, which the set-based query turns into 0 through COALESCE.
        if (e % 3 == 0) run(wel, e, rnd.range(1, 5) * 100);
        // Four piece-rate rows, dated the 10th, 15th, 20th and 25th, all inside the March range
        // summed by setBased.
        for (int k = 0; k < 4; ++k)
            run(piece, e, static_cast<double>(rnd.range(10, 200)), rnd.range(10, 300) / 100.0,
                "2026-03-" + std::to_string(10 + k * 5));
        run(att, e, 22 - rnd.range(0, 4) * 0.5, rnd.range(0, 90), rnd.range(0, 40) * 0.5, rnd.range(0, 8) * 1.0,
            rnd.range(0, 1) * 1.0);
        if (e % 4 == 0) run(dorm, e, rnd.range(50, 250) * 1.0);
    }
    // Formulas are stored with Fm_Order 1 to 20 in array order and Fm_State 1.
    auto f = db.prepare("INSERT INTO calc_formulas(ViewType, Fm_Order, Fm_Desc, Fm_Text, Fm_State) VALUES(72,?,?,?,1)");
    for (int i = 0; i < kFormulas; ++i) run(f, i + 1, "公式" + std::to_string(i + 1), kFormulaTexts[i]);
    tx.commit();
}

// The same month as set-based SQL: the inputs in one statement, each formula an UPDATE.
double setBased(store::Database& db) {
    // The timer covers the delete, the insert, every UPDATE and the commit.
    auto t0 = std::chrono::steady_clock::now();
    store::Transaction tx(db);
    db.exec("DELETE FROM salary_month");
    // Builds one row per employee. The base is COALESCE(adjustment, base, 0). The adjustment used
    // is the latest one before April, taking the highest Sba_Id if two share a date. Welfare,
    // piece pay (quantity × price) and dormitory cost are summed for the month. Allowance and
    // deduction start at 0.
    db.exec(R"(INSERT INTO salary_month(EmpId, Sam_Month, Sam_Base, Sam_Meal, Sam_Fuel, Sam_Phone, Sam_House, Sam_Travel,
  Sam_DaysDue, Sam_DaysWorked, Sam_Late, Sam_AbsentDays, Sam_OvertimeHours, Sam_RestOvertime, Sam_Welfare, Sam_Piece,
  Sam_Dorm, Sam_Allowance, Sam_Deduct)
SELECT e.EmpId, '2026-03', COALESCE(a.Sba_Base, b.Sab_Base, 0), COALESCE(a.Sba_Meal, b.Sab_Meal, 0),
  COALESCE(a.Sba_Fuel, b.Sab_Fuel, 0), COALESCE(a.Sba_Phone, b.Sab_Phone, 0), COALESCE(a.Sba_House, b.Sab_House, 0),
  COALESCE(a.Sba_Travel, b.Sab_Travel, 0), COALESCE(m.Atm_DaysDue, 0), COALESCE(m.Atm_DaysWorked, 0),
  COALESCE(m.Atm_Late, 0), COALESCE(m.Atm_AbsentDays, 0), COALESCE(m.Atm_Overtime, 0), COALESCE(m.Atm_RestOvertime, 0),
  COALESCE((SELECT SUM(Wel_Amount) FROM welfare w WHERE w.EmpId=e.EmpId AND w.Wel_Month='2026-03'), 0),
  COALESCE((SELECT SUM(Sap_Quantity * Sap_Price) FROM salary_piece p WHERE p.EmpId=e.EmpId
            AND p.Sap_Date >= '2026-03-01' AND p.Sap_Date < '2026-04-01'), 0),
  COALESCE((SELECT SUM(Wec_Total) FROM dorm_costs d WHERE d.EmpId=e.EmpId AND d.Wec_Month='2026-03'), 0), 0, 0
FROM employees e
LEFT JOIN salary_base b ON b.EmpId=e.EmpId
LEFT JOIN salary_adjust a ON a.Sba_Id=(SELECT x.Sba_Id FROM salary_adjust x WHERE x.EmpId=e.EmpId
  AND x.Sba_Date < '2026-04-01' ORDER BY x.Sba_Date DESC, x.Sba_Id DESC LIMIT 1)
LEFT JOIN attendance_month m ON m.EmpId=e.EmpId AND m.Atm_Month='2026-03')");
    // Formulas 13 and 14 assign these two columns again later.
    db.exec("UPDATE salary_month SET Sam_Allowance = Sam_Meal + Sam_Fuel + Sam_Phone + Sam_House + Sam_Travel, "
            "Sam_Deduct = Sam_Dorm");
    // Each formula is one UPDATE over all rows, run in array order, so later formulas read what
    // earlier ones wrote. For example, formula 7 uses the Sam_Overtime from formula 1 and the
    // Sam_Base already prorated by formula 2.
    for (const char* text : kFormulaTexts) {
        std::string t = text;
        // Replaces the six letters "isnull" with SQLite's "ifnull" and keeps the "(". The result
        // no longer matches the search, so the loop ends once no "isnull(" remains.
        for (size_t at; (at = t.find("isnull(")) != std::string::npos;) t.replace(at, 6, "ifnull");
        db.exec("UPDATE salary_month SET " + t);
    }
    tx.commit();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}


} // namespace

int main(int argc, char** argv) {
    std::string path = argc > 1 ? argv[1] : (std::filesystem::temp_directory_path() / "bench_payroll.db").string();
    // Removes the database file and its WAL and shared-memory files, so migrate starts on an empty
    // file.
    for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(path + s);
    auto db = store::openSqlite(path);
    store::migrate(*db);
    build(*db);
    // The hand-written SQL first, then the engine over the same inputs (it replaces the rows).
    const double sql = setBased(*db);
    // SQLite's printf gives the total as text with two decimals, so it can be compared digit for
    // digit with the engine's total. It falls back to "0" when no value comes back.
    auto sqlTotal = db->scalarText("SELECT printf('%.2f', SUM(Sam_Total)) FROM salary_month").value_or("0");
    // Empties the table so the engine's total counts only the rows it writes.
    db->exec("DELETE FROM salary_month");
    // The employee list is fetched before the clock starts, so it is not part of the timed figure.
    auto ids = engine::payrollEmployees(*db, "2026-03");
    auto t0 = std::chrono::steady_clock::now();
    auto run = engine::computeSalaries(*db, "2026-03", ids);
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // A failure is only printed; the exit code still depends on the computed count alone.
    if (!run.failure.empty()) std::printf("failed: %s\n", run.failure.c_str());
    auto total = db->scalarText("SELECT printf('%.2f', SUM(Sam_Total)) FROM salary_month").value_or("0");
    std::printf("%d salaries written, %zu refused, payroll total %s (set-based SQL in binary floating point: %s)\n",
                run.computed, run.errors.size(), total.c_str(), sqlTotal.c_str());
    // A ratio above 1 means the engine took longer than the set-based SQL.
    std::printf("%.2fx set-based SQL (%.2f s vs %.2f s, %d salaries, %d formulas)\n", secs / sql, secs, sql, kEmployees,
                kFormulas);
    // Exits 0 only when every seeded employee got a salary.
    return run.computed == kEmployees ? 0 : 1;
}
