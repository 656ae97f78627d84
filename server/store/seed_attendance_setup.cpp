// The demo company's attendance set-up: shifts and a rotation group, the work calendar of the
// current and the two previous months, month schedules for the workshops, a default shift and
// rest rules for everybody. The months follow today's date, so the computation always has
// recent days to work on.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "server/store/seed.h"

namespace store {
namespace {

using namespace std::chrono;

struct SegmentSeed {
    int shift;
    const char* begin;
    bool beginTomorrow;
    const char* end;
    bool endTomorrow;
    int before, after; // punch windows around start and end
    int earlyOt, lateFree, earlyFree, lateOt;
};

int minutes(const char* hhmm, bool tomorrow) {
    int h = 0, m = 0;
    std::sscanf(hhmm, "%d:%d", &h, &m);
    return (h + (tomorrow ? 24 : 0)) * 60 + m;
}

std::string isoDate(sys_days d) {
    year_month_day ymd{d};
    char b[16];
    std::snprintf(b, sizeof b, "%04d-%02u-%02u", int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()));
    return b;
}

bool fixedHoliday(unsigned month, unsigned day) {
    return (month == 1 && day == 1) || (month == 5 && day <= 5) || (month == 10 && day <= 7);
}

void seedShifts(Database& db) {
    db.run("INSERT INTO shifts(Ban_Id, Ban_Name, Ban_Night) VALUES(1, '白班', 0), (2, '夜班', 1), (3, '中班', 0), "
           "(4, '行政班', 0)");
    const SegmentSeed segs[] = {
        {1, "08:00", false, "12:00", false, 60, 30, 60, 5, 0, 0},
        {1, "13:30", false, "17:30", false, 30, 30, 0, 0, 5, 60},
        {2, "22:00", false, "06:00", true, 60, 30, 0, 5, 0, 60},
        {3, "14:00", false, "22:00", false, 60, 30, 0, 5, 0, 60},
        {4, "08:30", false, "12:00", false, 60, 30, 0, 10, 0, 0},
        {4, "13:00", false, "17:30", false, 30, 30, 0, 0, 10, 0},
    };
    auto st = db.prepare("INSERT INTO shift_segments(Ban_Id, Seg_Start, Seg_End, Isot, Times, s_IsTomorrow, s_begin, "
                         "s_Isfree, s_float, s_pValid, s_nValid, s_Early, s_Later, x_IsTomorrow, x_end, x_Isfree, "
                         "x_float, x_pValid, x_nValid, x_Early, x_Later) "
                         "VALUES(?, ?, ?, 0, ?, ?, ?, 0, 0, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?, ?, ?)");
    for (const auto& s : segs) {
        const int a = minutes(s.begin, s.beginTomorrow), b = minutes(s.end, s.endTomorrow);
        st->reset();
        st->args(s.shift, a, b, b - a, s.beginTomorrow ? 1 : 0, s.begin, s.before, s.after, s.earlyOt, s.lateFree,
                 s.endTomorrow ? 1 : 0, s.end, s.before, s.after, s.earlyFree, s.lateOt);
        st->step();
    }
    db.run("INSERT INTO shift_groups(Bg_Id, Bg_Name) VALUES(1001, '生产三班倒')");
    db.run("INSERT INTO shift_group_members(Bg_Id, Ban_Id) VALUES(1001, 1), (1001, 2), (1001, 3)");
}

// Weekdays are working days, weekends rest days, the fixed public holidays holidays; every
// other week is a small week.
void seedCalendar(Database& db, sys_days first, sys_days end) {
    auto day = db.prepare("INSERT INTO calendar_days(Cal_Date, Dt_Id) VALUES(?, ?)");
    auto week = db.prepare("INSERT INTO calendar_weeks(Cw_Saturday, Cw_Small) VALUES(?, ?)");
    for (sys_days d = first; d < end; d += days(1)) {
        const year_month_day ymd{d};
        const unsigned wd = weekday(d).c_encoding();
        int type = (wd == 0 || wd == 6) ? 2 : 1;
        if (fixedHoliday(unsigned(ymd.month()), unsigned(ymd.day()))) type = 3;
        day->reset();
        day->args(isoDate(d), type);
        day->step();
        if (wd == 6) {
            week->reset();
            week->args(isoDate(d), (d.time_since_epoch().count() / 7) % 2 == 0 ? 1 : 0);
            week->step();
        }
    }
}

void seedAttendanceSetup(Database& db, const SeedOptions&) {
    seedShifts(db);

    const year_month_day today{floor<days>(system_clock::now())};
    const year_month firstMonth = year_month(today.year(), today.month()) - months(2);
    const sys_days first = sys_days(firstMonth / 1);
    const sys_days end = sys_days((year_month(today.year(), today.month()) + months(1)) / 1);
    seedCalendar(db, first, end);

    // Workshop staff rotate through the group's shifts week by week; everybody else works the
    // office shift or the two-segment day shift by default.
    const char* workshop = "(SELECT Dep_Id FROM departments WHERE Dep_Name LIKE '%车间%')";
    db.run(std::string("UPDATE employees SET DefaultScheduleId = CASE WHEN Dep_Id IN ") + workshop +
           " THEN 1001 WHEN Dep_Id IN (SELECT Dep_Id FROM departments WHERE Dep_Name IN ('质检部', '仓储部')) "
           "THEN 1 ELSE 4 END");

    std::vector<int64_t> workers;
    {
        auto st = db.prepare(std::string("SELECT EmpId FROM employees WHERE LeaveDate IS NULL AND Dep_Id IN ") + workshop +
                             " ORDER BY EmpId");
        while (st->step()) workers.push_back(st->i64(0));
    }
    std::string cols, marks;
    for (int d = 1; d <= 31; ++d) {
        cols += ", Pai_D" + std::to_string(d);
        marks += ", ?";
    }
    auto exists = db.prepare("SELECT 1 FROM schedules WHERE EmpId=? AND Pai_Year=? AND Pai_Month=?");
    auto ins = db.prepare("INSERT INTO schedules(EmpId, Pai_Year, Pai_Month" + cols + ") VALUES(?, ?, ?" + marks + ")");
    const int rotation[] = {1, 3, 2}; // day, middle, night
    for (year_month ym = firstMonth; sys_days(ym / 1) < end; ym += months(1)) {
        const int y = int(ym.year()), m = int(unsigned(ym.month()));
        const unsigned last = unsigned((ym / std::chrono::last).day());
        for (size_t i = 0; i < workers.size(); ++i) {
            exists->reset();
            exists->args(workers[i], y, m);
            if (exists->step()) continue;
            ins->reset();
            ins->args(workers[i], y, m);
            for (unsigned d = 1; d <= 31; ++d) {
                int v = 0;
                if (d <= last) {
                    const sys_days day = sys_days(ym / d);
                    const auto weekNo = (day.time_since_epoch().count() + 4) / 7; // weeks from a Sunday
                    v = rotation[(weekNo + static_cast<long>(i)) % 3];
                }
                ins->bind(3 + static_cast<int>(d), v);
            }
            ins->step();
        }
    }

    // Rest rules: offices rest at weekends; workshops rest on Sundays and on the Saturdays of
    // small weeks; the warehouse rests on two fixed days a month and on Sundays; sales rest on
    // the last two days of each month besides Sundays.
    db.run("INSERT INTO rest_rules(EmpId, xs_z0, xs_z6, xs_DivBigorSmall, Rest_Days, Rest_LastN, LestDayCalot) "
           "SELECT e.EmpId, 1, CASE WHEN d.Dep_Name LIKE '%销售%' OR d.Dep_Name = '仓储部' THEN 0 ELSE 1 END, "
           "CASE WHEN d.Dep_Name LIKE '%车间%' OR d.Dep_Name = '质检部' THEN 1 ELSE 0 END, "
           "CASE WHEN d.Dep_Name = '仓储部' THEN '01,15' ELSE NULL END, "
           "CASE WHEN d.Dep_Name LIKE '%销售%' THEN 2 ELSE 0 END, "
           "CASE WHEN d.Dep_Name LIKE '%车间%' THEN 1 ELSE 0 END "
           "FROM employees e JOIN departments d ON d.Dep_Id = e.Dep_Id");

    // The company's annual meeting: a day off of the company's own, painted on the second Friday
    // of the first demo month.
    db.run("INSERT INTO date_types(Dt_Id, Dt_Name, Dt_Color, Dt_Kind, Dt_System) VALUES(9, '公司年会', ?, 1, 0)",
           250 + 200 * 256 + 120 * 65536);
    sys_days friday = first;
    while (weekday(friday).c_encoding() != 5) friday += days(1);
    friday += days(7);
    db.run("UPDATE calendar_days SET Dt_Id=9 WHERE Cal_Date=?", isoDate(friday));

    // The production centre closes its attendance month on the 25th, as factories do; the night
    // allowance is paid.
    if (auto centre = db.scalarInt("SELECT Dep_Id FROM departments WHERE Dep_Name='生产中心' AND Dep_ParentId=0"))
        db.run("INSERT INTO ext_parameters(Par_Key, Par_Module, Par_Desc, Par_Type, Par_Value, Par_Enabled, Par_Remark, "
               "Par_Order) VALUES(?, '考勤管理', '月考勤截止日(生产中心)', '整数', '25', 1, "
               "'生产中心及其下属部门每月26日至25日为一个考勤月', 25)",
               "attendance.month_end_day.dept." + std::to_string(*centre));
    db.run("UPDATE ext_parameters SET Par_Enabled=1 WHERE Par_Key='attendance.night_allowance'");
    // The demo's punches go back two months; attendance is computed from the first of them.
    db.run("UPDATE ext_parameters SET Par_Value=? WHERE Par_Key='attendance.start_date'", isoDate(first));
}

SeedRegistrar reg(40, "attendance set-up", seedAttendanceSetup);

} // namespace
} // namespace store
