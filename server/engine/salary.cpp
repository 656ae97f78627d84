/*
 * Builds each requested employee's salary_month row for one month. It loads the row's fields and
 * slots from the view definitions and parses the enabled formulas, stopping before any write if
 * one fails. It then reads every input of the month into in-memory maps once: pay items, welfare,
 * piece pay, dormitory totals, attendance and earlier tax figures. For each employee a
 * slot-indexed value vector is filled from those maps, the formulas run over it, and gross and net
 * are derived unless a formula assigns them. The row is then upserted or, on error, deleted. A
 * single TaxContext feeds the year-so-far figures to the formulas' income tax and records what it
 * was asked, so those figures are stored for later months.
 */
#include "server/engine/salary.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "server/handlers/views/computedfields.h"
#include "server/store/clock.h"
#include "server/handlers/views/viewdefs.h"

namespace engine {
namespace {

// A missing view gives no fields, and hence an empty schema.
std::vector<virud::BaseField> salaryFields(store::Database& db) {
    auto v = virud::loadView(db, kSalaryType);
    if (!v) return {};
    return virud::baseFields(*v, virud::loadFields(db, kSalaryType));
}

// Expects "YYYY-MM" at fixed offsets, as normaliseMonth produces. For example, "2024-12" becomes
// "2025-01".
std::string nextMonth(const std::string& month) {
    int y = std::stoi(month.substr(0, 4)), m = std::stoi(month.substr(5, 2));
    if (++m > 12) m = 1, ++y;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d", y, m);
    return buf;
}

// Pay items of an adjustment or a base salary record, in the salary row's names.
const char* const kItems[] = {"Base", "Meal", "Fuel", "Phone", "House", "Travel", "R1", "R2", "R3",
                              "R4", "R5", "R6", "R7", "R8", "R9", "R10"};
// Must equal the length of kItems. Index 0 is Base, 1 to 5 are the fixed allowances Meal to
// Travel, and 6 to 15 are R1 to R10, so reserved item r sits at index 5 + r.
constexpr int kItemCount = 16;

// With prefix "Sab_" this gives "COALESCE(Sab_Base,0), COALESCE(Sab_Meal,0), …" in kItems order.
// Result column i + 1 is therefore item i, and a NULL item reads as 0.
std::string itemColumns(const char* prefix) {
    std::string s;
    for (const char* item : kItems) s += std::string(s.empty() ? "" : ", ") + "COALESCE(" + prefix + item + ",0)";
    return s;
}

} // namespace

formula::Schema salarySchema(store::Database& db) { return virud::schemaOf(salaryFields(db)); }

formula::Result<std::vector<formula::Assignment>> checkSalaryFormula(store::Database& db, const std::string& text) {
    return formula::parseAssignments(text, salarySchema(db));
}

// The sscanf count is 2 only when nothing follows the month. "2026-3" becomes "2026-03".
// "2026-03-01" reads a trailing '-' into tail, gives a count of 3, and is rejected.
bool normaliseMonth(const std::string& text, std::string& month) {
    int y = 0, m = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d-%d%c", &y, &m, &tail) != 2 || y < 1900 || y > 9999 || m < 1 || m > 12) return false;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d", y, m);
    month = buf;
    return true;
}

// The dates are ISO text, so string comparison orders them. For "2024-02" this means entered
// before "2024-03-01" and left on or after "2024-02-01". A NULL or empty date is treated as open.
std::vector<int64_t> payrollEmployees(store::Database& db, const std::string& month) {
    auto st = db.prepare("SELECT EmpId FROM employees WHERE (EntryDate IS NULL OR EntryDate='' OR EntryDate<?) "
                         "AND (LeaveDate IS NULL OR LeaveDate='' OR LeaveDate>=?) ORDER BY EmpId");
    st->args(nextMonth(month) + "-01", month + "-01");
    std::vector<int64_t> out;
    while (st->step()) out.push_back(st->i64(0));
    return out;
}

