#include "server/engine/salary.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "server/handlers/computedfields.h"
#include "server/handlers/viewdefs.h"

namespace engine {
namespace {

std::vector<virud::BaseField> salaryFields(store::Database& db) {
    auto v = virud::loadView(db, kSalaryType);
    if (!v) return {};
    return virud::baseFields(*v, virud::loadFields(db, kSalaryType));
}

std::string nextMonth(const std::string& month) {
    int y = std::stoi(month.substr(0, 4)), m = std::stoi(month.substr(5, 2));
    if (++m > 12) m = 1, ++y;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d", y, m);
    return buf;
}

std::string now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// Pay items of an adjustment or a base salary record, in the salary row's names.
const char* const kItems[] = {"Base", "Meal", "Fuel", "Phone", "House", "Travel", "R1", "R2", "R3",
                              "R4", "R5", "R6", "R7", "R8", "R9", "R10"};
constexpr int kItemCount = 16;
using Items = std::array<double, kItemCount>;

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

bool normaliseMonth(const std::string& text, std::string& month) {
    int y = 0, m = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d-%d%c", &y, &m, &tail) != 2 || y < 1900 || y > 9999 || m < 1 || m > 12) return false;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d", y, m);
    month = buf;
    return true;
}

std::vector<int64_t> payrollEmployees(store::Database& db, const std::string& month) {
    auto st = db.prepare("SELECT EmpId FROM employees WHERE (EntryDate IS NULL OR EntryDate='' OR EntryDate<?) "
                         "AND (LeaveDate IS NULL OR LeaveDate='' OR LeaveDate>=?) ORDER BY EmpId");
    st->args(nextMonth(month) + "-01", month + "-01");
    std::vector<int64_t> out;
    while (st->step()) out.push_back(st->i64(0));
    return out;
}

SalaryRun computeSalaries(store::Database& db, const std::string& month, const std::vector<int64_t>& employees) {
    SalaryRun run;
    const auto fields = salaryFields(db);
    const auto schema = virud::schemaOf(fields);
    auto slotOf = [&](const std::string& name) {
        auto it = schema.find(name);
        return it == schema.end() ? -1 : it->second.slot;
    };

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
            auto r = formula::parseAssignments(st->text(1), schema);
            if (auto* e = std::get_if<formula::Error>(&r)) {
                run.failure = "公式\"" + st->text(0) + "\"有误, " + e->message;
                return run;
            }
            formulas.push_back({st->text(0), std::move(std::get<std::vector<formula::Assignment>>(r))});
        }
    }

    const std::string first = month + "-01", next = nextMonth(month) + "-01";

    // Everything the month needs, read once: per-employee lookups stay in memory.
    std::unordered_map<int64_t, Items> pay;
    {
        auto st = db.prepare("SELECT EmpId, " + itemColumns("Sab_") + " FROM salary_base");
        while (st->step()) {
            Items it{};
            for (int i = 0; i < kItemCount; ++i) it[i] = st->f64(i + 1);
            pay[st->i64(0)] = it;
        }
        // The latest adjustment effective by the month's end replaces them.
        auto adj = db.prepare("SELECT EmpId, " + itemColumns("Sba_") +
                              " FROM salary_adjust WHERE Sba_Date<? ORDER BY EmpId, Sba_Date, Sba_Id");
        adj->args(next);
        while (adj->step()) {
            Items it{};
            for (int i = 0; i < kItemCount; ++i) it[i] = adj->f64(i + 1);
            pay[adj->i64(0)] = it;
        }
    }
    auto sums = [&](const std::string& sql, const std::string& a, const std::string& b) {
        std::unordered_map<int64_t, double> m;
        auto st = db.prepare(sql);
        if (b.empty()) st->args(a);
        else st->args(a, b);
        while (st->step()) m[st->i64(0)] = st->f64(1);
        return m;
    };
    const auto welfare = sums("SELECT EmpId, SUM(Wel_Amount) FROM welfare WHERE Wel_Month=? GROUP BY EmpId", month, "");
    const auto piece = sums("SELECT EmpId, SUM(Sap_Quantity*Sap_Price) FROM salary_piece WHERE Sap_Date>=? AND "
                            "Sap_Date<? GROUP BY EmpId",
                            first, next);
    const auto dorm = sums("SELECT EmpId, SUM(Wec_Total) FROM dorm_costs WHERE Wec_Month=? GROUP BY EmpId", month, "");

    static const char* const kAttendance[][2] = {
        {"Atm_DaysDue", "Sam_DaysDue"},     {"Atm_DaysWorked", "Sam_DaysWorked"},   {"Atm_WorkHours", "Sam_WorkHours"},
        {"Atm_Late", "Sam_Late"},           {"Atm_Early", "Sam_Early"},             {"Atm_Absent", "Sam_Absent"},
        {"Atm_AbsentDays", "Sam_AbsentDays"}, {"Atm_Overtime", "Sam_OvertimeHours"}, {"Atm_RestOvertime", "Sam_RestOvertime"},
        {"Atm_HolidayOvertime", "Sam_HolidayOvertime"}, {"Atm_Leave", "Sam_LeaveHours"}};
    constexpr int kAtt = static_cast<int>(std::size(kAttendance));
    std::unordered_map<int64_t, std::array<double, kAtt>> attendance;
    {
        std::string cols;
        for (const auto& a : kAttendance) cols += std::string(", COALESCE(") + a[0] + ",0)";
        auto st = db.prepare("SELECT EmpId" + cols + " FROM attendance_month WHERE Atm_Month=?");
        st->args(month);
        while (st->step()) {
            std::array<double, kAtt> v{};
            for (int i = 0; i < kAtt; ++i) v[i] = st->f64(i + 1);
            attendance[st->i64(0)] = v;
        }
    }
    std::unordered_set<int64_t> audited, known;
    {
        auto st = db.prepare("SELECT s.EmpId FROM salary_month s WHERE s.Sam_Month=? AND EXISTS (SELECT 1 FROM "
                             "record_audits a WHERE a.ViewType=? AND a.RecId=s.Sam_Id)");
        st->args(month, kSalaryType);
        while (st->step()) audited.insert(st->i64(0));
        auto emp = db.prepare("SELECT EmpId FROM employees");
        while (emp->step()) known.insert(emp->i64(0));
    }
    auto nameOf = [&](int64_t id) {
        auto st = db.prepare("SELECT COALESCE(Jobnum,''), COALESCE(EmpName,'') FROM employees WHERE EmpId=?");
        st->args(id);
        return st->step() ? st->text(0) + " " + st->text(1) : std::to_string(id);
    };

    // Written columns: every number of the row but its key; the month and the time as well.
    std::vector<const virud::BaseField*> written;
    std::vector<int> writtenSlot;
    std::vector<formula::Value> blank(fields.size());
    for (const auto& f : fields) {
        const auto& info = schema.at(f.name);
        if (info.type == formula::Type::Number) blank[info.slot] = formula::Value::number(0);
        if (info.assignable) written.push_back(&f), writtenSlot.push_back(info.slot);
    }
    std::string cols = "EmpId, Sam_Month, Sam_ComputedAt", marks = "?, ?, ?", sets = "Sam_ComputedAt=excluded.Sam_ComputedAt";
    for (const auto* f : written) {
        cols += ", " + f->name;
        marks += ", ?";
        sets += ", " + f->name + "=excluded." + f->name;
    }
    auto upsert = db.prepare("INSERT INTO salary_month(" + cols + ") VALUES(" + marks +
                             ") ON CONFLICT (EmpId, Sam_Month) DO UPDATE SET " + sets);

    const int sBase = slotOf("Sam_Base"), sAllow = slotOf("Sam_Allowance"), sOver = slotOf("Sam_Overtime"),
              sPiece = slotOf("Sam_Piece"), sWel = slotOf("Sam_Welfare"), sDed = slotOf("Sam_Deduct"),
              sTotal = slotOf("Sam_Total"), sDorm = slotOf("Sam_Dorm"), sMonth = slotOf("Sam_Month");
    int itemSlot[kItemCount];
    for (int i = 0; i < kItemCount; ++i) itemSlot[i] = slotOf(std::string("Sam_") + kItems[i]);
    int attSlot[kAtt];
    for (int i = 0; i < kAtt; ++i) attSlot[i] = slotOf(kAttendance[i][1]);
    bool formulasSetTotal = false;
    for (const auto& f : formulas)
        for (const auto& a : f.items) formulasSetTotal = formulasSetTotal || a.slot == sTotal;

    const std::string stamp = now();
    std::vector<formula::Value> row(fields.size());
    auto num = [&](int slot) { return slot >= 0 && !row[slot].isNull() ? row[slot].num : 0.0; };
    auto set = [&](int slot, double v) {
        if (slot >= 0) row[slot] = formula::Value::number(v);
    };
    for (int64_t emp : employees) {
        if (!known.count(emp)) {
            run.errors.push_back("员工 " + std::to_string(emp) + " 不存在");
            continue;
        }
        if (audited.count(emp)) {
            run.errors.push_back(nameOf(emp) + " 本月工资已审核, 未重算");
            continue;
        }
        row = blank;
        if (sMonth >= 0) row[sMonth] = formula::Value::text(month);
        if (auto it = pay.find(emp); it != pay.end())
            for (int i = 0; i < kItemCount; ++i) set(itemSlot[i], it->second[i]);
        if (auto it = attendance.find(emp); it != attendance.end())
            for (int i = 0; i < kAtt; ++i) set(attSlot[i], it->second[i]);
        if (auto it = welfare.find(emp); it != welfare.end()) set(sWel, it->second);
        if (auto it = piece.find(emp); it != piece.end()) set(sPiece, it->second);
        if (auto it = dorm.find(emp); it != dorm.end()) set(sDorm, it->second);
        // Before the formulas: allowances are the fixed items, deductions the dormitory fees.
        set(sAllow, num(itemSlot[1]) + num(itemSlot[2]) + num(itemSlot[3]) + num(itemSlot[4]) + num(itemSlot[5]));
        set(sDed, num(sDorm));

        std::string why;
        for (const auto& f : formulas) {
            for (size_t i = 0; i < f.items.size() && why.empty(); ++i) {
                formula::Value v;
                std::string err;
                if (!f.items[i].value.eval(row, v, err))
                    why = "公式\"" + f.desc + "\"第" + std::to_string(i + 1) + "项 " + f.items[i].field + ": " + err;
                else
                    row[f.items[i].slot] = v.isNull() ? formula::Value::number(0) : v;
            }
            if (!why.empty()) break;
        }
        if (!why.empty()) {
            run.errors.push_back(nameOf(emp) + " " + why);
            continue;
        }
        // Unless a formula says what is paid, it is the sum of the parts.
        if (!formulasSetTotal)
            set(sTotal, num(sBase) + num(sAllow) + num(sOver) + num(sPiece) + num(sWel) - num(sDed));

        store::Transaction t(db);
        upsert->reset();
        int n = 0;
        upsert->bind(++n, emp);
        upsert->bind(++n, month);
        upsert->bind(++n, stamp);
        for (int slot : writtenSlot) upsert->bind(++n, num(slot));
        upsert->step();
        upsert->reset();
        t.commit();
        ++run.computed;
    }
    return run;
}

} // namespace engine
