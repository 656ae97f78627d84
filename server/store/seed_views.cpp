// Demo records for every record view: enough rows that each view pages, some already audited.
// Runs after the staff (dormitories have a seed step of their own).
// The large seed adds a million and more daily attendance rows for benchmarks.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "server/store/seed.h"

namespace store {
namespace {

using namespace std::chrono;

// Dates as days from a fixed start, so every demo database is the same.
const sys_days kStart = sys_days(year{2025} / January / 1);

std::string ymd(int day) {
    year_month_day d{kStart + days(day)};
    char b[16];
    std::snprintf(b, sizeof b, "%04d-%02u-%02u", int(d.year()), unsigned(d.month()), unsigned(d.day()));
    return b;
}
std::string ym(int monthOffset) {
    int m = monthOffset % 12, y = 2025 + monthOffset / 12;
    char b[24];
    std::snprintf(b, sizeof b, "%04d-%02d", y, m + 1);
    return b;
}
std::string at(int day, int hour, int minute) {
    char b[12];
    std::snprintf(b, sizeof b, " %02d:%02d:00", hour, minute);
    return ymd(day) + b;
}

struct Seeder {
    explicit Seeder(Database& d) : db(d) {}
    Database& db;
    DemoRandom rnd{20250101};
    std::vector<int64_t> emps;

    // Runs an insert with each row of values; one prepared statement for all rows.
    template <class F> void rows(const std::string& sql, int n, F&& fill) {
        auto st = db.prepare(sql);
        for (int i = 0; i < n; ++i) {
            st->reset();
            fill(*st, i);
            st->step();
        }
    }
    int64_t emp() { return emps[rnd.next() % emps.size()]; }
    std::vector<int64_t> codes(const char* kind) {
        std::vector<int64_t> out;
        auto st = db.prepare("SELECT Vc_Id FROM view_codes WHERE Vc_Kind=? ORDER BY Vc_Order");
        st->args(kind);
        while (st->step()) out.push_back(st->i64(0));
        return out;
    }
    void audit(int type, const std::string& table, const std::string& key, int every, int steps) {
        for (int s = 1; s <= steps; ++s)
            db.run("INSERT INTO record_audits(ViewType, RecId, Step, UserId, UserName, AuditedAt) SELECT ?, " + key +
                       ", ?, 1, 'admin', '2025-06-30 17:00' FROM " + table + " WHERE " + key + " % ? < ?",
                   type, s, every, steps - s + 1);
    }