namespace {

using formula::Decimal;

// Arithmetic that carries "out of range" along a chain of steps.
std::optional<Decimal> plus(std::optional<Decimal> a, Decimal b) { return a ? Decimal::add(*a, b) : std::nullopt; }
// Once a step is out of range the chain stays empty, and the first failure decides the outcome.
std::optional<Decimal> minus(std::optional<Decimal> a, Decimal b) { return a ? Decimal::sub(*a, b) : std::nullopt; }

// Both a NULL column and a double that Decimal cannot hold read as zero.
Decimal dec(const store::Statement& st, int col) {
    if (st.isNull(col)) return {};
    return Decimal::fromDouble(st.f64(col)).value_or(Decimal());
}

// The tax threshold a month is withheld against: the extended parameter when it is switched on
// and holds an amount, else the statutory 5000 a month.
Decimal taxThreshold(store::Database& db) {
    // The parameter counts only when its row exists, Par_Enabled is nonzero and the value parses
    // as a non-negative decimal.
    auto st = db.prepare("SELECT Par_Value, Par_Enabled FROM ext_parameters WHERE Par_Key='payroll.tax_threshold'");
    if (st->step() && st->i64(1) != 0)
        if (auto d = Decimal::parse(st->text(0)); d && !d->negative()) return *d;
    return Decimal::whole(5000);
}

// iit() inside one employee's row: knows the year so far and remembers what it was asked, so
// the row keeps what later months add up.
class TaxContext : public formula::Environment {
public:
    // One instance serves the whole run. start() must be called before each employee's formulas,
    // because it replaces the year-so-far figures and clears what was recorded.
    TaxContext(Decimal threshold) : m_threshold(threshold) {}
    void start(const TaxYearSoFar* before) {
        m_before = before ? *before : TaxYearSoFar{};
        m_used = false;
        m_income = m_special = m_tax = Decimal();
    }
    // If a row's formulas call the tax function more than once, the last call's income, special
    // deductions and tax are the ones stored.
    bool incomeTax(Decimal income, Decimal special, Decimal& out, std::string&) override {
        out = monthlyWithholding(m_before, income, special, m_threshold);
        m_used = true;
        m_income = income.rounded(2), m_special = special.rounded(2), m_tax = out;
        return true;
    }
    bool used() const { return m_used; }
    Decimal income() const { return m_income; }
    Decimal special() const { return m_special; }
    Decimal tax() const { return m_tax; }

private:
    Decimal m_threshold;
    TaxYearSoFar m_before;
    bool m_used = false;
    Decimal m_income, m_special, m_tax;
};

} // namespace

// The brackets are scanned in order, and the first one whose bound is not below the taxable amount
// applies. A bound of -1 marks the open top bracket, and the bounds are inclusive. For 50000 the
// 10% bracket gives 5000 − 2520 = 2480.00. Exactly 36000 gives 1080.00.
Decimal cumulativeIncomeTax(Decimal taxable) {
    if (taxable <= Decimal()) return {};
    // Annual brackets of the cumulative withholding table: upper bound, rate in percent, quick deduction.
    static const struct {
        int64_t upTo, percent, quick;
    } brackets[] = {{36000, 3, 0},          {144000, 10, 2520},   {300000, 20, 16920}, {420000, 25, 31920},
                    {660000, 30, 52920},    {960000, 35, 85920},  {-1, 45, 181920}};
    for (const auto& b : brackets) {
        if (b.upTo >= 0 && taxable > Decimal::whole(b.upTo)) continue;
        auto rate = Decimal::div(Decimal::whole(b.percent), Decimal::whole(100));
        auto t = Decimal::mul(taxable, *rate);
        auto tax = t ? Decimal::sub(*t, Decimal::whole(b.quick)) : std::nullopt;
        return tax ? tax->rounded(2) : Decimal();
    }
    return {};
}

// Example with a 5000 threshold. Before: income 20000, special 2000, withheld 240, two months.
// This month: income 10000, special 1000. The allowance is 15000, taxable is 30000 − 15000 − 2000
// − 1000 = 12000, and tax at 3% is 360, so 120 is withheld. Any out-of-range step makes taxable 0.
Decimal monthlyWithholding(const TaxYearSoFar& before, Decimal income, Decimal special, Decimal threshold) {
    auto months = Decimal::whole(before.months + 1);
    auto allowance = Decimal::mul(threshold, months).value_or(Decimal());
    auto taxable = minus(minus(minus(Decimal::add(before.income, income), allowance), before.special), special)
                       .value_or(Decimal());
    auto due = Decimal::sub(cumulativeIncomeTax(taxable), before.withheld).value_or(Decimal());
    // Withholding never turns into a refund. A month that lowers the cumulative tax below what was
    // already withheld stores 0.
    return due.negative() ? Decimal() : due;
}