    void staffRecords() {
        const int n = static_cast<int>(emps.size());
        const int few = std::min(n, 320); // the demo views page through a few hundred staff
        std::string dayCols, dayMarks;
        for (int d = 1; d <= 31; ++d) {
            dayCols += ", Pai_D" + std::to_string(d);
            dayMarks += ",?";
        }
        rows("INSERT INTO schedules(EmpId, Pai_Year, Pai_Month" + dayCols + ") VALUES(?,?,?" + dayMarks + ")",
             few * 3, [&](Statement& st, int i) {
                 st.bind(1, emps[i % few]);
                 st.bind(2, 2025);
                 st.bind(3, 4 + i / few);
                 for (int d = 1; d <= 31; ++d) st.bind(3 + d, (d % 7 == 0 || d % 7 == 6) ? 0 : 1 + (i % 3));
             });

        const char* leaveTypes[] = {"辞职", "辞退", "合同到期", "退休"};
        const char* reasons[] = {"个人发展", "家庭原因", "薪资待遇", "身体原因", "回老家"};
        const int resigned = std::min(n, 90);
        rows("INSERT INTO leave_applies(EmpId, Lea_Date, Lea_Type, Lea_Because, Lea_PositionJZ, Lea_Handover, Lea_Credit, "
             "Lea_Advance, Lea_Remark) VALUES(?,?,?,?,?,?,?,?,?)",
             resigned, [&](Statement& st, int i) {
                 st.args(emps[n - 1 - i], ymd(rnd.range(30, 330)), rnd.pick(leaveTypes), rnd.pick(reasons), "已交接",
                         i % 4 != 0, i % 5 != 0, i % 7 == 0, i % 3 == 0 ? "" : "按流程办理");
             });
        audit(11, "leave_applies", "Lea_Id", 4, 2);
        db.run("INSERT INTO release_positions(Rel_LeaId, EmpId, Rel_Jobnum, Rel_Date, Rel_Position, Rel_DepId, Rel_DepName, "
               "Rel_Remark) SELECT l.Lea_Id, l.EmpId, e.Jobnum || 'R', date(l.Lea_Date, '+60 days'), e.Position, e.Dep_Id, "
               "d.Dep_Name, '返聘' FROM leave_applies l JOIN employees e ON e.EmpId=l.EmpId "
               "LEFT JOIN departments d ON d.Dep_Id=e.Dep_Id WHERE l.Lea_Id % 3 = 0");

        rows("INSERT INTO card_data(EmpId, Card_Time, Card_Mark, Card_Machine) VALUES(?,?,?,?)", few * 20,
             [&](Statement& st, int i) {
                 int day = 150 + i / (few * 2), in = i % 2 == 0;
                 st.args(emps[i / 2 % few], at(day, in ? 8 : 17, in ? rnd.range(20, 59) : rnd.range(30, 59)),
                         i % 37 == 0 ? "补卡" : "", in ? "大门1号机" : "大门2号机");
             });

        struct Absence {
            int type;
            const char *table, *p, *kind;
        };
        const Absence absences[] = {{31, "ask_for_leave", "Afl", "Afl_Type"},
                                    {32, "recess", "Rec", "Rec_Type"},
                                    {33, "overtime", "Ove", "Ove_Type"},
                                    {36, "vacation", "Vac", "Vac_Type"}};
        const char* notes[] = {"", "已报备", "急事", "按计划"};
        for (const auto& a : absences) {
            auto kinds = codes(a.kind);
            std::string p = a.p;
            rows(std::string("INSERT INTO ") + a.table + "(EmpId, " + p + "_Type, " + p + "_Begin, " + p + "_End, " + p +
                     "_Days, " + p + "_Minutes, " + p + "_Remark) VALUES(?,?,?,?,?,?,?)",
                 240, [&](Statement& st, int) {
                     int day = rnd.range(0, 360), len = rnd.range(0, 3), hours = rnd.range(1, 7);
                     st.args(emp(), kinds[rnd.next() % kinds.size()], at(day, 9, 0),
                             len ? at(day + len, 18, 0) : at(day, 9 + hours, 0), len, len ? 0 : hours * 60,
                             rnd.pick(notes));
                 });
            audit(a.type, a.table, p + "_Id", 3, 1);
        }

        const char* cities[] = {"北京", "上海", "深圳", "武汉", "成都", "杭州", "西安"};
        rows("INSERT INTO evection(EmpId, Eve_Count, Eve_Names, Eve_Days, Eve_Advance, Eve_Contact, Eve_Begin, Eve_End, "
             "Eve_From, Eve_To, Eve_Task, Eve_Cost) VALUES(?,?,?,?,?,?,?,?,?,?,?,?)",
             150, [&](Statement& st, int) {
                 int64_t e = emp();
                 auto name = db.scalarText("SELECT EmpName FROM employees WHERE EmpId=?", e).value_or("");
                 int day = rnd.range(0, 350), len = rnd.range(1, 6);
                 st.args(e, 1, name, len, len * 500, "王经理", at(day, 8, 0), at(day + len, 18, 0), "广州",
                         rnd.pick(cities), "客户拜访", len * rnd.range(400, 900));
             });
        audit(34, "evection", "Eve_Id", 2, 1);

        attendance(few, 30, 150);
        audit(42, "attendance", "Att_Id", 5, 1);

        rows("INSERT INTO attendance_month(EmpId, Atm_Month, Atm_DaysDue, Atm_DaysWorked, Atm_Late, Atm_Early, Atm_Absent, "
             "Atm_Overtime, Atm_Leave) VALUES(?,?,?,?,?,?,?,?,?)",
             few * 4, [&](Statement& st, int i) {
                 double due = 22 - i % 2;
                 st.args(emps[i % few], ym(2 + i / few), due, due - rnd.range(0, 2) * 0.5, rnd.range(0, 40),
                         rnd.range(0, 20), rnd.range(0, 1) * 240, rnd.range(0, 30) * 0.5, rnd.range(0, 16) * 0.5);
             });

        rows("INSERT INTO salary_base(EmpId, Sab_Base, Sab_Meal, Sab_Fuel, Sab_Phone, Sab_House, Sab_Travel) "
             "VALUES(?,?,?,?,?,?,?)",
             few, [&](Statement& st, int i) {
                 st.args(emps[i], 3000.0 + rnd.range(0, 60) * 100, 300.0, i % 4 ? 0.0 : 200.0, 100.0, i % 3 ? 0.0 : 500.0, 0.0);
             });
        const char* welfare[] = {"节日福利", "生日礼金", "高温补贴", "体检"};
        rows("INSERT INTO welfare(EmpId, Wel_Amount, Wel_Month, Wel_Type, Wel_Remark) VALUES(?,?,?,?,?)", 240,
             [&](Statement& st, int) {
                 st.args(emp(), rnd.range(1, 10) * 100, ym(rnd.range(0, 11)), rnd.pick(welfare), "");
             });
        audit(70, "welfare", "Wel_Id", 2, 1);
        const char* pieces[] = {"装配", "包装", "焊接", "检验"};
        const char* units[] = {"件", "箱", "台"};
        rows("INSERT INTO salary_piece(EmpId, Sap_Quantity, Sap_Price, Sap_Type, Sap_Date, Sap_Unit) VALUES(?,?,?,?,?,?)",
             300, [&](Statement& st, int) {
                 st.args(emp(), static_cast<double>(rnd.range(50, 800)), rnd.range(5, 300) / 100.0, rnd.pick(pieces),
                         ymd(rnd.range(0, 360)), rnd.pick(units));
             });
        rows("INSERT INTO salary_month(EmpId, Sam_Month, Sam_Base, Sam_Allowance, Sam_Overtime, Sam_Piece, Sam_Welfare, "
             "Sam_Deduct, Sam_Gross, Sam_Total) VALUES(?,?,?,?,?,?,?,?,?,?)",
             few * 3, [&](Statement& st, int i) {
                 double base = 3000 + (i % few) % 60 * 100, allow = 400, ot = rnd.range(0, 80) * 12.5,
                        piece = rnd.range(0, 20) * 37.3, wel = rnd.range(0, 3) * 100, ded = rnd.range(0, 5) * 50.25;
                 const double gross = base + allow + ot + piece + wel;
                 st.args(emps[i % few], ym(3 + i / few), base, allow, ot, piece, wel, ded, gross, gross - ded);
             });
        audit(72, "salary_month", "Sam_Id", 4, 2);
        rows("INSERT INTO salary_adjust(EmpId, Sba_Date, Sba_Base, Sba_Meal, Sba_Fuel, Sba_Phone, Sba_House, Sba_Travel, "
             "Sba_Remark) VALUES(?,?,?,?,?,?,?,?,?)",
             160, [&](Statement& st, int) {
                 st.args(emp(), ymd(rnd.range(0, 360)), rnd.range(1, 10) * 100.0, 0.0, 0.0, 50.0, 0.0, 0.0, "年度调薪");
             });

        const char* changes[] = {"调岗", "晋升", "调部门", "降职"};
        rows("INSERT INTO person_changes(EmpId, Pec_Date, Pec_Type, Pec_DepOld, Pec_DepNew, Pec_PositionOld, "
             "Pec_PositionNew, Pec_Remark) SELECT EmpId, ?, ?, Dep_Id, (SELECT Dep_Id FROM departments ORDER BY "
             "(Dep_Id * 7 + ?) % 17 LIMIT 1), Position, ?, '' FROM employees WHERE EmpId=?",
             160, [&](Statement& st, int i) {
                 st.args(ymd(rnd.range(0, 360)), rnd.pick(changes), i, i % 2 ? "主管" : "组长", emp());
             });
        audit(82, "person_changes", "Pec_Id", 3, 2);
        db.run("INSERT INTO compacts(EmpId, com_Years, com_Months, com_Probation, com_ProbMonths, com_Begin, com_End, "
               "com_ProbEnd, com_Remark) SELECT EmpId, 3, 0, CASE WHEN EmpId % 3 <> 0 THEN 1 ELSE 0 END, CASE WHEN EmpId % 3 <> 0 THEN 3 ELSE 0 END, "
               "COALESCE(EntryDate, '2024-01-01'), date(COALESCE(EntryDate, '2024-01-01'), '+3 years', '-1 day'), "
               "CASE WHEN EmpId % 3 <> 0 THEN date(COALESCE(EntryDate, '2024-01-01'), '+3 months') END, '' "
               "FROM employees ORDER BY EmpId LIMIT " + std::to_string(std::min(n, 400)));
        audit(83, "compacts", "com_Id", 2, 1);
    }

    // Daily attendance of `staff` employees over `dayCount` days from `firstDay`.
    void attendance(int staff, int dayCount, int firstDay) {
        const char* shifts[] = {"早班", "中班", "白班"};
        rows("INSERT INTO attendance(EmpId, Att_Date, Att_Shift, Att_In, Att_Out, Att_WorkHours, Att_Late, Att_Early, "
             "Att_Absent, Att_Overtime, Att_Leave) VALUES(?,?,?,?,?,?,?,?,?,?,?)",
             staff * dayCount, [&](Statement& st, int i) {
                 int day = firstDay + i / staff;
                 int late = rnd.range(0, 9) == 0 ? rnd.range(1, 30) : 0;
                 char in[8], out[8];
                 std::snprintf(in, sizeof in, "%02d:%02d", 8 + late / 60, late % 60);
                 std::snprintf(out, sizeof out, "%02d:%02d", 17, 30 + rnd.range(0, 29));
                 st.args(emps[i % staff], ymd(day), shifts[i % 3], in, out, 8.0 - late / 60.0, late, 0,
                         rnd.range(0, 199) == 0 ? 480 : 0, rnd.range(0, 4) * 0.5, 0.0);
             });
    }
};

void seedViews(Database& db, const SeedOptions& opt) {
    Seeder s(db);
    auto st = db.prepare("SELECT EmpId FROM employees ORDER BY EmpId");
    while (st->step()) s.emps.push_back(st->i64(0));
    if (s.emps.empty()) return;
    s.staffRecords();
    if (opt.large) {
        // Enough days over all staff for a million rows on top of the demo month.
        const int staff = static_cast<int>(s.emps.size());
        const int dayCount = (1'000'000 + staff - 1) / staff;
        // Before the demo's own days, so no employee has two rows for one day.
        s.attendance(staff, dayCount, 150 - dayCount);
    }
}

SeedRegistrar reg(30, "record views", seedViews);

} // namespace
} // namespace store