// Only checks that the month has any fee row at all, not one for each resident. The two messages
// are shown to the user as they stand.
std::vector<std::string> missingSalaryInputs(store::Database& db, const std::string& month) {
    std::vector<std::string> out;
    const std::string first = month + "-01", next = nextMonth(month) + "-01";
    // A stay counts when it began before the next month and has no move-out before this month's
    // first day.
    const bool lived = db.scalarInt("SELECT 1 FROM dorm_putin p WHERE p.Dpi_Date<? AND NOT EXISTS (SELECT 1 FROM "
                                    "dorm_putout x WHERE x.Dpt_DpiId=p.Dpi_Id AND x.Dpt_Date<?)",
                                    next, first)
                           .has_value();
    if (lived && !db.scalarInt("SELECT 1 FROM dorm_costs WHERE Wec_Month=?", month))
        out.push_back(month + " 宿舍费用尚未计算");
    if (!db.scalarInt("SELECT 1 FROM attendance_month WHERE Atm_Month=?", month))
        out.push_back(month + " 尚无月考勤统计");
    return out;
}

SalaryRun computeSalaries(store::Database& db, const std::string& month, const std::vector<int64_t>& employees,
                          bool ownTransaction) {
    SalaryRun run;
    const auto fields = salaryFields(db);
    const auto schema = virud::schemaOf(fields);
    auto slotOf = [&](const std::string& name) {
        auto it = schema.find(name);
        return it == schema.end() ? -1 : it->second.slot;
    };
    // Each figure keeps the places its column shows: what is stored is what people see and add.
    std::vector<int> places(fields.size(), 2);
    for (const auto& f : virud::loadFields(db, kSalaryType))
        if (auto it = schema.find(f.field); it != schema.end() && f.decimals)
            places[it->second.slot] = std::clamp(*f.decimals, 0, Decimal::kPlaces);

    // The formulas first: one that no longer checks stops the run before any row changes.
    struct Formula {
        std::string desc;
        std::vector<formula::Assignment> items;
    };
    std::vector<Formula> formulas;
    {
        auto st = db.prepare("SELECT Fm_Desc, Fm_Text FROM calc_formulas WHERE ViewType=? AND Fm_State=1 "
                             "ORDER BY Fm_Order, Fm_Id");
        st->args(kSalaryType);
        while (st->step()) {
            // Parsed with the income tax function enabled. A parse error returns with failure set
            // before the transaction opens and before anything is written.
            auto r = formula::parseAssignments(st->text(1), schema, {.incomeTax = true});
            if (auto* e = std::get_if<formula::Error>(&r)) {
                run.failure = "公式\"" + st->text(0) + "\"有误, " + e->message;
                return run;
            }
            formulas.push_back({st->text(0), std::move(std::get<std::vector<formula::Assignment>>(r))});
        }
    }

    const std::string first = month + "-01", next = nextMonth(month) + "-01";
    using Items = std::array<Decimal, kItemCount>;

    // Everything the month needs, read once: per-employee lookups stay in memory.
    std::unordered_map<int64_t, Items> pay;
    {
        // Adjustments are read after the base records, ordered by date and id, so the last one
        // assigned per employee is the latest before the next month. It replaces all 16 items, and
        // an item it leaves NULL becomes 0.
        auto st = db.prepare("SELECT EmpId, " + itemColumns("Sab_") + " FROM salary_base");
        while (st->step()) {
            Items it{};
            for (int i = 0; i < kItemCount; ++i) it[i] = dec(*st, i + 1);
            pay[st->i64(0)] = it;
        }
        // The latest adjustment effective by the month's end replaces them.
        auto adj = db.prepare("SELECT EmpId, " + itemColumns("Sba_") +
                              " FROM salary_adjust WHERE Sba_Date<? ORDER BY EmpId, Sba_Date, Sba_Id");
        adj->args(next);
        while (adj->step()) {
            Items it{};
            for (int i = 0; i < kItemCount; ++i) it[i] = dec(*adj, i + 1);
            pay[adj->i64(0)] = it;
        }
    }
    // Reserved items 1..10 (R1..R10): pay unless marked as a deduction where they are named.
    std::array<bool, 11> deduction{};
    {
        // Index 0 is unused. Items outside 1..10 are ignored, and Kind 1 marks a deduction.
        auto st = db.prepare("SELECT Item, Kind FROM salary_reserved WHERE ViewType=73");
        while (st->step())
            if (st->i64(0) >= 1 && st->i64(0) <= 10) deduction[st->i64(0)] = st->i64(1) == 1;
    }
    // Sums of exact figures: a month's amounts are added before anything is rounded.
    auto sums = [&](const std::string& sql, const std::string& a, const std::string& b, bool product) {
        std::unordered_map<int64_t, Decimal> m;
        auto st = db.prepare(sql);
        if (b.empty()) st->args(a);
        else st->args(a, b);
        while (st->step()) {
            Decimal v = dec(*st, 1);
            if (product) v = Decimal::mul(v, dec(*st, 2)).value_or(Decimal());
            auto& sum = m[st->i64(0)];
            sum = Decimal::add(sum, v).value_or(sum);
        }
        return m;
    };
    const auto welfare = sums("SELECT EmpId, Wel_Amount FROM welfare WHERE Wel_Month=?", month, "", false);
    const auto piece = sums("SELECT EmpId, Sap_Quantity, Sap_Price FROM salary_piece WHERE Sap_Date>=? AND Sap_Date<?",
                            first, next, true);
    const auto dorm = sums("SELECT EmpId, Wec_Total FROM dorm_costs WHERE Wec_Month=?", month, "", false);

    // Each pair maps a source column of attendance_month to the field of the salary row it fills.
    // kAtt is 11.
    static const char* const kAttendance[][2] = {
        {"Atm_DaysDue", "Sam_DaysDue"},     {"Atm_DaysWorked", "Sam_DaysWorked"},   {"Atm_WorkHours", "Sam_WorkHours"},
        {"Atm_Late", "Sam_Late"},           {"Atm_Early", "Sam_Early"},             {"Atm_Absent", "Sam_Absent"},
        {"Atm_AbsentDays", "Sam_AbsentDays"}, {"Atm_Overtime", "Sam_OvertimeHours"}, {"Atm_RestOvertime", "Sam_RestOvertime"},
        {"Atm_HolidayOvertime", "Sam_HolidayOvertime"}, {"Atm_Leave", "Sam_LeaveHours"}};
    constexpr int kAtt = static_cast<int>(std::size(kAttendance));
    std::unordered_map<int64_t, std::array<Decimal, kAtt>> attendance;
    {
        std::string cols;
        for (const auto& a : kAttendance) cols += std::string(", COALESCE(") + a[0] + ",0)";
        auto st = db.prepare("SELECT EmpId" + cols + " FROM attendance_month WHERE Atm_Month=?");
        st->args(month);
        while (st->step()) {
            std::array<Decimal, kAtt> v{};
            for (int i = 0; i < kAtt; ++i) v[i] = dec(*st, i + 1);
            attendance[st->i64(0)] = v;
        }
    }
    // The year so far for the income tax: earlier months of the same year, row by row.
    std::unordered_map<int64_t, TaxYearSoFar> taxYear;
    {
        // For month "2024-05" this reads rows from "2024-01" up to but not including "2024-05".
        // Every row counts as a month, and its NULL tax columns add 0.
        auto st = db.prepare("SELECT EmpId, Sam_TaxIncome, Sam_TaxSpecial, Sam_TaxWithheld FROM salary_month "
                             "WHERE Sam_Month>=? AND Sam_Month<?");
        st->args(month.substr(0, 4) + "-01", month);
        while (st->step()) {
            auto& y = taxYear[st->i64(0)];
            y.income = Decimal::add(y.income, dec(*st, 1)).value_or(y.income);
            y.special = Decimal::add(y.special, dec(*st, 2)).value_or(y.special);
            y.withheld = Decimal::add(y.withheld, dec(*st, 3)).value_or(y.withheld);
            ++y.months;
        }
    }
    TaxContext tax(taxThreshold(db));

    std::unordered_set<int64_t> audited, known;
    {
        auto st = db.prepare("SELECT s.EmpId FROM salary_month s WHERE s.Sam_Month=? AND EXISTS (SELECT 1 FROM "
                             "record_audits a WHERE a.ViewType=? AND a.RecId=s.Sam_Id)");
        st->args(month, kSalaryType);
        while (st->step()) audited.insert(st->i64(0));
        auto emp = db.prepare("SELECT EmpId FROM employees");
        while (emp->step()) known.insert(emp->i64(0));
    }
    // Queried only for error messages. An employee without a row falls back to the id.
    auto nameOf = [&](int64_t id) {
        auto st = db.prepare("SELECT COALESCE(Jobnum,''), COALESCE(EmpName,'') FROM employees WHERE EmpId=?");
        st->args(id);
        return st->step() ? st->text(0) + " " + st->text(1) : std::to_string(id);
    };

    // Written columns: every number of the row but its key; the month, the time and the tax
    // bookkeeping as well.
    std::vector<const virud::BaseField*> written;
    std::vector<int> writtenSlot;
    std::vector<formula::Value> blank(fields.size());
    // The blank row has zero in every numeric slot. Assignable fields are the ones written back.
    for (const auto& f : fields) {
        const auto& info = schema.at(f.name);
        if (info.type == formula::Type::Number) blank[info.slot] = formula::Value::number(Decimal());
        if (info.assignable) written.push_back(&f), writtenSlot.push_back(info.slot);
    }
    // Six fixed columns come first, then one per written field. The bind order below must follow
    // this list. The ON CONFLICT target requires a unique key on (EmpId, Sam_Month).
    std::string cols = "EmpId, Sam_Month, Sam_ComputedAt, Sam_TaxIncome, Sam_TaxSpecial, Sam_TaxWithheld",
                marks = "?, ?, ?, ?, ?, ?",
                sets = "Sam_ComputedAt=excluded.Sam_ComputedAt, Sam_TaxIncome=excluded.Sam_TaxIncome, "
                       "Sam_TaxSpecial=excluded.Sam_TaxSpecial, Sam_TaxWithheld=excluded.Sam_TaxWithheld";
    for (const auto* f : written) {
        cols += ", " + f->name;
        marks += ", ?";
        sets += ", " + f->name + "=excluded." + f->name;
    }
    // One transaction for the month: readers see the previous run until this one is complete.
    std::optional<store::Transaction> t;
    // The transaction opens only after all reads and the formula check.
    if (ownTransaction) t.emplace(db);
    auto upsert = db.prepare("INSERT INTO salary_month(" + cols + ") VALUES(" + marks +
                             ") ON CONFLICT (EmpId, Sam_Month) DO UPDATE SET " + sets);
    auto drop = db.prepare("DELETE FROM salary_month WHERE EmpId=? AND Sam_Month=?");

    // slotOf returns -1 for a field the schema lacks. num() reads such a slot as zero, and set()
    // ignores it.
    const int sBase = slotOf("Sam_Base"), sAllow = slotOf("Sam_Allowance"), sOver = slotOf("Sam_Overtime"),
              sPiece = slotOf("Sam_Piece"), sWel = slotOf("Sam_Welfare"), sDed = slotOf("Sam_Deduct"),
              sTotal = slotOf("Sam_Total"), sGross = slotOf("Sam_Gross"), sDorm = slotOf("Sam_Dorm"),
              sMonth = slotOf("Sam_Month");
    int itemSlot[kItemCount];
    for (int i = 0; i < kItemCount; ++i) itemSlot[i] = slotOf(std::string("Sam_") + kItems[i]);
    int attSlot[kAtt];
    for (int i = 0; i < kAtt; ++i) attSlot[i] = slotOf(kAttendance[i][1]);
    bool formulasSetTotal = false, formulasSetGross = false;
    for (const auto& f : formulas)
        for (const auto& a : f.items) {
            formulasSetTotal = formulasSetTotal || a.slot == sTotal;
            formulasSetGross = formulasSetGross || (sGross >= 0 && a.slot == sGross);
        }

    // One timestamp is shared by every row of the run.
    const std::string stamp = store::localTimeText();
    std::vector<formula::Value> row(fields.size());
    auto num = [&](int slot) { return slot >= 0 && !row[slot].isNull() ? row[slot].num : Decimal(); };
    auto set = [&](int slot, Decimal v) {
        if (slot >= 0) row[slot] = formula::Value::number(v.rounded(places[slot]));
    };
    for (int64_t emp : employees) {
        // Unknown employees are reported and skipped, and no row is deleted for them.
        if (!known.count(emp)) {
            run.errors.push_back("员工 " + std::to_string(emp) + " 不存在");
            continue;
        }
        // An audited row is reported and left untouched.
        if (audited.count(emp)) {
            run.errors.push_back(nameOf(emp) + " 本月工资已审核, 未重算");
            continue;
        }
        // Resetting to the blank row keeps one employee's values from leaking into the next.
        row = blank;
        if (sMonth >= 0) row[sMonth] = formula::Value::text(month);
        if (auto it = pay.find(emp); it != pay.end())
            for (int i = 0; i < kItemCount; ++i) set(itemSlot[i], it->second[i]);
        if (auto it = attendance.find(emp); it != attendance.end())
            for (int i = 0; i < kAtt; ++i) set(attSlot[i], it->second[i]);
        if (auto it = welfare.find(emp); it != welfare.end()) set(sWel, it->second);
        if (auto it = piece.find(emp); it != piece.end()) set(sPiece, it->second);
        if (auto it = dorm.find(emp); it != dorm.end()) set(sDorm, it->second);
        std::string why;
        // Before the formulas: allowances are the fixed items, deductions the dormitory fees.
        std::optional<Decimal> allowance = num(itemSlot[1]);
        for (int i = 2; i <= 5 && allowance; ++i) allowance = Decimal::add(*allowance, num(itemSlot[i]));
        if (!allowance) why = "津贴合计超出范围";
        else set(sAllow, *allowance);
        set(sDed, num(sDorm));
        auto yit = taxYear.find(emp);
        tax.start(yit == taxYear.end() ? nullptr : &yit->second);

        for (const auto& f : formulas) {
            // Assignments run in order and write into the row, so later ones see earlier results.
            // Numbers are rounded to their column's places, a null result becomes 0, and other
            // values are stored as they are.
            for (size_t i = 0; i < f.items.size() && why.empty(); ++i) {
                formula::Value v;
                std::string err;
                if (!f.items[i].value.eval(row, v, err, &tax))
                    why = "公式\"" + f.desc + "\"第" + std::to_string(i + 1) + "项 " + f.items[i].field + ": " + err;
                else if (v.kind == formula::Value::Num)
                    set(f.items[i].slot, v.num);
                else
                    row[f.items[i].slot] = v.isNull() ? formula::Value::number(Decimal()) : v;
            }
            if (!why.empty()) break;
        }
        // Unless a formula says otherwise, gross pay is the pay items and the reserved items
        // marked as pay; net pay is gross less the reserved items marked as deductions and the
        // deductions.
        if (why.empty()) {
            // Without a formula for gross, it is base + allowance + overtime + piece + welfare +
            // the reserved items marked as pay. For example, 5000 + 600 + 300 + 0 + 100 + R1 200
            // gives 6200.
            std::optional<Decimal> gross = Decimal();
            if (formulasSetGross) {
                gross = num(sGross);
            } else {
                for (int s : {sBase, sAllow, sOver, sPiece, sWel}) gross = plus(gross, num(s));
                for (int r = 1; r <= 10; ++r)
                    if (!deduction[r]) gross = plus(gross, num(itemSlot[5 + r]));
                if (!gross) why = "应发工资超出范围";
                else set(sGross, *gross);
            }
            if (why.empty() && !formulasSetTotal) {
                // Net starts from gross rounded to the gross column's places, or 2 when there is
                // no such column. With an R2 deduction of 150 and Deduct of 180, 6200 becomes
                // 5870.
                std::optional<Decimal> total = gross->rounded(sGross >= 0 ? places[sGross] : 2);
                for (int r = 1; r <= 10; ++r)
                    if (deduction[r]) total = minus(total, num(itemSlot[5 + r]));
                total = minus(total, num(sDed));
                if (!total) why = "实发工资超出范围";
                else set(sTotal, *total);
            }
        }
        // On failure the employee's existing row for the month is deleted, so no stale row from an
        // earlier run survives.
        if (!why.empty()) {
            run.errors.push_back(nameOf(emp) + " " + why);
            drop->reset();
            drop->args(emp, month);
            drop->step();
            drop->reset();
            continue;
        }

        upsert->reset();
        int n = 0;
        upsert->bind(++n, emp);
        upsert->bind(++n, month);
        upsert->bind(++n, stamp);
        // Without an income tax call, the three tax columns are NULL. Later months read them as 0
        // through dec().
        if (tax.used()) {
            upsert->bind(++n, tax.income().toDouble());
            upsert->bind(++n, tax.special().toDouble());
            upsert->bind(++n, tax.tax().toDouble());
        } else {
            for (int k = 0; k < 3; ++k) upsert->bind(++n, nullptr);
        }
        // Written fields are stored as doubles through num(), so a null slot stores 0.
        for (int slot : writtenSlot) upsert->bind(++n, num(slot).toDouble());
        upsert->step();
        upsert->reset();
        ++run.computed;
    }
    // Both prepared statements are released before the commit.
    upsert.reset();
    drop.reset();
    if (t) t->commit();
    return run;
}

} // namespace engine
